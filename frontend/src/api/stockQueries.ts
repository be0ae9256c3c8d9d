// Read-only views of stock and the home-page figures of the open book.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** One row of the stock journal. */
export interface PsiStockLogItem {
  id: number
  /** The kind of movement as stored: "purchase", "sales", "adjust", "transfer" or a module's own kind. */
  biz_type: string
  /** "采购入库", "销售出库", "库存盘点", "仓库调拨", or the kind itself. */
  biz_type_label: string
  biz_id: number
  /** The document's number for the four core kinds; empty otherwise or when it is gone. */
  order_no: string
  product_id: number
  product_code: string
  product_name: string
  unit: string
  warehouse_id: number
  warehouse_name: string
  /** 1 into stock, -1 out of stock. */
  direction: number
  quantity: number
  price: number
  amount: number
  created_at: string
}

/** One product below its minimum stock. */
export interface PsiLowStockItem {
  product_id: number
  product_code: string
  product_name: string
  unit: string
  current_qty: number
  min_stock: number
  gap: number
}

/** One stock row of a product in a warehouse. */
export interface PsiStockItem {
  product_id: number
  product_code: string
  product_name: string
  spec: string
  unit: string
  warehouse_id: number
  warehouse_name: string
  quantity: number
  cost_price: number
  stock_value: number
}

/** The eight home-page figures. */
export interface PsiDashboardData {
  product_count: number
  customer_count: number
  supplier_count: number
  stock_value: number
  today_purchase: number
  today_sales: number
  month_purchase: number
  month_sales: number
}

export interface PsiDashboardRecentOrder {
  id: number
  order_no: string
  biz_type: 'purchase' | 'sales'
  party_name: string
  order_date: string
  total_amount: number
}

export interface PsiDashboardTrendPoint {
  /** YYYY-MM-DD, local. */
  date: string
  purchase: number
  sales: number
}

/** The most recent orders, the seven-day trend (oldest first) and the low-stock list. */
export interface PsiDashboardExt {
  recent_orders: PsiDashboardRecentOrder[]
  trend: PsiDashboardTrendPoint[]
  low_stock: PsiLowStockItem[]
}

/**
 * The newest stock movements, at most 500. A product id of 0, an empty kind
 * and empty dates leave that filter out; the dates (YYYY-MM-DD) are inclusive.
 */
export const listStockLog = (
  productId: number,
  bizType: string,
  startDate: string,
  endDate: string,
): Promise<PsiResult<PsiStockLogItem[]>> =>
  call<PsiResult<PsiStockLogItem[]>>('PsiListStockLog', productId, bizType, startDate, endDate)

/** The products below their minimum stock, the largest shortfall first. */
export const listLowStock = (): Promise<PsiResult<PsiLowStockItem[]>> =>
  call<PsiResult<PsiLowStockItem[]>>('PsiListLowStock')

/** Every non-zero stock row whose product name or code contains the keyword. */
export const listStock = (keyword: string): Promise<PsiResult<PsiStockItem[]>> =>
  call<PsiResult<PsiStockItem[]>>('PsiListStock', keyword)

export const getDashboard = (): Promise<PsiResult<PsiDashboardData>> =>
  call<PsiResult<PsiDashboardData>>('PsiDashboard')

export const getDashboardExtra = (): Promise<PsiResult<PsiDashboardExt>> =>
  call<PsiResult<PsiDashboardExt>>('PsiDashboardExtra')
