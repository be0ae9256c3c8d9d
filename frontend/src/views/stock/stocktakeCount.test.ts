// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { reactive } from 'vue'
import type { SystemStock } from '../../api/stockDocuments'
import { countTyped, fillSystemStock, followSystem } from './stocktakeCount'

/** A new line on the form as the page holds it: reactive, with a product picked. */
const newLine = (productId = 7) =>
  reactive(followSystem({ product_id: productId, cost_price: 2, system_qty: 0, actual_qty: 0, diff_qty: 0 }))

/** A read of the system stock whose answers arrive when the test lets them. */
function delayedReads() {
  const pending: { productId: number; warehouseId: number; answer: (stock: SystemStock | null) => void }[] = []
  const read = (productId: number, warehouseId: number) =>
    new Promise<SystemStock | null>((answer) => pending.push({ productId, warehouseId, answer }))
  return { pending, read }
}

const quantities = (line: { system_qty: number; actual_qty: number; diff_qty: number }) => [
  line.system_qty,
  line.actual_qty,
  line.diff_qty,
]

describe('the counted quantity of a stocktake line', () => {
  it('counts the system quantity of a picked product: no difference', async () => {
    const line = newLine()
    const { pending, read } = delayedReads()
    const filled = fillSystemStock(line, { warehouse_id: 1 }, read)
    pending[0]!.answer({ quantity: 12.5, cost_price: 3 })
    await filled
    expect(quantities(line)).toEqual([12.5, 12.5, 0])
    expect(line.cost_price).toBe(3)
  })

  it('keeps a count typed before the system quantity arrives', async () => {
    const line = newLine()
    const { pending, read } = delayedReads()
    const filled = fillSystemStock(line, { warehouse_id: 1 }, read)
    line.actual_qty = 9
    countTyped(line)
    pending[0]!.answer({ quantity: 12, cost_price: 0 })
    await filled
    expect(quantities(line)).toEqual([12, 9, -3])
    expect(line.cost_price).toBe(2)
  })

  it('follows another warehouse until a count is typed, then keeps the count', async () => {
    const line = newLine()
    const form = { warehouse_id: 1 }
    const { pending, read } = delayedReads()
    const first = fillSystemStock(line, form, read)
    pending[0]!.answer({ quantity: 4, cost_price: 0 })
    await first
    form.warehouse_id = 2
    const second = fillSystemStock(line, form, read)
    pending[1]!.answer({ quantity: 10, cost_price: 0 })
    await second
    expect(quantities(line)).toEqual([10, 10, 0])

    countTyped(line)
    line.actual_qty = 0
    form.warehouse_id = 1
    const third = fillSystemStock(line, form, read)
    pending[2]!.answer({ quantity: 4, cost_price: 0 })
    await third
    expect(quantities(line)).toEqual([4, 0, -4])
  })

  it('drops the answer for a warehouse or product the line no longer has', async () => {
    const line = newLine()
    const form = { warehouse_id: 1 }
    const { pending, read } = delayedReads()
    const stale = fillSystemStock(line, form, read)
    form.warehouse_id = 2
    const latest = fillSystemStock(line, form, read)
    pending[1]!.answer({ quantity: 6, cost_price: 0 })
    await latest
    pending[0]!.answer({ quantity: 99, cost_price: 0 })
    await stale
    expect(quantities(line)).toEqual([6, 6, 0])

    const picked = fillSystemStock(line, form, read)
    line.product_id = 8
    pending[2]!.answer({ quantity: 50, cost_price: 0 })
    await picked
    expect(quantities(line)).toEqual([6, 6, 0])
  })

  it('keeps the count of a line read back from a saved stocktake', async () => {
    const saved = reactive({ product_id: 7, cost_price: 2, system_qty: 5, actual_qty: 3, diff_qty: -2 })
    const { pending, read } = delayedReads()
    const filled = fillSystemStock(saved, { warehouse_id: 1 }, read)
    pending[0]!.answer({ quantity: 8, cost_price: 0 })
    await filled
    expect(quantities(saved)).toEqual([8, 3, -5])
  })
})
