import { describe, expect, it } from 'vitest'
import { lineOf, purchaseAllocations, restoreAllocations, salesAllocations } from './editorModel'

const managed = (id: number) => id === 7
const batches = () => [{ batch_no: 'B1', prod_date: '2026-01-01', expire_date: '2027-01-01', quantity: 9 }]

describe('order editor allocations', () => {
  it('sends a return line of -2 with a batch row of 2 as an allocation of -2', () => {
    const line = lineOf({ id: 3, product_id: 7, product_name: '牛奶', quantity: -2 })
    line.batchRows = [{ batch_no: 'B1', quantity: 2 }]
    expect(salesAllocations([line], managed, batches)).toEqual({
      allocations: [
        { item_id: 3, product_id: 7, batch_no: 'B1', prod_date: '2026-01-01', expire_date: '2027-01-01', quantity: -2 },
      ],
    })
  })

  it('refuses rows that do not add up to the line and skips unchosen lines', () => {
    const line = lineOf({ product_id: 7, product_name: '牛奶', quantity: 3 })
    line.batchRows = [{ batch_no: 'B1', quantity: 2 }]
    expect(salesAllocations([line], managed, batches)).toEqual({
      error: '「牛奶」批次分配数量(2)与明细数量(3)不一致',
    })
    expect(salesAllocations([lineOf({ product_id: 7, quantity: 3 })], managed, batches)).toEqual({ allocations: [] })
  })

  it('gives each managed purchase line one allocation and restores them in order', () => {
    const lines = [
      lineOf({ product_id: 7, quantity: 5 }),
      lineOf({ product_id: 8, quantity: 1 }),
      lineOf({ product_id: 7, quantity: 2 }),
    ]
    lines[0].batch_no = 'P1'
    const sent = purchaseAllocations(lines, managed)
    expect(sent.map((a) => [a.batch_no, a.quantity])).toEqual([
      ['P1', 5],
      ['', 2],
    ])
    const reopened = lines.map((l) => lineOf({ product_id: l.product_id }))
    restoreAllocations('purchase', reopened, [{ ...sent[0] }, { ...sent[1], batch_no: 'P2' }])
    expect(reopened.map((l) => l.batch_no)).toEqual(['P1', '', 'P2'])
  })
})
