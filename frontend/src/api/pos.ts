// The till's own operations: cashier shifts with their cash log, the member
// point rule, the member search and quick creation, and the module actions
// the sale screen reads.
import { call } from './bridge'
import { listStockBatches as listStockBatchesBy } from './industry'
import { listCategories as listProductCategories } from './masterData'
import { emptyMemberDraft, getPointRule, saveMember, type VipMember } from './members'
import type { PsiResult } from './psi'

/** A cashier shift with its live totals; `status` 0 open, 1 closed. */
export interface PosShift {
  id: number
  cashier_id: number
  cashier_name: string
  opening_cash: number
  opening_time: string
  closing_time: string
  expected_cash: number
  actual_cash: number
  variance: number
  total_sales_cash: number
  total_cash_in: number
  total_cash_out: number
  order_count: number
  total_sales_vip: number
  total_sales_points: number
  status: number
  open_remark: string
  close_remark: string
}

/** One row of a shift's cash log. */
export interface PosCashLog {
  id: number
  shift_id: number
  type: number
  type_label: string
  amount: number
  order_id: number
  order_no: string
  cashier_name: string
  time: string
  remark: string
}

export interface VipPointRule {
  points_per_yuan: number
  max_deduct_pct: number
}

/** A category of the product tree. */
export interface ProductCategory {
  id: number
  name: string
  parent_id: number
  sort_order: number
}

// The module records the sale screen reads, as the batch and commission add-ons give them.
export type { BatchConfig, BatchProduct, CommissionStaff } from './industry'

/** A batch in stock of one product in one warehouse. */
export interface StockBatch {
  id: number
  product_id: number
  warehouse_id: number
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
}

export const posOpenShift = (
  cashierId: number,
  cashierName: string,
  openingCash: number,
  remark: string,
): Promise<PsiResult<PosShift>> =>
  call<PsiResult<PosShift>>('PsiPosOpenShift', cashierId, cashierName, openingCash, remark)
export const posGetCurrentShift = (): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosGetCurrentShift')
export const posListCashLogs = (shiftId: number): Promise<PsiResult<PosCashLog[]>> =>
  call<PsiResult<PosCashLog[]>>('PsiPosListCashLogs', shiftId)
export const posCashIn = (shiftId: number, amount: number, remark: string): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosCashIn', shiftId, amount, remark)
export const posCashOut = (shiftId: number, amount: number, remark: string): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosCashOut', shiftId, amount, remark)
export const posOpenCashDrawer = (shiftId: number, remark: string): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosOpenCashDrawer', shiftId, remark)
/** Closes the shift with the counted cash; answers the closed shift as stored. */
export const posCloseShift = (shiftId: number, countedCash: number, remark: string): Promise<PsiResult<PosShift>> =>
  call<PsiResult<PosShift>>('PsiPosCloseShift', shiftId, countedCash, remark)
/** The newest shifts, highest id first; open ones with live totals. */
export const posListShifts = (limit: number): Promise<PsiResult<PosShift[]>> =>
  call<PsiResult<PosShift[]>>('PsiPosListShifts', limit)
export const vipPointRuleGet = (): Promise<PsiResult<VipPointRule>> => getPointRule()
export const posRecordSale = (shiftId: number, orderId: number, amount: number): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosRecordSale', shiftId, orderId, amount)
export const posRecordVipSale = (
  shiftId: number,
  orderId: number,
  storedValue: number,
  pointsValue: number,
): Promise<PsiResult<PosShift | null>> =>
  call<PsiResult<PosShift | null>>('PsiPosRecordVipSale', shiftId, orderId, storedValue, pointsValue)

/** Active members whose phone, number or card equals the text, then some whose fields contain it. */
export const vipFind = (text: string): Promise<PsiResult<VipMember[]>> =>
  call<PsiResult<VipMember[]>>('PsiVipFind', text)
/** Creates a member at the till; answers the saved record. */
export const vipQuickCreate = (name: string, phone: string): Promise<PsiResult<VipMember>> =>
  saveMember({ ...emptyMemberDraft(), name, phone, source: 'pos' })

export const listCategories = (): Promise<PsiResult<ProductCategory[]>> => listProductCategories()

export { getBatchConfig, listBatchProducts, listCommissionStaff } from './industry'
/** The batches with stock of one product in one warehouse. */
export const listStockBatches = (productId: number, warehouseId: number): Promise<PsiResult<StockBatch[]>> =>
  listStockBatchesBy({ product_id: productId, warehouse_id: warehouseId, only_stock: 1 })
