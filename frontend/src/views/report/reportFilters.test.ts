// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { filterChoices } from './reportDefs'

// The filter selects take their options from the names the tables use, so a
// change to those names or their order shows in the menus.
describe('report filter choices', () => {
  it.each([
    ['salesGroup', ['按时间', '按商品', '按分类', '按客户', '按业务员', '按仓库']],
    ['purchaseGroup', ['按时间', '按商品', '按分类', '按供应商', '按仓库']],
    ['period', ['按日', '按周', '按月']],
    ['turnoverGroup', ['按商品', '按分类']],
    ['costGroup', ['按仓库', '按分类']],
  ] as const)('%s offers its groupings in order', (key, labels) => {
    expect(filterChoices[key].map((c) => c.label)).toEqual(labels)
  })

  it('keeps the values the report calls send', () => {
    expect(filterChoices.salesGroup.map((c) => c.value)).toEqual([
      'time',
      'product',
      'category',
      'customer',
      'salesman',
      'warehouse',
    ])
    expect(filterChoices.period.map((c) => c.value)).toEqual(['day', 'week', 'month'])
    expect(filterChoices.unsoldDays.map((c) => c.value)).toEqual([30, 60, 90, 180])
  })
})
