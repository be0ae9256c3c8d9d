// Batches picked by hand on stocktake and transfer lines.
import type { OrderAllocation } from '../../api/stockDocuments'
import { filledRows, lineOfAllocation, rowAllocations } from '../../components/orders/batchPicks'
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
    const { rows, total } = filledRows(line.picks)
    if (rows.length === 0) continue
    const target = Math.abs(targetOf(line))
    if (total - target > 0.0001)
      return { error: `「${line.product_name}」批次分配数量(${total})超出${limitWord}(${target})` }
    allocations.push(...rowAllocations(line, rows, batchesOf(line.product_id)))
  }
  return { allocations }
}

/** Puts saved allocations back on their lines: by line id, or by product for line id 0. */
export function restorePicks(lines: PickLine[], batches: OrderAllocation[] | null): void {
  for (const a of batches ?? []) {
    lineOfAllocation(lines, a)?.picks.push({ batch_no: a.batch_no, quantity: Math.abs(a.quantity) })
  }
}
