import { describe, expect, it } from 'vitest'
import type { PayMethod } from '../../api/masterData'
import {
  billStatusWord,
  billTotals,
  blankLease,
  defaultPayMethod,
  feeModeLabel,
  feeQtyLabel,
  leaseProblem,
  leaseToSave,
  outstanding,
  rateText,
  receiptAmount,
  scopeText,
} from './leaseTexts'

const method = (id: number, code: string, status: number): PayMethod => ({
  id,
  code,
  name: code || `方式${id}`,
  sort_order: id,
  status,
  is_cash: 0,
})

describe('lease texts', () => {
  it.each([
    ['by_area', '按面积(元/㎡)', '面积(㎡)'],
    ['by_month', '按月(元/月)', '月数'],
    ['flat', '固定包干', '数量'],
    ['by_week', 'by_week', '数量'],
  ])('fee mode %s reads %s with quantity %s', (code, label, qty) => {
    expect(feeModeLabel(code)).toBe(label)
    expect(feeQtyLabel(code)).toBe(qty)
  })

  it.each([
    ['whole', '一号库区', '整仓'],
    ['location', '一号库区', '一号库区'],
    ['area', '', ''],
  ])('scope %s of node %s shows %s', (scope_type, location_name, shown) => {
    expect(scopeText({ scope_type, location_name })).toBe(shown)
  })

  it.each([
    [120, 2.5, '120.00 × 2.5 = 300.00'],
    [0.1, 3, '0.10 × 3 = 0.30'],
    [800, 1, '800.00 × 1 = 800.00'],
  ])('rate %d × %d', (rate, bill_qty, text) => {
    expect(rateText({ rate, bill_qty })).toBe(text)
  })

  it('starts a new lease by the month, one month, active, in the chosen warehouse', () => {
    expect(blankLease(7)).toMatchObject({
      id: 0,
      partner_id: 0,
      warehouse_id: 7,
      fee_mode: 'by_month',
      bill_qty: 1,
      billing_cycle: 'monthly',
      status: 'active',
    })
  })

  it.each([
    [
      'by_area',
      'location',
      { rate: '12.5', bill_qty: '40', deposit: '' },
      { rate: 12.5, bill_qty: 40, location_id: 9 },
    ],
    ['flat', 'location', { rate: '3000', bill_qty: '5', deposit: '100' }, { bill_qty: 1, deposit: 100 }],
    ['by_pallet', 'whole', { rate: '8', bill_qty: '6', deposit: '0' }, { bill_qty: 6, location_id: 0 }],
  ])('a %s lease of scope %s is sent with its typed numbers', (fee_mode, scope_type, numbers, sent) => {
    const lease = { ...blankLease(1), partner_id: 3, location_id: 9, fee_mode, scope_type }
    expect(leaseToSave(lease, numbers)).toMatchObject(sent)
  })

  it.each([
    [0, '请选择承租客户'],
    [-1, '请选择承租客户'],
    [4, ''],
  ])('partner %d: %s', (partner_id, problem) => {
    expect(leaseProblem({ partner_id })).toBe(problem)
  })
})

describe('lease bills', () => {
  it('totals amounts, receipts and what is still owed', () => {
    expect(
      billTotals([
        { amount: 100, paid_amount: 100 },
        { amount: 250.5, paid_amount: 60 },
        { amount: 30, paid_amount: 0 },
      ]),
    ).toEqual({ amount: 380.5, paid: 160, unpaid: 220.5 })
    expect(billTotals([])).toEqual({ amount: 0, paid: 0, unpaid: 0 })
  })

  it.each([
    [100, 0, 100],
    [100, 60, 40],
    [0.3, 0.1, 0.2],
    [100, 100, 0],
    [100, 100.0005, 0],
  ])('a bill of %d with %d paid proposes %d', (amount, paid_amount, proposed) => {
    expect(outstanding({ amount, paid_amount })).toBe(proposed)
  })

  it.each([
    ['the first active method', [method(1, 'cash', 0), method(2, 'wechat', 1), method(3, 'alipay', 1)], 'wechat'],
    ['its id when it has no code', [method(5, '', 1)], '5'],
    ['"bank" when none is active', [method(1, 'cash', 0)], 'bank'],
    ['"bank" when the book has none', [], 'bank'],
  ])('a receipt starts with %s', (_, methods, code) => {
    expect(defaultPayMethod(methods)).toBe(code)
  })

  it.each([
    ['40', 40],
    [' 12.34 ', 12.34],
    ['', null],
    ['  ', null],
    ['0', null],
    ['0.00', null],
    ['-5', null],
  ])('receipt amount %j reads %j', (typed, amount) => {
    expect(receiptAmount(typed)).toBe(amount)
  })

  it.each([
    [0, '未收'],
    [1, '部分收款'],
    [2, '已收'],
  ])('status %d reads %s', (status, word) => {
    expect(billStatusWord(status)).toBe(word)
  })
})
