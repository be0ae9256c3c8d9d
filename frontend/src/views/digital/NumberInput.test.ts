import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { ElInputNumber } from 'element-plus'
import NumberInput from './NumberInput.vue'

function input({ kind, ...attrs }: { kind: 'quantity' | 'price' | 'amount' } & Record<string, unknown>) {
  const wrapper = mount(NumberInput, { props: { kind, modelValue: 2 }, attrs })
  const field = wrapper.findComponent(ElInputNumber)
  return { wrapper, field }
}

describe('a number of a digital editor', () => {
  it.each([
    [{ kind: 'quantity' as const }, { min: 1, precision: undefined, size: 'small' }, 'width: 90px;'],
    [
      { kind: 'price' as const },
      { min: Number.MIN_SAFE_INTEGER, step: 0.01, precision: 2, size: 'small' },
      'width: 120px;',
    ],
    // a line whose price may not go below zero
    [{ kind: 'price' as const, min: 0 }, { min: 0, precision: 2 }, 'width: 120px;'],
    [{ kind: 'amount' as const, disabled: true }, { min: 0, precision: 2, size: undefined, disabled: true }, undefined],
  ])('as %j is entered with %j', (attrs, expected, style) => {
    const { field } = input(attrs)
    expect(field.props()).toMatchObject({ ...expected, controlsPosition: 'right' })
    expect(field.attributes('style')).toBe(style)
  })

  it('hands the number entered back', async () => {
    const { wrapper, field } = input({ kind: 'quantity' })
    field.vm.$emit('update:modelValue', 5)
    expect(wrapper.emitted('update:modelValue')).toEqual([[5]])
  })
})
