import { describe, expect, it } from 'vitest'
import { pickedAllocations, restorePicks, type PickLine } from './stockBatchPicks'

const batches = [{ batch_no: 'B1', prod_date: '2026-01-01', expire_date: '2027-01-01', quantity: 9 }]
const line = (id: number, product_id: number, picks: PickLine['picks'], diff: number) => ({
  id,
  product_id,
  product_name: '牛奶',
  picks,
  diff,
})

describe('batch picks of stock documents', () => {
  it('sends one allocation per usable pick with the batch dates', () => {
    const lines = [
      line(
        3,
        5,
        [
          { batch_no: 'B1', quantity: 2 },
          { batch_no: '', quantity: 1 },
          { batch_no: 'B9', quantity: 0 },
        ],
        -2,
      ),
    ]
    expect(
      pickedAllocations(
        lines,
        (l) => l.diff,
        () => batches,
        '盈亏数量',
      ),
    ).toEqual({
      allocations: [
        { item_id: 3, product_id: 5, batch_no: 'B1', prod_date: '2026-01-01', expire_date: '2027-01-01', quantity: 2 },
      ],
    })
  })
  it('refuses picks beyond the absolute target, tolerating 0.0001', () => {
    const within = [line(0, 5, [{ batch_no: 'B1', quantity: 2.00004 }], -2)]
    expect(
      'allocations' in
        pickedAllocations(
          within,
          (l) => l.diff,
          () => batches,
          '盈亏数量',
        ),
    ).toBe(true)
    const over = [line(0, 5, [{ batch_no: 'B1', quantity: 2.5 }], -2)]
    expect(
      pickedAllocations(
        over,
        (l) => l.diff,
        () => batches,
        '调拨数量',
      ),
    ).toEqual({
      error: '「牛奶」批次分配数量(2.5)超出调拨数量(2)',
    })
  })
  it('restores picks by line id, else by product, as absolute quantities', () => {
    const lines = [line(3, 5, [], 0), line(4, 6, [], 0)]
    restorePicks(lines, [
      { item_id: 4, product_id: 6, batch_no: 'X', prod_date: '', expire_date: '', quantity: -3 },
      { item_id: 0, product_id: 5, batch_no: 'Y', prod_date: '', expire_date: '', quantity: 1 },
    ])
    expect(lines.map((l) => l.picks)).toEqual([[{ batch_no: 'Y', quantity: 1 }], [{ batch_no: 'X', quantity: 3 }]])
  })
})
