// The counted quantity of a stocktake line. A new line counts what the book
// holds until someone types a count: when the system quantity becomes known
// (a product picked, a warehouse chosen) the counted quantity follows it, so a
// line nobody counted shows and saves no difference. A typed count stays,
// whenever the system quantity arrives; a line read back from a saved
// stocktake keeps the count it was saved with.
import { toRaw } from 'vue'
import type { StockAdjustItem, SystemStock } from '../../api/stockDocuments'
import { roundTo } from '../../components/orders/lineArithmetic'

type CountedLine = Pick<StockAdjustItem, 'system_qty' | 'actual_qty' | 'diff_qty'>
type StockLine = CountedLine & Pick<StockAdjustItem, 'product_id' | 'cost_price'>

/** The lines whose counted quantity still follows the system quantity (raw objects, not their proxies). */
const following = new WeakSet<object>()

/** Marks a new line as counting the book's quantity; answers the line. */
export function followSystem<L extends CountedLine>(line: L): L {
  following.add(toRaw(line))
  return line
}

/** A count typed into the line: from now on the line keeps its own count. */
export function countTyped(line: CountedLine): void {
  following.delete(toRaw(line))
}

/** The difference of counted and system quantity, to 4 decimals as the ledger keeps it. */
export function recompute(line: CountedLine): void {
  line.diff_qty = roundTo(line.actual_qty - line.system_qty, 4)
}

/** The system quantity read for the line: an untouched line counts it too. */
export function takeSystemQuantity(line: CountedLine, quantity: number): void {
  line.system_qty = quantity
  if (following.has(toRaw(line))) line.actual_qty = quantity
  recompute(line)
}

/**
 * Reads the system stock of the line's product in the form's warehouse and
 * fills the line with it (its cost too, when the stock has one). An answer
 * for a product or warehouse the line no longer has (picked or chosen again
 * meanwhile) is dropped: the later read fills the line.
 */
export async function fillSystemStock(
  line: StockLine,
  form: { warehouse_id: number },
  read: (productId: number, warehouseId: number) => Promise<SystemStock | null>,
): Promise<void> {
  const [productId, warehouseId] = [line.product_id, form.warehouse_id]
  if (!productId || !warehouseId) return
  const stock = await read(productId, warehouseId)
  if (!stock || line.product_id !== productId || form.warehouse_id !== warehouseId) return
  if (stock.cost_price > 0) line.cost_price = stock.cost_price
  takeSystemQuantity(line, stock.quantity)
}
