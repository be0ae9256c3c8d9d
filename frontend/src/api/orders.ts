// Purchase and sales orders: saved unapproved, editable until approved;
// approval moves the stock, unapproval and deletion move it back.
import { call } from './bridge'
import type { PsiResult } from './psi'
import type { OrderAllocation } from './stockDocuments'

export type OrderKind = 'purchase' | 'sales'

/** One line of a purchase or sales order. */
export interface OrderItem {
  id: number
  order_id: number
  /** 0: the save finds or creates the product by name. */
  product_id: number
  sku_id: number
  product_name: string
  product_code: string
  unit: string
  /** Base units in one line unit. */
  unit_factor: number
  /** Below 0 on a sales order: a return line. */
  quantity: number
  price: number
  amount: number
  remark: string
}

/** A salesman sharing a sales order's commission. */
export interface OrderSalesman {
  member_id: number
  member_name: string
  share_percent: number
}

interface OrderHeader {
  /** 0 for a new order. */
  id: number
  order_no: string
  warehouse_id: number
  warehouse_name: string
  /** YYYY-MM-DD. */
  order_date: string
  total_amount: number
  total_qty: number
  paid_amount: number
  /** 0 unpaid, 1 partly paid, 2 paid. */
  payment_status: number
  /** 0 not approved, 1 approved. */
  audit_status: number
  status: number
  remark: string
  operator_id: number
  operator_name: string
  created_at: string
  /** Null on the headers of a list. */
  items: OrderItem[] | null
  batches: OrderAllocation[] | null
}

export interface PurchaseOrder extends OrderHeader {
  /** 0: the save finds or creates the supplier by name. */
  supplier_id: number
  supplier_name: string
}

export interface SalesOrder extends OrderHeader {
  /** 0: the save finds or creates the customer by name. */
  customer_id: number
  customer_name: string
  vip_member_id: number
  vip_member_name: string
  salesmen: OrderSalesman[] | null
}

/** At most the 200 newest purchase orders whose number or supplier contains the keyword. */
export const listPurchaseOrders = (keyword: string): Promise<PsiResult<PurchaseOrder[]>> =>
  call<PsiResult<PurchaseOrder[]>>('PsiListPurchaseOrders', keyword)
export const getPurchaseOrder = (id: number): Promise<PsiResult<PurchaseOrder>> =>
  call<PsiResult<PurchaseOrder>>('PsiGetPurchaseOrder', id)
export const savePurchaseOrder = (order: PurchaseOrder): Promise<PsiResult<PurchaseOrder>> =>
  call<PsiResult<PurchaseOrder>>('PsiSavePurchaseOrder', order)
export const approvePurchaseOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiApprovePurchaseOrder', id)
export const unapprovePurchaseOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiUnapprovePurchaseOrder', id)
export const deletePurchaseOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiDeletePurchaseOrder', id)

/** At most the 200 newest sales orders whose number or customer contains the keyword. */
export const listSalesOrders = (keyword: string): Promise<PsiResult<SalesOrder[]>> =>
  call<PsiResult<SalesOrder[]>>('PsiListSalesOrders', keyword)
export const getSalesOrder = (id: number): Promise<PsiResult<SalesOrder>> =>
  call<PsiResult<SalesOrder>>('PsiGetSalesOrder', id)
export const saveSalesOrder = (order: SalesOrder): Promise<PsiResult<SalesOrder>> =>
  call<PsiResult<SalesOrder>>('PsiSaveSalesOrder', order)
export const approveSalesOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiApproveSalesOrder', id)
export const unapproveSalesOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiUnapproveSalesOrder', id)
export const deleteSalesOrder = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiDeleteSalesOrder', id)
