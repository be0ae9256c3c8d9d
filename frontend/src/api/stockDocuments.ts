// Stocktakes and stock transfers: both take effect when saved; saving again
// replaces the earlier effect and deletion undoes it.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** One batch chosen for a document line (batch-managed products). */
export interface OrderAllocation {
  /** The document line's id, 0 when the line had none yet. */
  item_id: number
  product_id: number
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
}

/** What a line of a stocktake and of a transfer both carry; quantities in the product's base unit. */
export interface StockDocumentLine {
  id: number
  product_id: number
  /** Names the line in a shortage message ("商品ID=n" when empty). */
  product_name: string
  product_code: string
  unit: string
  /** Unit cost at which the line moves stock (on both sides of a transfer). */
  cost_price: number
  remark: string
}

/** One counted product of a stocktake. */
export interface StockAdjustItem extends StockDocumentLine {
  adjust_id: number
  /** The stock the counter was shown. */
  system_qty: number
  /** The stock counted. */
  actual_qty: number
  /** actual_qty − system_qty; the save recomputes it. */
  diff_qty: number
}

/** What a stocktake and a transfer both carry; `items` and `batches` are null in a list. */
export interface StockDocumentHead<Item> {
  /** 0 for a new document. */
  id: number
  order_no: string
  remark: string
  status: number
  operator_id: number
  operator_name: string
  created_at: string
  items: Item[] | null
  batches: OrderAllocation[] | null
}

/** A stocktake ("PD…"). */
export interface StockAdjust extends StockDocumentHead<StockAdjustItem> {
  warehouse_id: number
  warehouse_name: string
  /** YYYY-MM-DD; the first save fills in today when empty. */
  adjust_date: string
}

/** One product moved by a transfer. */
export interface StockTransferItem extends StockDocumentLine {
  transfer_id: number
  quantity: number
}

/** A stock transfer ("DB…"). */
export interface StockTransfer extends StockDocumentHead<StockTransferItem> {
  from_warehouse_id: number
  from_warehouse_name: string
  to_warehouse_id: number
  to_warehouse_name: string
  /** YYYY-MM-DD; the first save fills in today when empty. */
  transfer_date: string
}

/** A product's stock and cost in one warehouse (0 and 0 without a stock row). */
export interface SystemStock {
  quantity: number
  cost_price: number
}

/** At most the 200 newest stocktakes whose number or warehouse name contains the keyword. */
export const listStockAdjusts = (keyword: string): Promise<PsiResult<StockAdjust[]>> =>
  call<PsiResult<StockAdjust[]>>('PsiListStockAdjusts', keyword)
export const getStockAdjust = (id: number): Promise<PsiResult<StockAdjust>> =>
  call<PsiResult<StockAdjust>>('PsiGetStockAdjust', id)
export const saveStockAdjust = (adjust: StockAdjust): Promise<PsiResult<StockAdjust>> =>
  call<PsiResult<StockAdjust>>('PsiSaveStockAdjust', adjust)
export const deleteStockAdjust = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiDeleteStockAdjust', id)
export const getSystemStock = (productId: number, warehouseId: number): Promise<PsiResult<SystemStock>> =>
  call<PsiResult<SystemStock>>('PsiGetSystemStock', productId, warehouseId)

/** At most the 200 newest transfers whose number or either warehouse's name contains the keyword. */
export const listStockTransfers = (keyword: string): Promise<PsiResult<StockTransfer[]>> =>
  call<PsiResult<StockTransfer[]>>('PsiListStockTransfers', keyword)
export const getStockTransfer = (id: number): Promise<PsiResult<StockTransfer>> =>
  call<PsiResult<StockTransfer>>('PsiGetStockTransfer', id)
export const saveStockTransfer = (transfer: StockTransfer): Promise<PsiResult<StockTransfer>> =>
  call<PsiResult<StockTransfer>>('PsiSaveStockTransfer', transfer)
export const deleteStockTransfer = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiDeleteStockTransfer', id)
