import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { ElSelect } from 'element-plus'
import NameOrNewPicker from './NameOrNewPicker.vue'
import { NEW_NAME_PREFIX, nameChoices } from './nameChoices'

const options = [
  { id: 5, name: '华东供应链' },
  { id: 6, name: '华南供应链' },
]

function mounted() {
  return mount(NameOrNewPicker, { props: { options, id: 9, name: '旧名' } })
}

function pick(value: string) {
  const wrapper = mounted()
  wrapper.findComponent(ElSelect).vm.$emit('update:modelValue', value)
  return { id: wrapper.emitted('update:id')?.at(-1)?.[0], name: wrapper.emitted('update:name')?.at(-1)?.[0] }
}

describe('NameOrNewPicker', () => {
  it.each([
    ['华东供应链', 5, '华东供应链'],
    [' 华南供应链 ', 6, '华南供应链'],
    // the marked new entry: a new record, created by the save
    [NEW_NAME_PREFIX + '华东供应商', 0, '华东供应商'],
    // the new entry of a name a record already has takes that record
    [NEW_NAME_PREFIX + '华东供应链', 5, '华东供应链'],
  ])('takes %j as id %j', (value, id, name) => {
    expect(pick(value)).toEqual({ id, name })
  })

  it('takes nothing when the field is left with a name no record has', async () => {
    const wrapper = mounted()
    const input = wrapper.find('input')
    await input.setValue('可口')
    await input.trigger('blur')
    expect(wrapper.emitted('update:id')).toBeUndefined()
    expect(wrapper.emitted('update:name')).toBeUndefined()
  })
})

describe('nameChoices', () => {
  const goods = [
    { id: 1, name: '雪碧 500ml' },
    { id: 2, name: '可口可乐 500ml' },
    { id: 3, name: '零度可口' },
    { id: 4, name: '可口' },
  ]
  it.each([
    ['', [1, 2, 3, 4], ''],
    // the exact name first, then names starting with the text; no new entry
    ['可口', [4, 2, 3], ''],
    [' 可口可 ', [2], '可口可'],
    ['500ML', [1, 2], '500ML'],
    ['芬达', [], '芬达'],
  ])('%j offers %j and the new name %j', (typed, ids, fresh) => {
    const got = nameChoices(goods, typed)
    expect(got.existing.map((o) => o.id)).toEqual(ids)
    expect(got.fresh).toBe(fresh)
  })
})
