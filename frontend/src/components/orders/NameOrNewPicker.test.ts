import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { ElSelect } from 'element-plus'
import NameOrNewPicker from './NameOrNewPicker.vue'

const options = [
  { id: 5, name: '华东供应链' },
  { id: 6, name: '华南供应链' },
]

function pick(typed: string) {
  const wrapper = mount(NameOrNewPicker, { props: { options, id: 9, name: '旧名' } })
  wrapper.findComponent(ElSelect).vm.$emit('update:modelValue', typed)
  return { id: wrapper.emitted('update:id')?.at(-1)?.[0], name: wrapper.emitted('update:name')?.at(-1)?.[0] }
}

describe('NameOrNewPicker', () => {
  it.each([
    ['华东供应链', 5, '华东供应链'],
    [' 华南供应链 ', 6, '华南供应链'],
    // one letter different: a new record, created by the save
    ['华东供应商', 0, '华东供应商'],
  ])('takes %j as id %j', (typed, id, name) => {
    expect(pick(typed)).toEqual({ id, name })
  })
})
