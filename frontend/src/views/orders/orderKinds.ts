// What differs between the purchase and the sales order pages: words,
// operations and the party fields of their records.
import {
  approvePurchaseOrder,
  approveSalesOrder,
  deletePurchaseOrder,
  deleteSalesOrder,
  getPurchaseOrder,
  getSalesOrder,
  listPurchaseOrders,
  listSalesOrders,
  savePurchaseOrder,
  saveSalesOrder,
  unapprovePurchaseOrder,
  unapproveSalesOrder,
  type OrderKind,
  type PurchaseOrder,
  type SalesOrder,
} from '../../api/orders'
import type { PsiResult } from '../../api/psi'
import { listCustomers, listSuppliers, type Partner, type Product } from '../../api/masterData'
import { purchasePrintDoc, salesPrintDoc, type PrintDocData } from '../../components/orders/printDoc'

export type AnyOrder = PurchaseOrder | SalesOrder

export interface OrderKindInfo {
  kind: OrderKind
  title: string
  partyLabel: string
  searchPlaceholder: string
  emptyText: string
  newLabel: string
  detailTitle: string
  editorNew: string
  editorEdit: string
  partyPlaceholder: string
  unapproveConfirm: string
  deleteConfirm: string
  paymentChips: [string, string, string]
  exportFile: string
  list: (keyword: string) => Promise<PsiResult<AnyOrder[]>>
  get: (id: number) => Promise<PsiResult<AnyOrder>>
  save: (order: AnyOrder) => Promise<PsiResult<AnyOrder>>
  approve: (id: number) => Promise<PsiResult<unknown>>
  unapprove: (id: number) => Promise<PsiResult<unknown>>
  remove: (id: number) => Promise<PsiResult<unknown>>
  parties: (keyword: string) => Promise<PsiResult<Partner[]>>
  priceOf: (product: { purchase_price: number; sale_price: number }) => number
  partyId: (order: AnyOrder) => number
  partyName: (order: AnyOrder) => string
  printDoc: (order: AnyOrder) => PrintDocData
}

export const purchaseKind: OrderKindInfo = {
  kind: 'purchase',
  title: '采购入库',
  partyLabel: '供应商',
  searchPlaceholder: '搜索单号/供应商...',
  emptyText: '暂无采购记录',
  newLabel: '新建采购单',
  detailTitle: '采购单详情',
  editorNew: '新建采购入库单',
  editorEdit: '编辑采购入库单',
  partyPlaceholder: '选择或输入新供应商',
  unapproveConfirm: '反审核将回滚本单已入库的库存，确定继续？',
  deleteConfirm: '确定删除此采购单？库存将同步回退。',
  paymentChips: ['未付', '部分付', '已付'],
  exportFile: '采购单列表.csv',
  list: listPurchaseOrders,
  get: getPurchaseOrder,
  save: (order) => savePurchaseOrder(order as PurchaseOrder),
  approve: approvePurchaseOrder,
  unapprove: unapprovePurchaseOrder,
  remove: deletePurchaseOrder,
  parties: listSuppliers,
  priceOf: (product) => product.purchase_price,
  partyId: (order) => (order as PurchaseOrder).supplier_id,
  partyName: (order) => (order as PurchaseOrder).supplier_name,
  printDoc: (order) => purchasePrintDoc(order as PurchaseOrder),
}

export const salesKind: OrderKindInfo = {
  kind: 'sales',
  title: '销售出库',
  partyLabel: '客户',
  searchPlaceholder: '搜索单号/客户...',
  emptyText: '暂无销售记录',
  newLabel: '新建销售单',
  detailTitle: '销售单详情',
  editorNew: '新建销售出库单',
  editorEdit: '编辑销售出库单',
  partyPlaceholder: '选择或输入新客户',
  unapproveConfirm: '反审核将回滚本单已出库的库存，确定继续？',
  deleteConfirm: '确定删除此销售单？库存将同步回退。',
  paymentChips: ['未收', '部分收', '已收'],
  exportFile: '销售单列表.csv',
  list: listSalesOrders,
  get: getSalesOrder,
  save: (order) => saveSalesOrder(order as SalesOrder),
  approve: approveSalesOrder,
  unapprove: unapproveSalesOrder,
  remove: deleteSalesOrder,
  parties: listCustomers,
  priceOf: (product) => product.sale_price,
  partyId: (order) => (order as SalesOrder).customer_id,
  partyName: (order) => (order as SalesOrder).customer_name,
  printDoc: (order) => salesPrintDoc(order as SalesOrder),
}

/** The unit choices of a product: the base unit first, then its extra units. */
export function unitChoices(product: Product, kind: OrderKind) {
  const price = (p: { purchase_price: number; sale_price: number }) =>
    kind === 'purchase' ? p.purchase_price : p.sale_price
  return [
    { unit: product.unit, factor: 1, price: price(product) },
    ...(product.units ?? []).map((u) => ({ unit: u.unit, factor: u.factor > 0 ? u.factor : 1, price: price(u) })),
  ]
}

/** Rows whose order date lies within the bounds (text comparison, both included, empty = open). */
export function withinDates<T extends { order_date: string }>(rows: T[], start: string, end: string): T[] {
  return rows.filter((r) => (!start || r.order_date >= start) && (!end || r.order_date <= end))
}
