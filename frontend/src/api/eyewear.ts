// The eyewear module's actions, one typed call per action, grouped by area.
// Every call goes through the module-action entry with a bare action name.
import { call } from './bridge'
import { IndustryCallHelper } from './industry'
import { listProductSkus as listSkusOfProduct } from './warehousing'
import type { PsiResult } from './psi'

// ---------------------------------------------------------------- compliance records

/** A supplier qualification certificate with its last audit. */
export interface SupplierCert {
  id: number
  supplier_id: number
  cert_type: string
  cert_no: string
  issue_date: string
  expiry_date: string
  issuer: string
  audit_status: string
  auditor: string
  /** Set by the save when an audit is recorded (list only). */
  audit_date?: string
  /** Remark of the audit (save only). */
  audit_remark?: string
}

/** A product's medical-device registration certificate. */
export interface ProductReg {
  id: number
  product_id: number
  device_class: string
  reg_no: string
  reg_name: string
  reg_expiry: string
  manufacturer: string
  manufacturer_addr?: string
  udi_di: string
  udi_pi?: string
  status?: string
}

/** The six check items of an acceptance check: 1 passed, anything else failed. */
export interface ReceivingFlags {
  appearance_ok: number
  label_ok: number
  cert_ok: number
  quantity_ok: number
  reg_no_ok: number
  batch_ok: number
}

/** An acceptance check of a purchase order's goods. */
export interface ReceivingCheck extends ReceivingFlags {
  id?: number
  purchase_order_id: number
  check_date: string
  checker: string
  /** "pass" or "fail", worked out by the save (list only). */
  check_result?: string
  fail_reason: string
  handle_action: string
  remark: string
}

/** The five check items of a maintenance record: 1 in order. */
export interface MaintenanceFlags {
  temp_ok: number
  humidity_ok: number
  pest_ok: number
  clean_ok: number
  product_ok: number
}

/** A storage maintenance record of a warehouse. */
export interface MaintenanceRecord extends MaintenanceFlags {
  id?: number
  warehouse_id: number
  maintenance_date: string
  operator: string
  issues_found: string
  actions_taken: string
  remark: string
}

/** A temperature and humidity reading in a warehouse. */
export interface TempHumidityReading {
  id?: number
  warehouse_id: number
  record_date: string
  /** HH:MM, local time. */
  record_time: string
  temperature: number
  humidity: number
  /** 1 when both readings are in range, worked out by the save (list only). */
  is_normal?: number
  action_taken: string
  recorder: string
}

/** An adverse-event report. */
export interface AdverseEvent {
  id: number
  /** Given when the report is created (list only). */
  report_no?: string
  product_id: number
  product_name: string
  reg_no: string
  batch_no: string
  customer_id: number
  customer_name: string
  event_date: string
  event_desc: string
  injury_level: string
  initial_action: string
  report_date: string
  report_to: string
  follow_up: string
  status: string
  created_at?: string
}

export const listSupplierCerts = (filter: { supplier_id?: number } = {}): Promise<PsiResult<SupplierCert[]>> =>
  IndustryCallHelper<SupplierCert[]>('ListSupplierCerts', filter)
export const saveSupplierCert = (cert: SupplierCert): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveSupplierCert', cert)

export const listProductRegs = (filter: { product_id?: number } = {}): Promise<PsiResult<ProductReg[]>> =>
  IndustryCallHelper<ProductReg[]>('ListProductRegs', filter)
export const saveProductReg = (reg: ProductReg): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveProductReg', reg)

export const listReceivingChecks = (
  filter: { purchase_order_id?: number } = {},
): Promise<PsiResult<ReceivingCheck[]>> => IndustryCallHelper<ReceivingCheck[]>('ListReceivingChecks', filter)
export const saveReceivingCheck = (check: ReceivingCheck): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveReceivingCheck', check)

export const listMaintenanceRecords = (
  filter: { warehouse_id?: number } = {},
): Promise<PsiResult<MaintenanceRecord[]>> => IndustryCallHelper<MaintenanceRecord[]>('ListMaintenanceRecords', filter)
export const saveMaintenance = (record: MaintenanceRecord): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveMaintenance', record)

export const listTempHumidity = (
  filter: { warehouse_id?: number; start_date?: string; end_date?: string } = {},
): Promise<PsiResult<TempHumidityReading[]>> => IndustryCallHelper<TempHumidityReading[]>('ListTempHumidity', filter)
export const saveTempHumidity = (reading: TempHumidityReading): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveTempHumidity', reading)

export const listAdverseEvents = (): Promise<PsiResult<AdverseEvent[]>> =>
  IndustryCallHelper<AdverseEvent[]>('ListAdverseEvents')
export const saveAdverseEvent = (report: AdverseEvent): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveAdverseEvent', report)

// ---------------------------------------------------------------- traceability

/** A line of a purchase order in a forward trace. */
export interface TraceItem {
  product_id: number
  product_name: string
  quantity: number
  price: number
}

export interface TracePurchase {
  id: number
  order_no: string
  order_date: string
  supplier_id: number
  supplier_name: string
  /** Only in a forward trace. */
  items?: TraceItem[]
}

export interface TraceSale {
  id: number
  order_no: string
  order_date: string
  customer_id: number
  member_id: number
  customer_name: string
  /** "customer", "member" or empty. */
  customer_kind: string
}

export interface TraceProcessingOrder {
  id: number
  order_no: string
  order_date: string
  customer_id: number
  status: string
}

export interface TraceResult {
  purchases: TracePurchase[]
  sales: TraceSale[]
  processing_orders: TraceProcessingOrder[]
}

export interface TraceForwardParams {
  supplier_id?: number
  product_id?: number
}

export interface TraceBackwardParams {
  customer_id?: number
  member_id?: number
  sales_id?: number
  processing_order_id?: number
}

export const traceForward = (params: TraceForwardParams): Promise<PsiResult<TraceResult>> =>
  IndustryCallHelper<TraceResult>('TraceForward', params)
export const traceBackward = (params: TraceBackwardParams): Promise<PsiResult<TraceResult>> =>
  IndustryCallHelper<TraceResult>('TraceBackward', params)

// ---------------------------------------------------------------- report and analysis

export interface DateRange {
  date_from: string
  date_to: string
}

/** One lens SKU of the stock list. */
export interface SkuStock {
  product_name: string
  sph: string
  cyl: string
  quantity: number
}

export interface DayCount {
  day: string
  count: number
}

export interface EyewearReport {
  rx_count: number
  order_status_counts: Record<string, number>
  order_count: number
  order_total: number
  active_cards: number
  card_balance: number
  card_total_recharged: number
  top_stock_skus: SkuStock[]
  rx_trend: DayCount[]
  process_mode_counts: Record<string, number>
}

export interface CategorySales {
  category: string
  amount: number
  cost: number
  profit: number
  qty: number
}

export interface OptometristResult {
  optometrist: string
  rx_count: number
  deal_count: number
  deal_amount: number
}

export interface EyewearAnalysis {
  rx_count: number
  converted_rx: number
  deal_orders: number
  deal_amount: number
  categories: CategorySales[]
  optometrists: OptometristResult[]
  due_reviews: number
  visited_reviews: number
  planned_visits: number
  completed_visits: number
}

export const getEyewearReport = (range: DateRange): Promise<PsiResult<EyewearReport>> =>
  IndustryCallHelper<EyewearReport>('GetEyewearReport', range)
export const getEyewearAnalysis = (range: DateRange): Promise<PsiResult<EyewearAnalysis>> =>
  IndustryCallHelper<EyewearAnalysis>('GetEyewearAnalysis', range)

// ---------------------------------------------------------------- prescriptions and profile

/** One eye's powers as the prescription record carries them under `od_` and `os_`. */
export interface Prescription {
  id: number
  customer_id: number
  optometrist: string
  rx_date: string
  od_sph: number
  od_cyl: number
  od_axis: number
  od_pd: number
  od_ph: number
  od_add: number
  od_va: string
  os_sph: number
  os_cyl: number
  os_axis: number
  os_pd: number
  os_ph: number
  os_add: number
  os_va: string
  total_pd: number
  dominant_eye: string
  purpose: string
  remark: string
  /** "frame" or "contact". */
  rx_type: string
  od_bc: number
  od_dia: number
  od_cl_sph: number
  os_bc: number
  os_dia: number
  os_cl_sph: number
  contact_brand: string
}

/** A listed prescription: no `od_ph`, `os_ph` or `dominant_eye`, with the member's name and phone. */
export interface PrescriptionRow extends Omit<Prescription, 'od_ph' | 'os_ph' | 'dominant_eye'> {
  rx_no: string
  member_name: string
  member_phone: string
  created_at: string
}

/** A member's eyewear profile; without a profile only the first three keys. */
export interface CustomerEyewear {
  customer_id: number
  birthday: string
  gender: number
  id?: number
  occupation?: string
  last_rx_date?: string
  last_rx_od?: string
  last_rx_os?: string
  next_review_date?: string
  review_interval_months?: number
  preferred_brand?: string
  allergy_notes?: string
  remark?: string
}

export const listPrescriptions = (
  filter: { customer_id?: number; keyword?: string } = {},
): Promise<PsiResult<PrescriptionRow[]>> => IndustryCallHelper<PrescriptionRow[]>('ListPrescriptions', filter)
export const savePrescription = (record: Prescription): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SavePrescription', record)
export const deletePrescription = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeletePrescription', { id })
export const getCustomerEyewear = (customerId: number): Promise<PsiResult<CustomerEyewear>> =>
  IndustryCallHelper<CustomerEyewear>('GetCustomerEyewear', { customer_id: customerId })
/** Creates or changes a member's eyewear profile. */
export const saveCustomerEyewear = (profile: CustomerEyewear): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveCustomerEyewear', profile)

// ---------------------------------------------------------------- lens matching

/** A lens SKU in stock whose powers equal a prescription's. */
export interface LensMatch {
  product_id: number
  product_name: string
  sku_id: number
  sph: string
  cyl: string
  quantity: number
  sale_price: number
  location_id: number
  location: string
}

export interface LensMatchResult {
  od_matches: LensMatch[]
  os_matches: LensMatch[]
  od_rx: string
  os_rx: string
}

export const matchLensByRx = (powers: {
  od_sph: number
  od_cyl: number
  os_sph: number
  os_cyl: number
  warehouse_id?: number
}): Promise<PsiResult<LensMatchResult>> => IndustryCallHelper<LensMatchResult>('MatchLensByRx', powers)

// ---------------------------------------------------------------- vision exams

export interface VisionExam {
  id: number
  customer_id: number
  exam_date: string
  examiner: string
  npc: number
  amp_od: number
  amp_os: number
  facility_od: number
  facility_os: number
  facility_ou: number
  phoria_distance: string
  phoria_near: string
  remark: string
  created_at?: string
}

export const listVisionExams = (filter: { customer_id?: number } = {}): Promise<PsiResult<VisionExam[]>> =>
  IndustryCallHelper<VisionExam[]>('ListVisionExams', filter)
export const saveVisionExam = (exam: VisionExam): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveVisionExam', exam)
export const deleteVisionExam = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeleteVisionExam', { id })

// ---------------------------------------------------------------- member visits and reminders

/** A visit as the pages register it; the entry fills in who recorded it. */
export interface MemberVisitInput {
  member_id: number
  visit_date: string
  visit_type: string
  content: string
  next_visit_date: string
}

export interface MemberVisit extends MemberVisitInput {
  id: number
  result: string
  operator: string
  created_at: string
  member_name: string
  member_phone: string
}

export interface ReviewReminder {
  customer_id: number
  next_review_date: string
  last_rx_date: string
  last_rx_od: string
  last_rx_os: string
  member_name: string
  member_phone: string
  /** "pending", "contacted", "visited" or "lost". */
  review_status: string
  review_status_by: string
  review_status_at: string
}

export interface VisitDueReminder {
  visit_id: number
  member_id: number
  visit_date: string
  visit_type: string
  content: string
  next_visit_date: string
  operator: string
  member_name: string
  member_phone: string
}

export interface BirthdayReminder {
  member_id: number
  member_name: string
  member_phone: string
  birthday: string
  level_name: string
  balance: number
  points: number
  is_today: boolean
}

export const listMemberVisits = (filter: { member_id?: number } = {}): Promise<PsiResult<MemberVisit[]>> =>
  IndustryCallHelper<MemberVisit[]>('ListMemberVisits', filter)
export const saveMemberVisit = (visit: MemberVisitInput): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveMemberVisit', visit)
export const deleteMemberVisit = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeleteMemberVisit', { id })
export const getReviewReminders = (): Promise<PsiResult<ReviewReminder[]>> =>
  IndustryCallHelper<ReviewReminder[]>('GetReviewReminders', '{}')
export const setReviewStatus = (customerId: number, status: string): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SetReviewStatus', { customer_id: customerId, status })
export const getVisitDueReminders = (): Promise<PsiResult<VisitDueReminder[]>> =>
  IndustryCallHelper<VisitDueReminder[]>('GetVisitDueReminders', '{}')
export const getBirthdayReminders = (): Promise<PsiResult<BirthdayReminder[]>> =>
  IndustryCallHelper<BirthdayReminder[]>('GetBirthdayReminders', '{}')

// ---------------------------------------------------------------- lens SKUs, matrix and stock alerts

/** One lens SKU of a product: SPH in the first attribute, CYL in the second. */
export interface ProductSku {
  id?: number
  product_id?: number
  attr1_name: string
  attr1_value: string
  attr2_name: string
  attr2_value: string
  attr3_name?: string
  attr3_value?: string
  purchase_price?: number
  sale_price: number
  barcode?: string
  batch_no?: string
  expiry_date?: string
  status?: number
}

/** One cell of a lens product's power matrix. */
export interface LensCell {
  sku_id: number
  sph: string
  cyl: string
  add: string
  sale_price: number
  quantity: number
  /** 0 and empty when the SKU has no box. */
  location_id: number
  location: string
}

/** The restock hints of a lens product. */
export interface LensRestockInfo {
  sku_min_qty: number
  alert_active: number
  alert_mode: string
  supplier_id: number
  supplier_name: string
  /** SKU id (as text) → last purchase price. */
  last_prices: Record<string, number>
}

export interface ContactLensStockRow {
  sku_id: number
  product_id: number
  sph: string
  batch_no: string
  expiry_date: string
  sale_price: number
  quantity: number
  warehouse_id: number
}

export interface ExpiringContactLens {
  sku_id: number
  product_id: number
  sph: string
  batch_no: string
  expiry_date: string
  quantity: number
  days_left: number
}

export interface StockAlertConfig {
  id?: number
  product_id: number
  product_name?: string
  alert_mode: string
  series_min_total: number
  series_min_variety: number
  sku_min_qty: number
  expiry_warn_days: number
  is_active: number
  created_at?: string
}

export interface StockAlert {
  type: string
  product_id: number
  product_name: string
  sku_id?: number
  sku_attrs?: string
  batch_no?: string
  expiry_date?: string
  days_left?: number
  current: number
  threshold?: number
}

export const listProductSkus = (productId: number): Promise<PsiResult<ProductSku[]>> => listSkusOfProduct(productId)
export const saveProductSkus = (productId: number, skus: ProductSku[]): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveProductSkus', { product_id: productId, skus })
export const getLensMatrix = (productId: number, warehouseId: number): Promise<PsiResult<LensCell[]>> =>
  IndustryCallHelper<LensCell[]>('GetLensMatrix', { product_id: productId, warehouse_id: warehouseId })
export const getLensRestockInfo = (productId: number): Promise<PsiResult<LensRestockInfo>> =>
  IndustryCallHelper<LensRestockInfo>('GetLensRestockInfo', { product_id: productId })

export const listContactLensStock = (productId: number): Promise<PsiResult<ContactLensStockRow[]>> =>
  IndustryCallHelper<ContactLensStockRow[]>('ListContactLensStock', { product_id: productId })
export const listExpiringContactLens = (days: number): Promise<PsiResult<ExpiringContactLens[]>> =>
  IndustryCallHelper<ExpiringContactLens[]>('ListExpiringContactLens', { days })

export const listStockAlertConfigs = (): Promise<PsiResult<StockAlertConfig[]>> =>
  IndustryCallHelper<StockAlertConfig[]>('ListStockAlertConfigs')
export const saveStockAlertConfig = (config: StockAlertConfig): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveStockAlertConfig', config)
export const deleteStockAlertConfig = (id: number): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeleteStockAlertConfig', { id })
export const getStockAlerts = (): Promise<PsiResult<StockAlert[]>> => IndustryCallHelper<StockAlert[]>('GetStockAlerts')

// ---------------------------------------------------------------- dispensing

/** An eyewear package as the dispensing page offers it. */
export interface EyewearPackage {
  id: number
  name: string
  description: string
  items_config: string
  original_price: number
  package_price: number
  status: number
}

/** "lens_od", "lens_os", "frame", "contact", "care", "package" or "service". */
export type DispenseItemType = 'lens_od' | 'lens_os' | 'frame' | 'contact' | 'care' | 'package' | 'service'

/** One line sold at the counter; `product_id` 0 only on package and service lines. */
export interface DispenseItem {
  item_type: DispenseItemType
  product_id: number
  sku_id: number
  product_name: string
  /** Empty: "件". */
  unit: string
  quantity: number
  price: number
  sph: number
  cyl: number
  axis: number
  add_power: number
  remark: string
}

export interface DispensePayLine {
  pay_method: string
  amount: number
}

export interface DispenseRequest {
  member_id: number
  prescription_id: number
  warehouse_id: number
  package_id: number
  order_date: string
  items: DispenseItem[]
  /** "self" or "outsource". */
  process_mode: string
  outsource_factory: string
  expect_date: string
  process_fee: number
  need_processing: boolean
  remark: string
  pay_lines: DispensePayLine[]
  balance_amount: number
  points_used: number
  points_value: number
}

export interface DispenseResult {
  sales_order_id: number
  sales_order_no: string
  /** 0 and empty when no processing order was made. */
  processing_order_id: number
  processing_order_no: string
  total_amount: number
  /** What did not complete although the sale did. */
  warnings: string[]
}

export const listPackages = (): Promise<PsiResult<EyewearPackage[]>> =>
  IndustryCallHelper<EyewearPackage[]>('ListPackages')

/** Sells, approves, books the wallet and the payments and opens the processing order in one call. */
export const eyewearDispense = (request: DispenseRequest): Promise<PsiResult<DispenseResult>> =>
  call<PsiResult<DispenseResult>>('PsiEyewearDispense', request)

// ---------------------------------------------------------------- outsourcing and packages

/** One shipment of a processing order to an outside workshop and back. */
export interface OutsourceRecord {
  id: number
  processing_order_id: number
  factory_name: string
  send_date: string
  send_express: string
  send_tracking_no: string
  receive_date: string
  receive_express: string
  receive_tracking_no: string
  /** "", "pass", "fail" or "rework". */
  qc_result: string
  outsource_cost: number
  /** "sent", "in_transit", "received", "qc_pass", "qc_fail" or another word. */
  status: string
  created_at?: string
}

/** The package fields a save writes. */
export type PackageInput = Omit<EyewearPackage, 'status'> & { status?: number }

export const listOutsourceTracking = (
  filter: { processing_order_id?: number } = {},
): Promise<PsiResult<OutsourceRecord[]>> => IndustryCallHelper<OutsourceRecord[]>('ListOutsourceTracking', filter)
export const saveOutsourceTracking = (record: OutsourceRecord): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveOutsourceTracking', record)

export const savePackage = (record: PackageInput): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SavePackage', record)
export const deletePackage = (id: number): Promise<PsiResult<unknown>> => IndustryCallHelper('DeletePackage', { id })
// ---------------------------------------------------------------- processing orders

/** A listed processing order with its member and linked sales order. */
export interface ProcessingOrder {
  id: number
  order_no: string
  /** 0: made without a prescription. */
  prescription_id: number
  /** The member's id; 0 without a member. */
  customer_id: number
  member_name: string
  member_phone: string
  /** "self" or "outsource". */
  process_mode: string
  outsource_factory: string
  order_date: string
  expect_date: string
  finish_date: string
  pickup_date: string
  frame_amount: number
  lens_amount: number
  process_fee: number
  total_amount: number
  final_amount: number
  package_id: number
  status: string
  remark: string
  created_at: string
  /** 0 without a link; the number is empty when the sales order is gone. */
  sales_order_id: number
  sales_order_no: string
  notified_at: string
  delivered_by: string
  pickup_remark: string
}

/** What a hand-made processing order is saved from; `id` 0 creates one. */
export interface ProcessingOrderInput {
  id: number
  prescription_id: number
  customer_id: number
  process_mode: string
  outsource_factory: string
  outsource_contact: string
  order_date: string
  expect_date: string
  od_axis: number
  od_ph: number
  os_axis: number
  os_ph: number
  frame_amount: number
  lens_amount: number
  process_fee: number
  discount_amount: number
  package_id: number
  remark: string
}

/** A notified order not collected for some days. */
export interface OverduePickup {
  id: number
  order_no: string
  customer_id: number
  notified_at: string
  finish_date: string
  final_amount: number
  sales_order_no: string
  member_name: string
  member_phone: string
  days_since_notify: number
}

/** The 200 newest orders, of one status when `status` is not empty. */
export const listProcessingOrders = (status = ''): Promise<PsiResult<ProcessingOrder[]>> =>
  IndustryCallHelper<ProcessingOrder[]>('ListProcessingOrders', { status })
export const saveProcessingOrder = (order: ProcessingOrderInput): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('SaveProcessingOrder', order)
export const updateProcessingStatus = (id: number, status: string): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('UpdateProcessingStatus', { id, status })
/** Hands the glasses over; the signed-in member is recorded as the one who did. */
export const deliverProcessingOrder = (id: number, pickupRemark: string): Promise<PsiResult<unknown>> =>
  IndustryCallHelper('DeliverProcessingOrder', { id, pickup_remark: pickupRemark })
export const getOverduePickups = (days: number): Promise<PsiResult<OverduePickup[]>> =>
  IndustryCallHelper<OverduePickup[]>('GetOverduePickups', { days })
