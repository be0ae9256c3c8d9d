// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { payMethodLabel, payMethodOptions } from './payMethodOptions'

const method = (id: number, code: string, name: string, status = 1) => ({
  id,
  code,
  name,
  status,
  sort_order: 0,
  is_cash: 0,
})

describe('pay-method options', () => {
  it('offers the active methods, a code-less one by its id', () => {
    const options = payMethodOptions([method(1, 'cash', '现金'), method(2, '', '赊账'), method(3, 'old', '旧', 0)])
    expect(options).toEqual([
      { value: 'cash', label: '现金' },
      { value: '2', label: '赊账' },
    ])
  })
  it('falls back to the four usual methods and labels unknown codes', () => {
    const options = payMethodOptions([method(3, 'old', '旧', 0)])
    expect(options.map((o) => o.value)).toEqual(['cash', 'bank', 'wechat', 'alipay'])
    expect(['wechat', 'balance', 'points', 'card', 'other', 'voucher'].map((c) => payMethodLabel(options, c))).toEqual([
      '微信',
      '储值',
      '积分抵现',
      '银行卡',
      '其他',
      'voucher',
    ])
  })
})
