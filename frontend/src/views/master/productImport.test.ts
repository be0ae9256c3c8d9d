// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { importSummary, productsFromCsv } from './productImport'

const categories = [{ id: 7, name: '饮料', parent_id: 0, sort_order: 0 }]

describe('product import', () => {
  it('reads the export columns, skips rows without a name and matches categories exactly', () => {
    const text =
      '\uFEFF编码,名称,分类,规格,单位,进价,售价,安全库存,库存,备注\n' +
      '"P1","可乐, 大","饮料","2L","","3.5","abc","","99","含""糖"""\n' +
      '\n' +
      'P2,,饮料\n' +
      'P3,雪碧,饮料类,,瓶,1,2,5,0,\n'
    const rows = productsFromCsv(text, categories)!
    expect(
      rows.map((r) => [r.code, r.name, r.category_id, r.unit, r.purchase_price, r.sale_price, r.min_stock, r.remark]),
    ).toEqual([
      ['P1', '可乐, 大', 7, '个', 3.5, 0, 0, '含"糖"'],
      ['P3', '雪碧', 0, '瓶', 1, 2, 5, ''],
    ])
  })
  it('refuses a file without data rows and words the outcome', () => {
    expect(productsFromCsv('\uFEFF编码,名称\n', categories)).toBeNull()
    expect(importSummary(3, 0)).toBe('成功导入 3 条商品')
    expect(importSummary(2, 1)).toBe('导入完成：成功 2 条，失败 1 条')
  })
})
