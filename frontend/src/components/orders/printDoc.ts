// What the receipt and delivery-note layouts print, and how the shop's
// printing choices are kept.
import type { PurchaseOrder, SalesOrder } from '../../api/orders'

export type PrintMode = '58' | '80' | 'a4' | 'form'

export interface ReceiptSettings {
  paperWidth: number
  printMode: PrintMode
  shopName: string
  shopPhone: string
  shopAddress: string
  footerText: string
  showQR: boolean
  showUnitPrice: boolean
  showCustomer: boolean
  showWarehouse: boolean
  showCashier: boolean
  showPayment: boolean
  showRemark: boolean
}

export const defaultReceiptSettings = (): ReceiptSettings => ({
  paperWidth: 80,
  printMode: '80',
  shopName: '',
  shopPhone: '',
  shopAddress: '',
  footerText: '谢谢惠顾，欢迎再来',
  showQR: true,
  showUnitPrice: true,
  showCustomer: true,
  showWarehouse: true,
  showCashier: true,
  showPayment: true,
  showRemark: true,
})

const settingsKey = (bookKey: string) => 'psi_receipt_settings_' + (bookKey || 'default')

/** The stored settings merged over the defaults. */
export function loadReceiptSettings(bookKey = 'default'): ReceiptSettings {
  const settings = defaultReceiptSettings()
  try {
    const stored: unknown = JSON.parse(window.localStorage.getItem(settingsKey(bookKey)) ?? 'null')
    if (stored && typeof stored === 'object') Object.assign(settings, stored)
  } catch {
    // unreadable settings: the defaults
  }
  return settings
}

export function saveReceiptSettings(settings: ReceiptSettings, bookKey = 'default'): void {
  try {
    window.localStorage.setItem(settingsKey(bookKey), JSON.stringify(settings))
  } catch {
    // storage unavailable: the choice lasts for this dialog only
  }
}

export interface PrintItem {
  name: string
  qty: number
  unit: string
  price: number
  amount: number
  spec?: string
}

export interface PrintDocData {
  orderNo: string
  orderDate: string
  items: PrintItem[]
  totalAmount: number
  finalAmount: number
  discountAmount?: number
  received?: number
  isCash?: boolean
  change?: number
  customerName: string
  partyLabel: string
  warehouseName: string
  cashierName: string
  remark: string
  paymentLabel: string
  docType: string
  sourceKind?: string
  sourceId?: number
  shareURL?: string
}

const printItems = (order: PurchaseOrder | SalesOrder): PrintItem[] =>
  (order.items ?? []).map((item) => ({
    name: item.product_name,
    qty: item.quantity,
    unit: item.unit,
    price: item.price,
    amount: item.amount,
  }))

const base = (order: PurchaseOrder | SalesOrder) => ({
  orderNo: order.order_no,
  orderDate: order.order_date,
  items: printItems(order),
  totalAmount: order.total_amount,
  finalAmount: order.total_amount,
  warehouseName: order.warehouse_name,
  cashierName: order.operator_name,
  remark: order.remark,
})

export function purchasePrintDoc(order: PurchaseOrder): PrintDocData {
  const labels = ['未付款', '部分付款', '已付款']
  return {
    ...base(order),
    customerName: order.supplier_name,
    partyLabel: '供应商',
    docType: '采购入库单',
    paymentLabel: labels[order.payment_status] ?? '未付款',
  }
}

export function salesPrintDoc(order: SalesOrder): PrintDocData {
  const labels = ['未收款', '部分收款', '已收款']
  return {
    ...base(order),
    customerName: order.customer_name,
    partyLabel: '客户',
    docType: '销售出库单',
    paymentLabel: labels[order.payment_status] ?? '未收款',
    sourceKind: 'sales',
    sourceId: order.id,
  }
}

/** "小票_" + the order number with unsafe characters replaced + ".png". */
export function receiptFileName(orderNo: string): string {
  return '小票_' + orderNo.replace(/[^A-Za-z0-9_\-\u4e00-\u9fff]/gu, '_') + '.png'
}

/** Year, month and day of a date written with "-", "/" or 年 月. */
export function dateParts(date: string): { year: string; month: string; day: string } {
  const match = /^(\d{4})\s*[-/年]\s*(\d{1,2})\s*[-/月]\s*(\d{1,2})/.exec(date.trim())
  if (!match) return { year: '', month: '', day: '' }
  return { year: match[1], month: match[2], day: match[3] }
}
