// Batches chosen by hand on document lines (sales orders, stocktakes,
// transfers) and the allocations they are saved as.
import type { OrderAllocation } from '../../api/stockDocuments'
import { roundTo } from './lineArithmetic'
import type { BatchRow, StockBatchOption } from './pickerTypes'

/** A document line as its allocations name it. */
export interface AllocatedLine {
  id: number
  product_id: number
}

/** The rows that name a batch and a quantity above 0, with their total to 4 places. */
export function filledRows(rows: BatchRow[]): { rows: BatchRow[]; total: number } {
  const filled = rows.filter((r) => r.batch_no !== '' && Number(r.quantity) > 0)
  return {
    rows: filled,
    total: roundTo(
      filled.reduce((s, r) => s + Number(r.quantity), 0),
      4,
    ),
  }
}

/**
 * The allocations of a line's rows, dated from the batches they name (empty
 * dates for a batch not among them); `sign` -1 for a line that takes stock back.
 */
export function rowAllocations(
  line: AllocatedLine,
  rows: BatchRow[],
  batches: StockBatchOption[],
  sign = 1,
): OrderAllocation[] {
  return rows.map((row) => {
    const batch = batches.find((b) => b.batch_no === row.batch_no)
    return {
      item_id: line.id,
      product_id: line.product_id,
      batch_no: row.batch_no,
      prod_date: batch?.prod_date ?? '',
      expire_date: batch?.expire_date ?? '',
      quantity: sign * Number(row.quantity),
    }
  })
}

/** The line a stored allocation belongs to: by line id, or by product for line id 0. */
export function lineOfAllocation<L extends AllocatedLine>(lines: L[], allocation: OrderAllocation): L | undefined {
  return allocation.item_id > 0
    ? lines.find((l) => l.id === allocation.item_id)
    : lines.find((l) => l.product_id === allocation.product_id)
}
