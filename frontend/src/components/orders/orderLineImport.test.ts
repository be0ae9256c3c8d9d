// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { importOrderLines, type ImportProduct } from './orderLineImport'

const products: ImportProduct[] = [
  { id: 1, code: 'A01', barcode: '690001', name: '苹果', unit: '箱', purchase_price: 10, sale_price: 15 },
  { id: 2, code: 'B02', barcode: '', name: '香蕉', unit: '把', purchase_price: 4, sale_price: 6 },
]
const purchase = (p: ImportProduct) => p.purchase_price

describe('order line import', () => {
  it('matches code, barcode and name, skips a header and drops a byte-order mark and tabs', () => {
    const text = '\uFEFF编码,数量,单价\nA01,2\n690001\t3\t9.5\n香蕉,1.5,\n,5\n'
    const outcome = importOrderLines(text, products, purchase)
    expect(outcome.lines.map((l) => [l.product_id, l.quantity, l.price, l.amount])).toEqual([
      [1, 2, 10, 20],
      [1, 3, 9.5, 28.5],
      [2, 1.5, 4, 6],
    ])
    expect(outcome.message).toBe('')
  })

  it('names at most five unmatched products followed by " 等"', () => {
    const text = ['甲,1', '乙,1', '丙,1', '丁,1', '戊,1', '己,1'].join('\n')
    const outcome = importOrderLines(text, products, purchase)
    expect(outcome.lines).toEqual([])
    expect(outcome.message).toBe('没有可导入的明细，未匹配到商品：甲、乙、丙、丁、戊 等')
  })

  it('reports partial imports, bad quantities and empty files', () => {
    const outcome = importOrderLines('A01,2\n未知,1\nB02,0\n', products, purchase)
    expect(outcome.lines).toHaveLength(1)
    expect(outcome.message).toBe('已导入 1 行，另有 2 行未匹配到商品已跳过：未知、B02')
    expect(importOrderLines('', products, purchase).message).toBe(
      '文件为空或格式不正确（每行：商品编码/条码/名称, 数量[, 单价]）',
    )
  })
})
