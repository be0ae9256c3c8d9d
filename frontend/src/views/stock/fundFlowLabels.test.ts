import { describe, expect, it } from 'vitest'
import { fundFlowSource } from './fundFlowLabels'

describe('fund-flow source', () => {
  it.each([
    [{ source: 'partner', biz_type: 'fund', purpose: '运费' }, '其他收支·运费'],
    [{ source: 'partner', biz_type: 'fund', purpose: '' }, '其他收支'],
    [{ source: 'order', biz_type: 'sales', purpose: '' }, '销售收款'],
    [{ source: 'order', biz_type: 'purchase', purpose: '' }, '采购付款'],
  ] as const)('%o is %s', (row, text) => {
    expect(fundFlowSource(row)).toBe(text)
  })
})
