// Typed calls of the digital-products module: bills of materials, assembly
// and disassembly orders, serial numbers with their warranty, and prices.
import { IndustryCallHelper } from './industry'
import type { PsiResult } from './psi'

export interface BomTemplateItem {
  id: number
  template_id: number
  product_id: number
  /** The product's name, read back; not stored. */
  product_name: string
  component_type: string
  quantity: number
  /** 1 required, 0 optional. */
  is_required: number
  remark: string
  /** The product's selling price, read back; not stored. */
  price: number
}

export interface BomTemplate {
  id: number
  name: string
  description: string
  total_cost: number
  suggest_price: number
  status: number
  created_at: string
  items: BomTemplateItem[] | null
}

export interface AssemblyOrderItem {
  id: number
  order_id: number
  product_id: number
  product_name: string
  component_type: string
  quantity: number
  cost_price: number
  amount: number
  sn: string
  remark: string
}

export interface AssemblyOrder {
  id: number
  order_no: string
  template_id: number
  customer_id: number
  customer_name: string
  warehouse_id: number
  assembly_date: string
  total_cost: number
  sale_price: number
  profit: number
  /** "sell" or "stock". */
  mode: string
  result_product_id: number
  result_sn: string
  sales_order_id: number
  /** "without" or "with". */
  tax_mode: string
  tax_rate: number
  tax_amount: number
  remark: string
  /** 1 draft, 2 completed. */
  status: number
  created_at: string
  items: AssemblyOrderItem[] | null
}

/** A listed disassembly order; the list carries no lines. */
export interface DisassemblyOrder {
  id: number
  order_no: string
  source_product_id: number
  source_sn: string
  warehouse_id: number
  disassembly_date: string
  original_cost: number
  parts_value: number
  remark: string
  status: number
  created_at: string
}

export interface DisassemblyLine {
  product_id: number
  component_type: string
  quantity: number
  estimated_price: number
  sn: string
  remark: string
}

export interface DisassemblySave {
  source_product_id: number
  source_sn: string
  warehouse_id: number
  disassembly_date: string
  original_cost: number
  parts_value: number
  remark: string
  items: DisassemblyLine[]
}

export interface SNRecord {
  id: number
  product_id: number
  product_name: string
  sn: string
  imei2: string
  status: string
  purchase_order_id: number
  purchase_date: string
  sales_order_id: number
  assembly_order_id: number
  disassembly_order_id: number
  customer_id: number
  customer_name: string
  sale_date: string
  warranty_months: number
  warranty_start: string
  warranty_end: string
  warehouse_id: number
  remark: string
  created_at: string
}

export interface BatchCreateSN {
  product_id: number
  sn_list: string[]
  imei2_list: string[]
  warehouse_id: number
  warranty_months: number
}

export interface WarrantyRecord {
  id: number
  sn: string
  imei2: string
  product_id: number
  product_name: string
  customer_id: number
  customer_name: string
  customer_phone: string
  warranty_start: string
  warranty_end: string
  warranty_months: number
  sale_date: string
  status: string
  days_left: number
}

export interface PricePoint {
  product_id: number
  price_type: string
  price: number
  source: string
  recorded_at: string
}

export interface PriceAlert {
  product_id: number
  product_name: string
  /** "above_avg" or "above_sale". */
  alert_type: string
  latest_price: number
  ref_price: number
  message: string
}

export const listBomTemplates = (): Promise<PsiResult<BomTemplate[]>> =>
  IndustryCallHelper<BomTemplate[]>('ListBomTemplates', {})
export const getBomTemplateDetail = (id: number): Promise<PsiResult<BomTemplate>> =>
  IndustryCallHelper<BomTemplate>('GetBomTemplateDetail', { id })
export const saveBomTemplate = (template: BomTemplate): Promise<PsiResult<BomTemplate>> =>
  IndustryCallHelper<BomTemplate>('SaveBomTemplate', template)
export const deleteBomTemplate = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('DeleteBomTemplate', { id })

export const listAssemblyOrders = (search: string): Promise<PsiResult<AssemblyOrder[]>> =>
  IndustryCallHelper<AssemblyOrder[]>('ListAssemblyOrders', { search })
export const saveAssemblyOrder = (order: AssemblyOrder): Promise<PsiResult<AssemblyOrder>> =>
  IndustryCallHelper<AssemblyOrder>('SaveAssemblyOrder', order)
export const completeAssembly = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompleteAssembly', { id })

/** The action lists every order whatever the search says; the text is sent all the same. */
export const listDisassemblyOrders = (search: string): Promise<PsiResult<DisassemblyOrder[]>> =>
  IndustryCallHelper<DisassemblyOrder[]>('ListDisassemblyOrders', { search })
export const saveDisassemblyOrder = (order: DisassemblySave): Promise<PsiResult<{ id: number; order_no: string }>> =>
  IndustryCallHelper<{ id: number; order_no: string }>('SaveDisassemblyOrder', order)
export const completeDisassembly = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompleteDisassembly', { id })

export const searchSN = (search: string): Promise<PsiResult<SNRecord[]>> =>
  IndustryCallHelper<SNRecord[]>('SearchSN', { search })
export const batchCreateSN = (batch: BatchCreateSN): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('BatchCreateSN', batch)
export const listWarrantyExpiring = (
  daysAhead: number,
  includeExpired: boolean,
): Promise<PsiResult<WarrantyRecord[]>> =>
  IndustryCallHelper<WarrantyRecord[]>('ListWarrantyExpiring', {
    days_ahead: daysAhead,
    include_expired: includeExpired,
  })

export const getPriceHistory = (productId: number, priceType: string, days: number): Promise<PsiResult<PricePoint[]>> =>
  IndustryCallHelper<PricePoint[]>('GetPriceHistory', { product_id: productId, price_type: priceType, days })
export const getPriceAlerts = (days: number): Promise<PsiResult<PriceAlert[]>> =>
  IndustryCallHelper<PriceAlert[]>('GetPriceAlerts', { days })
