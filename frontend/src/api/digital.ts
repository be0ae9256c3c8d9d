// Typed calls of the digital-products module: bills of materials, assembly
// and disassembly orders, serial numbers with their warranty, prices, peer
// transfers and statements, repairs, exchanges, trade-ins and the report.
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

export interface PeerTransferItem {
  id: number
  order_id: number
  product_id: number
  /** The product's name, read back; not stored. */
  product_name: string
  quantity: number
  price: number
  amount: number
  sn: string
  remark: string
}

export interface PeerTransfer {
  id: number
  order_no: string
  /** "out" (to the peer) or "in" (from the peer). */
  direction: string
  peer_name: string
  peer_contact: string
  peer_phone: string
  /** "borrow" for a borrowing to be given back, else an outright transfer ("sale"). */
  transfer_type: string
  transfer_date: string
  expect_return_date: string
  actual_return_date: string
  /** Empty, or "returned" once a borrowing went back. */
  return_status: string
  total_amount: number
  paid_amount: number
  payment_status: number
  /** "without" or "with". */
  tax_mode: string
  remark: string
  /** 1 in progress, 2 completed. */
  status: number
  created_at: string
  items: PeerTransferItem[] | null
}

export interface PeerStatement {
  id: number
  statement_no: string
  peer_name: string
  period_start: string
  period_end: string
  total_out_amount: number
  total_in_amount: number
  balance: number
  item_count: number
  /** "pending", "confirmed" or "disputed". */
  status: string
  remark: string
  created_at: string
}

export interface RepairPart {
  id: number
  order_id: number
  product_id: number
  /** The product's name, read back; not stored. */
  product_name: string
  old_sn: string
  new_sn: string
  quantity: number
  price: number
  remark: string
}

export interface RepairOrder {
  id: number
  order_no: string
  customer_id: number
  customer_name: string
  customer_phone: string
  product_id: number
  product_name: string
  sn: string
  fault_desc: string
  diagnosis: string
  repair_action: string
  receive_date: string
  finish_date: string
  pickup_date: string
  labor_fee: number
  parts_fee: number
  total_fee: number
  /** 1 under warranty. */
  is_warranty: number
  status: string
  remark: string
  created_at: string
  parts: RepairPart[] | null
}

/** What an exchange save reads. */
export interface ExchangeSave {
  customer_id: number
  sales_order_id: number
  exchange_date: string
  reason: string
  return_product_id: number
  return_sn: string
  return_qty: number
  return_price: number
  new_product_id: number
  new_sn: string
  new_qty: number
  new_price: number
  remark: string
}

export interface ExchangeOrder extends ExchangeSave {
  id: number
  order_no: string
  price_diff: number
  /** 1 pending, 2 exchanged. */
  status: number
  created_at: string
}

export interface TradeInOrder {
  id: number
  order_no: string
  customer_id: number
  customer_name: string
  customer_phone: string
  old_product_id: number
  old_product_name: string
  old_sn: string
  old_imei: string
  old_condition: string
  appraisal_price: number
  new_product_id: number
  new_product_name: string
  new_sn: string
  new_price: number
  price_diff: number
  pay_method: string
  order_date: string
  /** 1 pending, 2 completed. */
  status: number
  remark: string
  created_at: string
}

export interface PeerRow {
  peer_name: string
  out_amount: number
  in_amount: number
  balance: number
  count: number
}

export interface DigitalReport {
  period_start: string
  period_end: string
  assembly: { count: number; cost: number; sale: number; profit: number }
  /** Serial records per state word. */
  sn_status: Record<string, number>
  peer_transfer: PeerRow[] | null
  repair: { count: number; done: number; fee: number }
  aftersales: { exchange: number; trade_in: number }
}

export const listPeerTransfers = (search: string): Promise<PsiResult<PeerTransfer[]>> =>
  IndustryCallHelper<PeerTransfer[]>('ListPeerTransfers', { search })
export const savePeerTransfer = (transfer: PeerTransfer): Promise<PsiResult<PeerTransfer>> =>
  IndustryCallHelper<PeerTransfer>('SavePeerTransfer', transfer)
export const completePeerTransfer = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompletePeerTransfer', { id })
export const returnPeerTransfer = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('ReturnPeerTransfer', { id })

export const listPeerStatements = (search: string): Promise<PsiResult<PeerStatement[]>> =>
  IndustryCallHelper<PeerStatement[]>('ListPeerStatements', { search })
/** This month up to today, every peer. */
export const generatePeerStatement = (): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('GeneratePeerStatement', {})
export const confirmPeerStatement = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('ConfirmPeerStatement', { id })
export const disputePeerStatement = (id: number, reason: string): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('DisputePeerStatement', { id, reason })

export const listRepairOrders = (search: string): Promise<PsiResult<RepairOrder[]>> =>
  IndustryCallHelper<RepairOrder[]>('ListRepairOrders', { search })
export const saveRepairOrder = (order: RepairOrder): Promise<PsiResult<RepairOrder>> =>
  IndustryCallHelper<RepairOrder>('SaveRepairOrder', order)
/** Moves a repair to "done" or "picked_up", with that step's date. */
export const completeRepair = (id: number, status: string): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompleteRepair', { id, status })

/** Every exchange order; the action takes no filter. */
export const listExchangeOrders = (): Promise<PsiResult<ExchangeOrder[]>> =>
  IndustryCallHelper<ExchangeOrder[]>('ListExchangeOrders', {})
export const saveExchangeOrder = (
  order: ExchangeSave,
): Promise<PsiResult<{ id: number; order_no: string; price_diff: number }>> =>
  IndustryCallHelper<{ id: number; order_no: string; price_diff: number }>('SaveExchangeOrder', order)
export const completeExchange = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompleteExchange', { id })

export const listTradeInOrders = (search: string): Promise<PsiResult<TradeInOrder[]>> =>
  IndustryCallHelper<TradeInOrder[]>('ListTradeInOrders', { search })
export const saveTradeInOrder = (order: TradeInOrder): Promise<PsiResult<TradeInOrder>> =>
  IndustryCallHelper<TradeInOrder>('SaveTradeInOrder', order)
export const completeTradeIn = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompleteTradeIn', { id })

export const getDigitalReport = (periodStart: string, periodEnd: string): Promise<PsiResult<DigitalReport>> =>
  IndustryCallHelper<DigitalReport>('GetDigitalReport', { period_start: periodStart, period_end: periodEnd })

/** A rule of the compatibility check between two component types. */
export interface CompatRule {
  id: number
  rule_name: string
  source_type: string
  target_type: string
  match_field: string
  description: string
  is_active: number
}

/** A part of a machine as the compatibility check reads it; `extra_attrs` is JSON text. */
export interface CompatItem {
  product_id: number
  component_type: string
  extra_attrs: string
}

export const listCompatRules = (): Promise<PsiResult<CompatRule[]>> =>
  IndustryCallHelper<CompatRule[]>('ListCompatRules')
/** Checks the parts of one machine against the active rules; no warning means compatible. */
export const checkCompatibility = (
  items: CompatItem[],
): Promise<PsiResult<{ compatible: boolean; warnings: { level: string; message: string }[] }>> =>
  IndustryCallHelper<{ compatible: boolean; warnings: { level: string; message: string }[] }>('CheckCompatibility', {
    items,
  })
/** Records a price of a product (the row is stamped now). */
export const recordPrice = (record: {
  product_id: number
  price_type: string
  price: number
  source: string
}): Promise<PsiResult<unknown>> => IndustryCallHelper('RecordPrice', record)
