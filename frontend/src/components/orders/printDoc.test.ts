import { beforeEach, describe, expect, it } from 'vitest'
import { dateParts, loadReceiptSettings, receiptFileName, saveReceiptSettings } from './printDoc'

describe('print documents', () => {
  beforeEach(() => window.localStorage.clear())

  it('names the receipt image after the order number', () => {
    expect(receiptFileName('XS20261214-001')).toBe('小票_XS20261214-001.png')
    expect(receiptFileName('a/b c:销售')).toBe('小票_a_b_c_销售.png')
  })

  it('merges stored settings over the defaults per book', () => {
    expect(loadReceiptSettings().footerText).toBe('谢谢惠顾，欢迎再来')
    saveReceiptSettings({ ...loadReceiptSettings(), shopName: '星河', printMode: '58', paperWidth: 58 })
    window.localStorage.setItem('psi_receipt_settings_b2', '{"shopPhone":"123"}')
    expect(loadReceiptSettings()).toMatchObject({ shopName: '星河', printMode: '58', showQR: true })
    expect(loadReceiptSettings('b2')).toMatchObject({ shopName: '', shopPhone: '123', printMode: '80' })
    window.localStorage.setItem('psi_receipt_settings_default', '{bad')
    expect(loadReceiptSettings().printMode).toBe('80')
  })

  it('splits dates written in three ways', () => {
    expect(dateParts('2026-12-04')).toEqual({ year: '2026', month: '12', day: '04' })
    expect(dateParts('2026/1/5')).toEqual({ year: '2026', month: '1', day: '5' })
    expect(dateParts('2026年3月9日')).toEqual({ year: '2026', month: '3', day: '9' })
  })
})
