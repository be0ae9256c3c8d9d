import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { List } from 'lucide-vue-next'
import ChoiceButtons from './ChoiceButtons.vue'
import DialogFooterButtons from './DialogFooterButtons.vue'

describe('DialogFooterButtons', () => {
  it('cancels with the first button and confirms with the second, which carries the label and test id', async () => {
    const wrapper = mount(DialogFooterButtons, { props: { label: '确认交班', testid: 'close-submit', danger: true } })
    const [cancel, confirm] = wrapper.findAll('button')
    expect(cancel.text()).toBe('取消')
    expect(confirm.text()).toBe('确认交班')
    expect(confirm.attributes('data-testid')).toBe('close-submit')
    expect(confirm.classes()).toContain('el-button--danger')
    await cancel.trigger('click')
    await confirm.trigger('click')
    expect(Object.keys(wrapper.emitted())).toEqual(expect.arrayContaining(['cancel', 'confirm']))
    expect(wrapper.emitted('confirm')).toHaveLength(1)
  })

  it('saves by default and holds the confirming button back only when told', async () => {
    const wrapper = mount(DialogFooterButtons, { props: { disabled: true } })
    const [cancel, confirm] = wrapper.findAll('button')
    expect(confirm.text()).toBe('保存')
    expect(confirm.classes()).toContain('el-button--primary')
    expect(confirm.attributes('disabled')).toBeDefined()
    expect(cancel.attributes('disabled')).toBeUndefined()
    expect(confirm.attributes('data-testid')).toBeUndefined()
  })
})

describe('ChoiceButtons', () => {
  const choices = [
    { key: 'list', label: '列表视图', testid: 'view-list' },
    { key: 'card', icon: List, title: '卡片', testid: 'view-card' },
  ]

  it('marks the current choice, shows an icon in place of a label and reports the key chosen', async () => {
    const wrapper = mount(ChoiceButtons, { props: { choices, current: 'card', offType: 'default' } })
    const [list, card] = wrapper.findAll('button')
    expect(list.text()).toBe('列表视图')
    expect(list.classes()).toContain('el-button--default')
    expect(card.classes()).toContain('el-button--primary')
    expect(card.find('svg').exists()).toBe(true)
    expect(card.attributes('title')).toBe('卡片')
    await list.trigger('click')
    expect(wrapper.emitted('choose')).toEqual([['list']])
  })

  it('gives the buttons not chosen no type of their own unless asked', () => {
    const wrapper = mount(ChoiceButtons, { props: { choices, current: 'list' } })
    const card = wrapper.findAll('button')[1]
    expect(card.classes().filter((c) => c.startsWith('el-button--'))).toEqual([])
  })
})
