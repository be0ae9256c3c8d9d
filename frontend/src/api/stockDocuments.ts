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

/** One counted product of a stocktake; quantities in the product's base unit. */
export interface StockAdjustItem {
  id: number
  adjust_id: number
  product_id: number
  product_name: string
  product_code: string
  unit: string
  /** The stock the counter was shown. */
  system_qty: number
  /** The stock counted. */
  actual_qty: number
  /** actual_qty − system_qty; the save recomputes it. */
  diff_qty: number
  /** Unit cost at which the difference moves stock. */
  cost_price: number
  remark: string
}

/** A stocktake ("PD…"); `items` and `batches` are null in a list. */
export interface StockAdjust {
  /** 0 for a new stocktake. */
  id: number
  order_no: string
  warehouse_id: number
  warehouse_name: string
  /** YYYY-MM-DD; the first save fills in today when empty. */
  adjust_date: string
  remark: string
  status: number
  operator_id: number
  operator_name: string
  created_at: string
  items: StockAdjustItem[] | null
  batches: OrderAllocation[] | null
}

/** One product moved by a transfer; quantity in the product's base unit. */
export interface StockTransferItem {
  id: number
  transfer_id: number
  product_id: number
  /** Names the line in a shortage message ("商品ID=n" when empty). */
  product_name: string
  product_code: string
  unit: string
  quantity: number
  /** Unit cost of the movement on both sides. */
  cost_price: number
  remark: string
}

/** A stock transfer ("DB…"); `items` and `batches` are null in a list. */
export interface StockTransfer {
  /** 0 for a new transfer. */
  id: number
  order_no: string
  from_warehouse_id: number
  from_warehouse_name: string
  to_warehouse_id: number
  to_warehouse_name: string
  /** YYYY-MM-DD; the first save fills in today when empty. */
  transfer_date: string
  remark: string
  status: number
  operator_id: number
  operator_name: string
  created_at: string
  items: StockTransferItem[] | null
  batches: OrderAllocation[] | null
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
