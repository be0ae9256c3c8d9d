import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { exactOptionId, matchingOptions, moveHighlight } from './suggest'
import SearchableSelect from './SearchableSelect.vue'
import EntityPicker from './EntityPicker.vue'
import { secondText } from './entitySearch'

vi.mock('../../api/masterData', () => ({
  listProducts: vi.fn(async (keyword: string) => ({
    success: true,
    data: [
      { id: 1, name: '可乐', code: 'P001', barcode: '690' },
      { id: 2, name: '雪碧', code: '', barcode: '691' },
    ].filter((p) => p.name.includes(keyword)),
  })),
  listCustomers: vi.fn(),
  listSuppliers: vi.fn(),
  listWarehouses: vi.fn(async () => ({ success: true, data: [{ id: 3, name: '主仓库' }] })),
}))
vi.mock('../../api/members', () => ({ listMembers: vi.fn() }))

const options = [
  { id: 1, name: 'iPhone 15' },
  { id: 2, name: 'iPhone 15 Pro' },
  { id: 3, name: '华为 Mate' },
]

describe('suggest logic', () => {
  it.each([
    ['', [1, 2, 3]],
    ['iphone', [1, 2]],
    ['PRO', [2]],
    ['  mate ', [3]],
    ['小米', []],
  ])('%j shows %j', (text, ids) => {
    expect(matchingOptions(options, text).map((o) => o.id)).toEqual(ids)
  })
  it.each([
    ['iPhone 15', 1],
    ['iphone 15', 0],
    ['iPhone', 0],
  ])('%j names option %j', (text, id) => {
    expect(exactOptionId(options, text)).toBe(id)
  })
  it.each([
    [-1, 1, 3, 0],
    [-1, -1, 3, 2],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 0, -1],
  ] as const)('from %j by %j of %j goes to %j', (index, delta, length, next) => {
    expect(moveHighlight(index, delta, length)).toBe(next)
  })
  it.each([
    ['product', { id: 1, name: 'a', code: 'P1', barcode: '69' }, 'P1'],
    ['product', { id: 1, name: 'a', code: '', barcode: '69' }, '69'],
    ['customer', { id: 1, name: 'a', phone: '138' }, '138'],
    ['member', { id: 1, name: 'a', phone: '', member_no: 'M0001' }, 'M0001'],
    ['warehouse', { id: 1, name: 'a' }, ''],
  ] as const)('a %s row shows its second text', (kind, record, text) => {
    expect(secondText(kind, record)).toBe(text)
  })
})

describe('SearchableSelect', () => {
  it('reports a typed exact name with its id and a chosen row', async () => {
    const wrapper = mount(SearchableSelect, { props: { options, modelValue: 0, placeholder: '选择' } })
    const input = wrapper.find('input')
    await input.trigger('focusin')
    await input.setValue('iPhone 15')
    await input.setValue('iPhone')
    expect(wrapper.emitted('change')).toEqual([
      [1, 'iPhone 15'],
      [0, 'iPhone'],
    ])
    expect(wrapper.findAll('.suggest__row').map((r) => r.text())).toEqual(['iPhone 15', 'iPhone 15 Pro'])
    await input.trigger('keydown', { key: 'ArrowDown' })
    await input.trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('change')?.at(-1)).toEqual([2, 'iPhone 15 Pro'])
    expect(wrapper.emitted('update:modelValue')?.at(-1)).toEqual([2])
  })
})

describe('EntityPicker', () => {
  afterEach(() => vi.useRealTimers())
  it('searches after typing stops and reports the chosen record, then 0 when cleared', async () => {
    vi.useFakeTimers()
    const { listProducts } = await import('../../api/masterData')
    const wrapper = mount(EntityPicker, { props: { kind: 'product', placeholder: '选择商品' } })
    const input = wrapper.find('input')
    await input.trigger('focusin')
    await input.setValue('可')
    await input.setValue('可乐')
    vi.advanceTimersByTime(199)
    expect(listProducts).not.toHaveBeenCalledWith('可')
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(listProducts).toHaveBeenLastCalledWith('可乐')
    expect(wrapper.findAll('.suggest__row').map((r) => r.text())).toEqual(['可乐P001'])
    await wrapper.find('.suggest__row').trigger('mousedown')
    expect(wrapper.emitted('change')?.at(-1)?.[0]).toBe(1)
    expect((wrapper.emitted('change')?.at(-1)?.[1] as { code: string }).code).toBe('P001')
    await wrapper.setProps({ modelValue: 1 })
    expect((wrapper.find('input').element as HTMLInputElement).value).toBe('可乐')
    wrapper.findComponent({ name: 'SuggestInput' }).vm.$emit('clear')
    expect(wrapper.emitted('change')?.at(-1)).toEqual([0, null])
  })
})
