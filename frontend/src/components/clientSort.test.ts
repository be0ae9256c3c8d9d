// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { compareCells, sortRows } from './clientSort'

describe('sortRows', () => {
  const rows = [
    { name: '张三', amount: 10 },
    { name: '', amount: 2 },
    { name: '阿里', amount: 100 },
    { name: '北京', amount: null },
  ]
  const names = (list: typeof rows) => list.map((r) => r.name)
  const amounts = (list: typeof rows) => list.map((r) => r.amount)

  it.each([
    ['ascending', ['阿里', '北京', '张三', '']],
    ['descending', ['张三', '北京', '阿里', '']],
    [null, ['张三', '', '阿里', '北京']],
  ] as const)('orders texts by Chinese collation, empty last (%s)', (order, expected) => {
    expect(names(sortRows(rows, (r) => r.name, order))).toEqual(expected)
  })

  it.each([
    ['ascending', [2, 10, 100, null]],
    ['descending', [100, 10, 2, null]],
  ] as const)('orders numbers numerically, empty last (%s)', (order, expected) => {
    expect(amounts(sortRows(rows, (r) => r.amount, order))).toEqual(expected)
  })

  it('keeps the order of equal values and leaves the input alone', () => {
    const same = [
      { name: 'a', amount: 1 },
      { name: 'b', amount: 1 },
    ]
    expect(sortRows(same, (r) => r.amount, 'descending').map((r) => r.name)).toEqual(['a', 'b'])
    const input = [...rows]
    sortRows(input, (r) => r.name, 'ascending')
    expect(input).toEqual(rows)
  })

  it('compares numbered texts by their numbers', () => {
    expect(compareCells('PD2', 'PD10')).toBeLessThan(0)
  })
})
