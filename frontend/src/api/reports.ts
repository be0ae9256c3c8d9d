// The report centre: monthly and party overviews, daily reports, grouped
// statistics and stock reports of the open book. Dates are YYYY-MM-DD texts,
// ranges include both ends; orders of every approval state count.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** Purchases and sales of one month. */
export interface PsiMonthlySummary {
  /** YYYY-MM. */
  month: string
  purchase_amt: number
  purchase_qty: number
  purchase_count: number
  sales_amt: number
  sales_qty: number
  sales_count: number
  /** sales_amt − purchase_amt. */
  profit: number
}

/** Purchase and sales lines of one product, quantities as entered. */
export interface PsiProductSummary {
  product_id: number
  product_code: string
  product_name: string
  unit: string
  purchase_qty: number
  purchase_amt: number
  sales_qty: number
  sales_amt: number
  profit: number
}

/** The orders of one customer or supplier. */
export interface PsiPartySummary {
  party_id: number
  party_name: string
  order_count: number
  total_amount: number
  total_qty: number
}

export interface PsiSalesDailyRow {
  date: string
  order_count: number
  sales_amt: number
  /** Returned amounts, as a positive number. */
  return_amt: number
  net_amt: number
  profit: number
  received_amt: number
  debt_amt: number
}

export interface PsiPurchaseDailyRow {
  date: string
  order_count: number
  purchase_amt: number
  return_amt: number
  net_amt: number
  paid_amt: number
  debt_amt: number
}

export interface PsiBizDailySummary {
  date: string
  sales_count: number
  sales_amt: number
  sales_return_amt: number
  sales_net_amt: number
  profit: number
  purchase_count: number
  purchase_net_amt: number
  received_amt: number
  paid_amt: number
  new_members: number
  recharge_amt: number
}

export interface PsiPayMethodStatRow {
  /** The pay method's code ("(未指定)" for none) or the day. */
  key: string
  name: string
  received_cnt: number
  received_amt: number
  paid_cnt: number
  paid_amt: number
  net_amt: number
}

export interface PsiVipStatsSummary {
  date_from: string
  date_to: string
  new_members: number
  recharge_amt: number
  balance_consume: number
  points_earned: number
  points_used: number
  active_members: number
  member_sales_amt: number
  total_sales_amt: number
  /** Percent of the sales made by members. */
  member_share: number
}

export interface PsiPurchaseStatRow {
  key: string
  name: string
  order_count: number
  /** In base units. */
  qty: number
  amount: number
  avg_price: number
  paid_amt: number
  debt_amt: number
}

export interface PsiSalesStatRow {
  key: string
  name: string
  order_count: number
  qty: number
  amount: number
  profit: number
  /** Percent. */
  profit_rate: number
  received_amt: number
  debt_amt: number
}

export interface PsiNegProfitOrder {
  order_id: number
  order_no: string
  order_date: string
  customer_name: string
  amount: number
  profit: number
}

export interface PsiUnsoldProduct {
  product_id: number
  product_code: string
  product_name: string
  category_name: string
  stock_qty: number
  cost_amount: number
  /** Empty when the product never sold. */
  last_sale_date: string
}

export interface PsiTurnoverRow {
  key: string
  name: string
  outbound_qty: number
  outbound_cost: number
  begin_qty: number
  end_qty: number
  avg_stock_cost: number
  turnover: number
}

export interface PsiStockCostRow {
  key: string
  name: string
  qty: number
  cost_amount: number
}

/** Purchase groupings; any other value groups by period. */
export type PurchaseStatsGroupBy = 'product' | 'category' | 'warehouse' | 'supplier' | ''
/** Sales groupings; any other value groups by period. */
export type SalesStatsGroupBy = 'product' | 'category' | 'warehouse' | 'customer' | 'salesman' | ''
/** The period of a grouping by time; anything else is per day. */
export type StatsPeriod = 'day' | 'week' | 'month'
/** "pos" keeps the point-of-sale orders, "manual" the others, "" all. */
export type SalesSource = 'pos' | 'manual' | ''

/** Per month of the year, oldest first; an empty year gives every year. */
export const reportMonthly = (year: string): Promise<PsiResult<PsiMonthlySummary[]>> =>
  call<PsiResult<PsiMonthlySummary[]>>('PsiReportMonthly', year)

/** Per product, the highest sales first; the range applies only with both dates. */
export const reportByProduct = (dateFrom: string, dateTo: string): Promise<PsiResult<PsiProductSummary[]>> =>
  call<PsiResult<PsiProductSummary[]>>('PsiReportByProduct', dateFrom, dateTo)

export const reportByCustomer = (dateFrom: string, dateTo: string): Promise<PsiResult<PsiPartySummary[]>> =>
  call<PsiResult<PsiPartySummary[]>>('PsiReportByCustomer', dateFrom, dateTo)

export const reportBySupplier = (dateFrom: string, dateTo: string): Promise<PsiResult<PsiPartySummary[]>> =>
  call<PsiResult<PsiPartySummary[]>>('PsiReportBySupplier', dateFrom, dateTo)

/** Sales per day, newest first; ids of 0 leave their filter out. */
export const reportSalesDaily = (
  dateFrom: string,
  dateTo: string,
  warehouseId: number,
  salesmanId: number,
): Promise<PsiResult<PsiSalesDailyRow[]>> =>
  call<PsiResult<PsiSalesDailyRow[]>>('PsiReportSalesDaily', dateFrom, dateTo, warehouseId, salesmanId)

/** Purchases per day, newest first; ids of 0 leave their filter out. */
export const reportPurchaseDaily = (
  dateFrom: string,
  dateTo: string,
  warehouseId: number,
  supplierId: number,
): Promise<PsiResult<PsiPurchaseDailyRow[]>> =>
  call<PsiResult<PsiPurchaseDailyRow[]>>('PsiReportPurchaseDaily', dateFrom, dateTo, warehouseId, supplierId)

export const reportBizDaily = (day: string): Promise<PsiResult<PsiBizDailySummary>> =>
  call<PsiResult<PsiBizDailySummary>>('PsiReportBizDaily', day)

/** Money per pay method, or per day for the grouping "daily"; key ascending. */
export const reportPayMethodStats = (
  dateFrom: string,
  dateTo: string,
  grouping: 'daily' | 'method',
): Promise<PsiResult<PsiPayMethodStatRow[]>> =>
  call<PsiResult<PsiPayMethodStatRow[]>>('PsiReportPayMethodStats', dateFrom, dateTo, grouping)

export const reportVipStats = (dateFrom: string, dateTo: string): Promise<PsiResult<PsiVipStatsSummary>> =>
  call<PsiResult<PsiVipStatsSummary>>('PsiReportVipStats', dateFrom, dateTo)

export const reportPurchaseStats = (
  dateFrom: string,
  dateTo: string,
  groupBy: PurchaseStatsGroupBy,
  period: StatsPeriod,
): Promise<PsiResult<PsiPurchaseStatRow[]>> =>
  call<PsiResult<PsiPurchaseStatRow[]>>('PsiReportPurchaseStats', dateFrom, dateTo, groupBy, period)

export const reportSalesStats = (
  dateFrom: string,
  dateTo: string,
  groupBy: SalesStatsGroupBy,
  period: StatsPeriod,
  source: SalesSource,
): Promise<PsiResult<PsiSalesStatRow[]>> =>
  call<PsiResult<PsiSalesStatRow[]>>('PsiReportSalesStats', dateFrom, dateTo, groupBy, period, source)

/** Sales orders of the range sold below today's cost, the worst first. */
export const reportNegProfitOrders = (dateFrom: string, dateTo: string): Promise<PsiResult<PsiNegProfitOrder[]>> =>
  call<PsiResult<PsiNegProfitOrder[]>>('PsiReportNegProfitOrders', dateFrom, dateTo)

/** Products with stock and no sale for `days` days (90 below 1). */
export const reportUnsoldProducts = (days: number): Promise<PsiResult<PsiUnsoldProduct[]>> =>
  call<PsiResult<PsiUnsoldProduct[]>>('PsiReportUnsoldProducts', days)

export const reportStockTurnover = (
  dateFrom: string,
  dateTo: string,
  groupBy: 'product' | 'category',
): Promise<PsiResult<PsiTurnoverRow[]>> =>
  call<PsiResult<PsiTurnoverRow[]>>('PsiReportStockTurnover', dateFrom, dateTo, groupBy)

export const reportStockCost = (groupBy: 'warehouse' | 'category'): Promise<PsiResult<PsiStockCostRow[]>> =>
  call<PsiResult<PsiStockCostRow[]>>('PsiReportStockCost', groupBy)
