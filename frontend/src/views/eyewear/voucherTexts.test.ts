// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PrescriptionRow } from '../../api/eyewear'
import { newPrescription } from './rxTexts'
import {
  balanceDue,
  numberOrDash,
  powerOrDash,
  prescriptionVoucher,
  textOrDash,
  voucherFileName,
  voucherName,
  voucherPower,
  voucherTitle,
  yuan,
} from './voucherTexts'

describe('voucher texts', () => {
  it.each([
    [0, '0.00'],
    [-0, '0.00'],
    [-0.001, '0.00'],
    [1.25, '+1.25'],
    [-2, '-2.00'],
    [0.5, '+0.50'],
  ])('power %s prints %s', (value, text) => expect(voucherPower(value)).toBe(text))

  it.each([
    [numberOrDash, 0, '-'],
    [numberOrDash, 31.5, '31.5'],
    [powerOrDash, 0, '-'],
    [powerOrDash, 2, '+2.00'],
  ])('%o of %s prints %s', (format, value, text) => expect(format(value)).toBe(text))

  it.each([
    ['', '-'],
    ['  ', '-'],
    [undefined, '-'],
    ['1.0', '1.0'],
  ])('text %j prints %s', (value, text) => expect(textOrDash(value)).toBe(text))

  it.each([
    [300, 299.99, null],
    [300, 299.98, 0.02],
    [300, 300, null],
    [300, 310, null],
    [0.3, 0.1, 0.2],
    [1000, 0, 1000],
  ])('total %s paid %s leaves %s to pay', (total, paid, due) => expect(balanceDue(total, paid)).toBe(due))

  it.each([
    ['prescription', '处方单'],
    ['processing', '加工指令单'],
    ['pickup', '取件凭证'],
  ] as const)('the %s voucher is called %s and saved under its name', (kind, name) => {
    expect(voucherName(kind)).toBe(name)
    expect(voucherFileName(kind, 1765000000123)).toBe(`${name}_1765000000123.png`)
  })

  it('writes money with the yuan sign and two decimals', () => {
    expect([yuan(0), yuan(12.5), yuan(0.02)]).toEqual(['¥0.00', '¥12.50', '¥0.02'])
  })
})

describe('the prescription voucher of a listed prescription', () => {
  const row = (over: Partial<PrescriptionRow>): PrescriptionRow =>
    ({
      ...newPrescription('2026-03-01'),
      rx_no: 'RX20260301123',
      member_name: '王芳',
      member_phone: '13900000000',
      created_at: '',
      od_sph: -2,
      od_cyl: -0.75,
      od_axis: 180,
      od_va: '1.0',
      os_bc: 8.6,
      contact_brand: '明眸',
      ...over,
    }) as PrescriptionRow

  it('takes the powers of both eyes and leaves out the contact values of frame glasses', () => {
    const voucher = prescriptionVoucher(row({ rx_type: 'frame' }))
    expect(voucher.od).toEqual({ sph: -2, cyl: -0.75, axis: 180, pd: 0, add: 0, va: '1.0' })
    expect([voucher.rxNo, voucher.customerName, voucher.rxType]).toEqual(['RX20260301123', '王芳', 'frame'])
    expect(voucher.contact).toBeUndefined()
    expect(voucherTitle({ kind: 'prescription', data: voucher })).toBe('验 光 处 方 单')
  })

  it('carries brand and lens values for contact lenses', () => {
    const voucher = prescriptionVoucher(row({ rx_type: 'contact', member_name: '' }))
    expect(voucher.contact).toEqual({
      brand: '明眸',
      od: { bc: 0, dia: 0, clSph: 0 },
      os: { bc: 8.6, dia: 0, clSph: 0 },
    })
    expect(voucher.customerName).toBe('')
    expect(voucherTitle({ kind: 'prescription', data: voucher })).toBe('隐形眼镜处方单')
  })
})
