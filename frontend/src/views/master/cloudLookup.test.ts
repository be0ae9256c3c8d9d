// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { CloudProductLookup } from '../../api/sync'
import { adoptedFields, barcodeMatchText, lookupQuery, nameMatchText, shownLookup } from './cloudLookup'

describe('lookupQuery', () => {
  it.each([
    [' 690123 ', '  可乐 ', { barcode: '690123', name: '可乐' }],
    ['690123', '', { barcode: '690123', name: '' }],
    ['', ' 雪碧', { barcode: '', name: '雪碧' }],
    ['   ', '\t', null],
    [undefined, undefined, null],
  ] as const)('barcode %j and name %j ask with %j', (barcode, name, query) => {
    expect(lookupQuery(barcode, name)).toEqual(query)
  })
})

describe('shownLookup', () => {
  const cola = { id: 1, name: '可乐', barcode: '690123' }
  it.each<[string, boolean, CloudProductLookup | null, unknown]>([
    ['a failed answer', false, { logged_in: true, barcode_match: [cola] }, null],
    ['signed out', true, { logged_in: false }, null],
    ['offline', true, { logged_in: true, offline: true, barcode_match: [cola] }, null],
    ['no data', true, null, null],
    ['null lists', true, { logged_in: true, barcode_match: null, name_match: null }, null],
    [
      'a barcode match',
      true,
      { logged_in: true, barcode_match: [cola], name_match: null },
      { barcode: [cola], name: [] },
    ],
    ['a name match', true, { logged_in: true, name_match: [cola] }, { barcode: [], name: [cola] }],
  ])('%s', (_case, success, data, shown) => {
    expect(shownLookup(success, data)).toEqual(shown)
  })
})

describe('match texts', () => {
  it.each([
    [{ name: '可乐', spec: '330ml', code: 'P0007' }, '可乐 330ml P0007'],
    [{ name: '可乐', code: 'P0007' }, '可乐 P0007'],
    [{ name: '可乐' }, '可乐'],
  ])('barcode match %j reads %s', (item, line) => {
    expect(barcodeMatchText(item)).toBe(line)
  })

  it('joins name matches with their specs', () => {
    expect(nameMatchText([{ name: '可乐', spec: '330ml' }, { name: '可乐零度' }, { name: '百事可乐', spec: '' }])).toBe(
      '可乐/330ml、可乐零度、百事可乐',
    )
  })
})

describe('adoptedFields', () => {
  const texts = { code: 'C1', name: '可乐', spec: '330ml', unit: '罐', barcode: '690123', remark: '云端' }
  it.each([
    [
      'every field',
      { ...texts, cost_price: 2.5, sale_price: 3, track_stock: 0 },
      { ...texts, purchase_price: 2.5, sale_price: 3, track_stock: 0 },
    ],
    ['empty texts are left alone', { code: '', name: '可乐', spec: '', unit: '' }, { name: '可乐' }],
    [
      'prices and tracking that are not numbers are left alone',
      { name: '可乐', cost_price: '2.5', sale_price: null, track_stock: '1' },
      { name: '可乐' },
    ],
    [
      'a zero price is a price; tracking reads as 0 or 1',
      { cost_price: 0, sale_price: 0, track_stock: 2 },
      { purchase_price: 0, sale_price: 0, track_stock: 1 },
    ],
  ])('%s', (_case, item, fields) => {
    expect(adoptedFields(item as never)).toEqual(fields)
  })
})
