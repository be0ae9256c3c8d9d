import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import EntityPicker from '../../components/common/EntityPicker.vue'
import EntityField from './EntityField.vue'

function field(fixed: boolean) {
  return mount(EntityField, {
    props: {
      kind: 'customer',
      fixed,
      modelValue: 3,
      displayName: '李四',
      placeholder: '选择客户',
      testid: 'doc-customer',
    },
  })
}

describe('an entity field of a digital editor', () => {
  it('shows the name alone once fixed', () => {
    const wrapper = field(true)
    expect(wrapper.findComponent(EntityPicker).exists()).toBe(false)
    expect(wrapper.text()).toBe('李四')
  })

  it.each([
    [5, { name: '张三', phone: '13800000000' }, '张三'],
    // a cleared picker empties both
    [0, null, ''],
  ])('takes the pick %j with its name and hands on the record', (id, record, name) => {
    const wrapper = field(false)
    wrapper.findComponent(EntityPicker).vm.$emit('change', id, record)
    expect(wrapper.emitted('update:modelValue')).toEqual([[id]])
    expect(wrapper.emitted('update:displayName')).toEqual([[name]])
    expect(wrapper.emitted('change')).toEqual([[record]])
  })
})
