// The industries a book can be made for, and the open book's industry as the
// main window needs it.
import { call } from './bridge'
import { listCategories } from './masterData'
import type { PsiResult } from './psi'
import type { ModuleMenuItem } from '../shell/menu'

export interface IndustryInfo {
  type: string
  name: string
  description: string
  icon: string
}

export interface CurrentIndustry {
  industry_type: string
  industry_name: string
  industry_icon: string
  product_mode: string
  product_attrs: unknown[] | null
  /** The book's module menus followed by the add-ons' menus. */
  menus: ModuleMenuItem[]
}

export const listIndustries = (): Promise<PsiResult<IndustryInfo[]>> =>
  call<PsiResult<IndustryInfo[]>>('PsiListIndustries')
export const getCurrentIndustry = (): Promise<PsiResult<CurrentIndustry>> =>
  call<PsiResult<CurrentIndustry>>('PsiGetCurrentIndustry')

/**
 * Runs a module action of the open book; `params` is an object (sent as JSON
 * text) or a ready JSON text. Only the typed functions of the api modules
 * call it, each with a bare action name written out.
 */
export const IndustryCallHelper = <T = unknown>(action: string, params: object | string = {}): Promise<PsiResult<T>> =>
  call<PsiResult<T>>('PsiIndustryCall', action, typeof params === 'string' ? params : JSON.stringify(params))

/** One batch of a product in a warehouse; `days_left` is 99999 without an expiry date. */
export interface StockBatch {
  id: number
  product_id: number
  product_name: string
  warehouse_id: number
  warehouse_name: string
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
  cost_price: number
  days_left: number
}

/** A batch in an alert tier: `level` is "expired" or the tier's days. */
export interface BatchAlert extends StockBatch {
  level: string
}

export interface BatchAlerts {
  list: BatchAlert[]
  tiers: number[]
}

export interface BatchAlertSummary {
  expired: number
  expiring: number
}

export interface CommissionStaff {
  id: number
  member_id: number
  member_name: string
  status: number
  remark: string
}

export interface CommissionRule {
  id: number
  name: string
  base_type: string
  calc_type: string
  scope_type: string
  scope_id: number
  staff_scope: string
  staff_member_id: number
  rate: number
  tiers: string
  priority: number
  status: number
  effective_from: string
  effective_to: string
  remark: string
}

export interface CommissionRecord {
  id: number
  biz_type: string
  order_id: number
  order_no: string
  product_name: string
  member_id: number
  member_name: string
  share_percent: number
  rule_name: string
  base_type: string
  base_amount: number
  rate: number
  amount: number
  status: number
  settle_id: number
  biz_date: string
}

export interface CommissionRecords {
  list: CommissionRecord[]
  total_base: number
  total_amount: number
}

export interface CommissionSettle {
  id: number
  settle_no: string
  member_id: number
  member_name: string
  period_from: string
  period_to: string
  total_base: number
  total_amount: number
  record_count: number
  status: number
  remark: string
}

export interface CommissionSummaryRow {
  member_id: number
  member_name: string
  total_base: number
  total_amount: number
  record_count: number
}

/** A member of the cloud account, as the commission staff list offers them. */
export interface AccountMember {
  id: number
  username: string
  nick_name: string
  status: number
}

export interface CategoryOption {
  id: number
  name: string
}

/** How the batch module hands out stock and warns of expiry. */
export interface BatchConfig {
  outbound_strategy: string
  alert_days: string
  block_expired_sale: number
  require_batch_inbound: number
}

/** A product's batch settings; `status` 1 active. */
export interface BatchProduct {
  id: number
  product_id: number
  product_name: string
  product_code: string
  batch_managed: number
  expiry_managed: number
  shelf_life_days: number
  status: number
}

/** One movement of a batch; `direction` 1 in, -1 out. */
export interface BatchLog {
  id: number
  biz_type: string
  biz_id: number
  product_id: number
  product_name: string
  warehouse_id: number
  batch_no: string
  prod_date: string
  expire_date: string
  direction: number
  quantity: number
  created_at: string
}

/** Which batches ListStockBatches answers; every field may be left out. */
export interface StockBatchFilter {
  search?: string
  warehouse_id?: number
  product_id?: number
  only_stock?: number
}

/** A change of one batch's quantity by hand. */
export interface StockBatchAdjustment {
  product_id: number
  warehouse_id: number
  batch_no: string
  prod_date: string
  expire_date: string
  delta_qty: number
}

export const getBatchConfig = (): Promise<PsiResult<BatchConfig>> => IndustryCallHelper<BatchConfig>('GetBatchConfig')
export const saveBatchConfig = (config: BatchConfig): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveBatchConfig', config)
export const listBatchProducts = (): Promise<PsiResult<BatchProduct[]>> =>
  IndustryCallHelper<BatchProduct[]>('ListBatchProducts')
/** Replaces the batch settings of the listed products. */
export const saveBatchProducts = (products: Partial<BatchProduct>[]): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveBatchProduct', { products })
export const listStockBatches = (filter: StockBatchFilter): Promise<PsiResult<StockBatch[]>> =>
  IndustryCallHelper<StockBatch[]>('ListStockBatches', filter)
export const adjustStockBatch = (adjustment: StockBatchAdjustment): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('AdjustStockBatch', adjustment)
export const listBatchAlerts = (): Promise<PsiResult<BatchAlerts>> => IndustryCallHelper<BatchAlerts>('ListBatchAlerts')
export const batchAlertSummary = (): Promise<PsiResult<BatchAlertSummary>> =>
  IndustryCallHelper<BatchAlertSummary>('BatchAlertSummary')
export const listBatchLogs = (productId: number, batchNo: string): Promise<PsiResult<BatchLog[]>> =>
  IndustryCallHelper<BatchLog[]>('ListBatchLogs', { product_id: productId, batch_no: batchNo })
/**
 * The batches a sales order of `warehouseId` would take for each product, by
 * product id, earliest expiry first, with the batch settings.
 */
export const getOrderBatchPlan = (
  warehouseId: number,
  productIds: number[],
): Promise<PsiResult<{ plan: Record<string, StockBatch[]>; config: BatchConfig }>> =>
  IndustryCallHelper<{ plan: Record<string, StockBatch[]>; config: BatchConfig }>('GetOrderBatchPlan', {
    warehouse_id: warehouseId,
    product_ids: productIds,
  })

/** The settlement cycle of the commissions ("month", or "days" with its count as text). */
export interface CommissionConfig {
  settle_cycle: string
  settle_cycle_days: string
}

/** Which commission records to list; a "self"-scoped member sees only their own. */
export interface CommissionRecordFilter {
  member_id: number
  order_no: string
  date_from: string
  date_to: string
  status: number | string
}

export const listCommissionRules = (): Promise<PsiResult<CommissionRule[]>> =>
  IndustryCallHelper<CommissionRule[]>('ListCommissionRules')
export const saveCommissionRule = (rule: CommissionRule): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveCommissionRule', rule)
export const deleteCommissionRule = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeleteCommissionRule', { id })
export const getCommissionConfig = (): Promise<PsiResult<CommissionConfig>> =>
  IndustryCallHelper<CommissionConfig>('GetCommissionConfig')
export const saveCommissionConfig = (settleCycle: string, settleCycleDays: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveCommissionConfig', { settle_cycle: settleCycle, settle_cycle_days: settleCycleDays })
export const listCommissionStaff = (): Promise<PsiResult<CommissionStaff[]>> =>
  IndustryCallHelper<CommissionStaff[]>('ListCommissionStaff')
/** Replaces the participating staff. */
export const saveCommissionStaff = (staff: CommissionStaff[]): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveCommissionStaff', { staff })
export const listCommissionRecords = (filter: CommissionRecordFilter): Promise<PsiResult<CommissionRecords>> =>
  IndustryCallHelper<CommissionRecords>('ListCommissionRecords', filter)
/** Computes the commission of an order again. */
export const recalcOrderCommission = (orderId: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('RecalcOrderCommission', { order_id: orderId })
export const listCommissionSettles = (): Promise<PsiResult<CommissionSettle[]>> =>
  IndustryCallHelper<CommissionSettle[]>('ListCommissionSettles')
/** A draft settlement of one employee's pending records of the period. */
export const createCommissionSettle = (draft: {
  member_id: number
  period_from: string
  period_to: string
  remark: string
}): Promise<PsiResult<{ settle_no?: string }>> =>
  IndustryCallHelper<{ settle_no?: string }>('CreateCommissionSettle', draft)
export const confirmCommissionSettle = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('ConfirmCommissionSettle', { id })
export const deleteCommissionSettle = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeleteCommissionSettle', { id })
export const commissionSummary = (dateFrom: string, dateTo: string): Promise<PsiResult<CommissionSummaryRow[]>> =>
  IndustryCallHelper<CommissionSummaryRow[]>('CommissionSummary', { date_from: dateFrom, date_to: dateTo })

/** The cloud account's members (needs a cloud login). */
export const listAccountMembers = (): Promise<{
  success: boolean
  message: string
  members?: AccountMember[] | null
}> => call<{ success: boolean; message: string; members?: AccountMember[] | null }>('PsiMemberList')

/** The product categories, for the commission rule scope. */
export const listCategoryOptions = (): Promise<PsiResult<CategoryOption[]>> => listCategories()
