// Which page a menu key opens. Screens plug in here: a core page under its
// menu key in `corePages`, a module page under its module key in
// `modulePages`. A key listed in a menu without a page shows the
// "页面开发中" placeholder until its page lands.
import { defineAsyncComponent, markRaw, type Component } from 'vue'
import { DASHBOARD_KEY } from './tabs'

export type PageLoader = () => Promise<Component | { default: Component }>

/** Pages of the core menu keys and of the window itself. */
export const corePages: Record<string, PageLoader> = {
  [DASHBOARD_KEY]: () => import('../views/dashboard/DashboardPage.vue'),
  settings: () => import('../views/settings/SettingsPage.vue'),
  purchase: () => import('../views/orders/PurchasePage.vue'),
  sales: () => import('../views/orders/SalesPage.vue'),
  report: () => import('../views/report/ReportCentrePage.vue'),
  stock: () => import('../views/stockQuery/StockQueryPage.vue'),
  product: () => import('../views/master/ProductPage.vue'),
  warehouse: () => import('../views/master/WarehousePage.vue'),
  paymethod: () => import('../views/master/PayMethodPage.vue'),
  adjust: () => import('../views/stock/StocktakePage.vue'),
  transfer: () => import('../views/stock/TransferPage.vue'),
  stocklog: () => import('../views/stock/StockLogPage.vue'),
  account: () => import('../views/stock/AccountPage.vue'),
  fundflow: () => import('../views/stock/FundFlowPage.vue'),
  partner: () => import('../views/partner/PartnerPage.vue'),
  feedback: () => import('../views/feedback/FeedbackPage.vue'),
  vip: () => import('../views/member/VipPage.vue'),
}

/** Pages of module menu keys, and of module pages other pages open by key. */
export const modulePages: Record<string, PageLoader> = {
  batch_stock: () => import('../views/batch/BatchStockPage.vue'),
  batch_alert: () => import('../views/batch/BatchAlertPage.vue'),
  batch_setting: () => import('../views/batch/BatchSettingPage.vue'),
  comm_rule: () => import('../views/commission/CommissionRulePage.vue'),
  comm_record: () => import('../views/commission/CommissionRecordPage.vue'),
  comm_settle: () => import('../views/commission/CommissionSettlePage.vue'),
  bom_template: () => import('../views/digital/BomTemplatePage.vue'),
  assembly: () => import('../views/digital/AssemblyPage.vue'),
  disassembly: () => import('../views/digital/DisassemblyPage.vue'),
  sn_tracking: () => import('../views/digital/SNTrackingPage.vue'),
  warranty_reminder: () => import('../views/digital/WarrantyReminderPage.vue'),
  price_trend: () => import('../views/digital/PriceTrendPage.vue'),
  prescription: () => import('../views/eyewear/PrescriptionPage.vue'),
  dispense: () => import('../views/eyewear/DispensePage.vue'),
  review_reminder: () => import('../views/eyewear/ReviewReminderPage.vue'),
  peer_transfer: () => import('../views/digital/PeerTransferPage.vue'),
  peer_statement: () => import('../views/digital/PeerStatementPage.vue'),
  repair: () => import('../views/digital/RepairPage.vue'),
  exchange: () => import('../views/digital/ExchangePage.vue'),
  trade_in: () => import('../views/digital/TradeInPage.vue'),
  digital_report: () => import('../views/digital/DigitalReportPage.vue'),
  gsp_cert: () => import('../views/eyewear/GspCertPage.vue'),
  gsp_receiving: () => import('../views/eyewear/GspReceivingPage.vue'),
  gsp_maintenance: () => import('../views/eyewear/GspMaintenancePage.vue'),
  gsp_temp_humidity: () => import('../views/eyewear/GspTempHumidityPage.vue'),
  gsp_adverse: () => import('../views/eyewear/GspAdverseEventPage.vue'),
  gsp_trace: () => import('../views/eyewear/GspTracePage.vue'),
  udi_query: () => import('../views/eyewear/UDIQueryPage.vue'),
  eyewear_report: () => import('../views/eyewear/EyewearReportPage.vue'),
  wh_tree: () => import('../views/warehousing/WarehouseTreePage.vue'),
  lens_matrix: () => import('../views/eyewear/LensMatrixPage.vue'),
  batch_purchase: () => import('../views/eyewear/BatchPurchasePage.vue'),
  contact_lens_stock: () => import('../views/eyewear/ContactLensPage.vue'),
  stock_alert: () => import('../views/eyewear/StockAlertPage.vue'),
  wh_pick: () => import('../views/warehousing/PickPage.vue'),
  wh_putaway_task: () => import('../views/warehousing/PutawayTaskPage.vue'),
  outsource: () => import('../views/eyewear/OutsourcePage.vue'),
  eyewear_package: () => import('../views/eyewear/PackagePage.vue'),
  processing_order: () => import('../views/eyewear/ProcessingOrderPage.vue'),
  processing_kanban: () => import('../views/eyewear/ProcessingKanbanPage.vue'),
  wh_location_stock: () => import('../views/warehousing/LocationStockPage.vue'),
  wh_batch: () => import('../views/warehousing/BatchExpiryPage.vue'),
  wh_lease: () => import('../views/warehousing/LeasePage.vue'),
  wh_lease_bill: () => import('../views/warehousing/LeaseBillPage.vue'),
  wh_temp: () => import('../views/warehousing/TempMonitorPage.vue'),
  wh_alert: () => import('../views/warehousing/AlertCenterPage.vue'),
  wh_report: () => import('../views/warehousing/ReportPage.vue'),
  wh_move: () => import('../views/warehousing/MovePage.vue'),
  wh_putaway: () => import('../views/warehousing/PutawayPage.vue'),
  wh_layout: () => import('../views/warehousing/WarehouseLayoutView.vue'),
}

/** Labels of the pages that have no menu entry. */
export const pageLabels: Record<string, string> = {
  settings: '设置',
  feedback: '意见反馈',
  wh_layout: '平面视图',
}

export const POS_KEY = 'pos'
export const PARTNER_KEY = 'partner'

const loaded = new Map<string, Component>()

function pageLoader(key: string): PageLoader | undefined {
  if (Object.hasOwn(corePages, key)) return corePages[key]
  if (Object.hasOwn(modulePages, key)) return modulePages[key]
  return undefined
}

/** The page component of a key, or null when its page is not built (yet). */
export function pageComponent(key: string): Component | null {
  const cached = loaded.get(key)
  if (cached) return cached
  const loader = pageLoader(key)
  if (!loader) return null
  const component = markRaw(defineAsyncComponent(loader as () => Promise<Component>))
  loaded.set(key, component)
  return component
}

/** What opening a key does. */
export type PageAction =
  { kind: 'pos' } | { kind: 'partner' } | { kind: 'tab'; key: string; label: string } | { kind: 'dashboard' }

/**
 * `labelOf` gives the label of a key some menu lists (whether or not the
 * member may see it). Keys nobody knows show the dashboard.
 */
export function pageAction(key: string, labelOf: (key: string) => string | undefined): PageAction {
  if (key === POS_KEY) return { kind: 'pos' }
  if (key === PARTNER_KEY) return { kind: 'partner' }
  if (key === DASHBOARD_KEY) return { kind: 'dashboard' }
  const label = labelOf(key) ?? (Object.hasOwn(pageLabels, key) ? pageLabels[key] : undefined)
  if (label !== undefined) return { kind: 'tab', key, label }
  if (pageLoader(key)) return { kind: 'tab', key, label: key }
  return { kind: 'dashboard' }
}
