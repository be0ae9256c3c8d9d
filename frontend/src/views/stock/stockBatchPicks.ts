// Batches picked by hand on stocktake and transfer lines.
import type { OrderAllocation } from '../../api/stockDocuments'
import { roundTo } from '../../components/orders/lineArithmetic'
import type { BatchRow, StockBatchOption } from '../../components/orders/pickerTypes'

export interface PickLine {
  id: number
  product_id: number
  product_name: string
  picks: BatchRow[]
}

/**
 * One allocation per pick with a batch number and a quantity above 0, or the
 * message of the first line whose picks exceed its target by more than
 * 0.0001. `targetOf` gives the quantity a line's picks may reach (taken as
 * absolute), `limitWord` names it in the message ("盈亏数量", "调拨数量").
 */
export function pickedAllocations<L extends PickLine>(
  lines: L[],
  targetOf: (line: L) => number,
  batchesOf: (productId: number) => StockBatchOption[],
  limitWord: string,
): { allocations: OrderAllocation[] } | { error: string } {
  const allocations: OrderAllocation[] = []
  for (const line of lines) {
    const rows = line.picks.filter((r) => r.batch_no !== '' && Number(r.quantity) > 0)
    if (rows.length === 0) continue
    const total = roundTo(
      rows.reduce((s, r) => s + Number(r.quantity), 0),
      4,
    )
    const target = Math.abs(targetOf(line))
    if (total - target > 0.0001)
      return { error: `「${line.product_name}」批次分配数量(${total})超出${limitWord}(${target})` }
    for (const row of rows) {
      const batch = batchesOf(line.product_id).find((b) => b.batch_no === row.batch_no)
      allocations.push({
        item_id: line.id,
        product_id: line.product_id,
        batch_no: row.batch_no,
        prod_date: batch?.prod_date ?? '',
        expire_date: batch?.expire_date ?? '',
        quantity: Number(row.quantity),
      })
    }
  }
  return { allocations }
}

/** Puts saved allocations back on their lines: by line id, or by product for line id 0. */
export function restorePicks(lines: PickLine[], batches: OrderAllocation[] | null): void {
  for (const a of batches ?? []) {
    const line =
      a.item_id > 0 ? lines.find((l) => l.id === a.item_id) : lines.find((l) => l.product_id === a.product_id)
    line?.picks.push({ batch_no: a.batch_no, quantity: Math.abs(a.quantity) })
  }
}
