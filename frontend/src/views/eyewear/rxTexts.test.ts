// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PrescriptionRow } from '../../api/eyewear'
import {
  axisNumber,
  eyePowerText,
  fieldNumber,
  memberText,
  newPrescription,
  plainEyeText,
  prescriptionFromRow,
  prescriptionToSave,
  rxTypeText,
  signedPower,
} from './rxTexts'

describe('power texts of the prescription list', () => {
  it.each([
    [1.25, '+1.25'],
    [0, '+0.00'],
    [-0, '+0.00'],
    [-2, '-2.00'],
    [-0.75, '-0.75'],
    [10.5, '+10.50'],
    [Number.NaN, '+0.00'],
  ])('signed power of %s is %s', (value, text) => {
    expect(signedPower(value)).toBe(text)
  })

  it.each([
    [1.25, 0, 0, '+1.25'],
    [-2, -0.75, 180, '-2.00/-0.75×180'],
    [0, 0.5, 90, '+0.00/+0.50×90'],
    [-3.5, 0, 45, '-3.50'],
  ])('eye %s / %s × %s reads %s', (sph, cyl, axis, text) => {
    expect(eyePowerText(sph, cyl, axis)).toBe(text)
  })

  it.each([
    [-2, -0.75, 180, '-2.00/-0.75×180'],
    [1.25, 0, 0, '1.25/0.00×0'],
    [-0, 0, 0, '0.00/0.00×0'],
  ])('the member history shows %s / %s × %s without plus signs as %s', (sph, cyl, axis, text) => {
    expect(plainEyeText(sph, cyl, axis)).toBe(text)
  })

  it.each([
    ['王芳', 7, '王芳'],
    ['', 7, '#7'],
    ['', 0, '-'],
  ])('member %j #%s reads %s', (name, id, text) => {
    expect(memberText(name, id)).toBe(text)
  })

  it.each([
    ['contact', '隐形'],
    ['frame', '框架'],
    ['', '框架'],
  ])('type %j reads %s', (type, text) => expect(rxTypeText(type)).toBe(text))
})

describe('the prescription record of the editor', () => {
  it('starts a new one without member, as frame glasses, dated today', () => {
    const record = newPrescription('2026-03-01')
    expect([record.id, record.customer_id, record.rx_type, record.rx_date]).toEqual([0, 0, 'frame', '2026-03-01'])
    expect([record.od_sph, record.os_cyl, record.total_pd, record.od_va, record.purpose]).toEqual([0, 0, 0, '', ''])
  })

  it('edits a listed one with its contact values, PH and dominant eye empty', () => {
    const row = {
      ...newPrescription('2026-02-01'),
      id: 9,
      customer_id: 3,
      rx_no: 'RX20260201001',
      member_name: '王芳',
      member_phone: '',
      created_at: '',
      od_sph: -2,
      rx_type: 'frame',
      od_bc: 8.6,
      contact_brand: '明眸',
    } as unknown as PrescriptionRow
    delete (row as unknown as Record<string, unknown>).od_ph
    const record = prescriptionFromRow(row)
    expect([record.id, record.customer_id, record.od_sph, record.od_bc, record.contact_brand]).toEqual([
      9,
      3,
      -2,
      8.6,
      '明眸',
    ])
    expect([record.od_ph, record.os_ph, record.dominant_eye]).toEqual([0, 0, ''])
    expect(record).not.toHaveProperty('rx_no')
  })

  it.each([
    ['', 0],
    [' ', 0],
    ['-1.25', -1.25],
    [2.5, 2.5],
    ['abc', 0],
    [null, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('a field holding %j sends %s', (value, number) => {
    expect(fieldNumber(value)).toBe(number)
  })

  it.each([
    [180, 180],
    [90.4, 90],
    [181, 180],
    [-5, 0],
    ['', 0],
    ['45', 45],
  ])('an axis of %j is sent as %s', (value, axis) => {
    expect(axisNumber(value)).toBe(axis)
  })

  it('sends every number field as a number and keeps the texts', () => {
    const form = newPrescription('2026-03-01') as unknown as Record<string, unknown>
    Object.assign(form, { od_sph: '', od_cyl: -0.75, od_axis: 179.6, os_axis: '', total_pd: '', od_va: '1.0' })
    const sent = prescriptionToSave(form as never)
    expect([sent.od_sph, sent.od_cyl, sent.od_axis, sent.os_axis, sent.total_pd, sent.od_va]).toEqual([
      0,
      -0.75,
      180,
      0,
      0,
      '1.0',
    ])
  })
})
