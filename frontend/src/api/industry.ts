// The industries a book can be made for, and the open book's industry as the
// main window needs it.
import { call } from './bridge'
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

/** Runs a module action of the open book; `params` is sent as JSON text. */
export const industryCall = <T = unknown>(action: string, params: object = {}): Promise<PsiResult<T>> =>
  call<PsiResult<T>>('PsiIndustryCall', action, JSON.stringify(params))

/**
 * Runs a module action; `params` is an object (sent as JSON text) or a ready
 * JSON text. Pages pass bare action names.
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

/** The cloud account's members (needs a cloud login). */
export const listAccountMembers = (): Promise<{
  success: boolean
  message: string
  members?: AccountMember[] | null
}> => call<{ success: boolean; message: string; members?: AccountMember[] | null }>('PsiMemberList')

/** The product categories, for the commission rule scope. */
export const listCategoryOptions = (): Promise<PsiResult<CategoryOption[]>> =>
  call<PsiResult<CategoryOption[]>>('PsiListCategories')
