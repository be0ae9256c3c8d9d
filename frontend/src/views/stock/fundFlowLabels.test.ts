// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { FundFlow } from '../../api/finance'
import { fundFlowCsvRow, fundFlowSource } from './fundFlowLabels'
import { payMethodOptions } from './payMethodOptions'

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

describe('fund-flow CSV line', () => {
  const row = {
    flow_date: '2026-03-01',
    direction: 'out',
    source: 'partner',
    biz_type: 'fund',
    purpose: '运费',
    order_no: '',
    partner_name: '远山商贸',
    amount: 1234.5,
    pay_method: 'wechat',
    remark: '三月',
    operator_name: '店长',
  } as FundFlow

  it.each([
    ['out', '支出'],
    ['in', '收入'],
  ] as const)('writes a plain two-decimal amount and the direction as a word (%s)', (direction, word) => {
    expect(fundFlowCsvRow({ ...row, direction }, payMethodOptions([]))).toEqual([
      '2026-03-01',
      word,
      '其他收支·运费',
      '',
      '远山商贸',
      '1234.50',
      '微信',
      '三月',
      '店长',
    ])
  })
})
