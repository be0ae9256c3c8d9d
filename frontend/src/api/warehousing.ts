// Typed calls of the warehousing actions: the location tree, box cells and
// cell bindings. Every warehousing page reaches the tree through these.
import { IndustryCallHelper } from './industry'
import type { PsiResult } from './psi'

export type LocationType = 'zone' | 'area' | 'shelf' | 'bin' | 'box'
export type TempZone = 'normal' | 'chilled' | 'frozen' | 'deep_frozen'
export type CapacityUnit = 'pallet' | 'm3' | 'm2' | 'qty'

/** One node of a warehouse's location tree. */
export interface Location {
  id: number
  warehouse_id: number
  parent_id: number
  /** Usually a `LocationType`; stored as plain text. */
  node_type: string
  code: string
  name: string
  path: string
  level: number
  temp_zone: string
  temp_min: number
  temp_max: number
  humidity_min: number
  humidity_max: number
  capacity_unit: string
  capacity: number
  used_capacity: number
  status: number
  sort_order: number
  remark: string
  bound_product_id: number
  /** 0 binds the whole product. */
  bound_sku_id: number
  /** -1: laid out automatically. */
  pos_x: number
  pos_y: number
  created_at: string
  /** Filled only by the tree listing; absent when the node has none. */
  children?: Location[]
}

/** A SKU of a product, as the eyewear module lists them. */
export interface ProductSku {
  id: number
  product_id: number
  attr1_name: string
  attr1_value: string
  attr2_name: string
  attr2_value: string
  attr3_name: string
  attr3_value: string
  purchase_price: number
  sale_price: number
  barcode: string
  batch_no: string
  expiry_date: string
  status: number
}

/** One cell found for a product or SKU. */
export interface SkuLocationRow {
  location_id: number
  code: string
  name: string
  path_name: string
  quantity: number
}

/** What a cell holds by its binding. */
export interface LocationSku {
  location_id: number
  product_id: number
  sku_id: number
  product_name: string
  sku_label: string
  path_name: string
  quantity: number
}

/** The roots of a warehouse's tree with their children; 0 lists every warehouse. */
export const listLocationTree = (warehouseId: number): Promise<PsiResult<Location[]>> =>
  IndustryCallHelper<Location[]>('ListLocationTree', { warehouse_id: warehouseId })

/** Saves a whole node; a node with `id` 0 is new. */
export const saveLocation = (location: Location): Promise<PsiResult<Location>> =>
  IndustryCallHelper<Location>('SaveLocation', withoutChildren(location))

/** A copy of a node without its children. */
export function withoutChildren(location: Location): Location {
  const node = { ...location }
  delete node.children
  return node
}

export const deleteLocation = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('DeleteLocation', { id })

export const moveLocationNode = (id: number, newParentId: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('MoveLocationNode', { id, new_parent_id: newParentId })

export const setLocationStatus = (id: number, status: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('SetLocationStatus', { id, status })

export interface GenerateBoxesRequest {
  parent_id: number
  prefix: string
  start: number
  end: number
  digits: number
}

export const generateBoxes = (request: GenerateBoxesRequest): Promise<PsiResult<{ created: number }>> =>
  IndustryCallHelper<{ created: number }>('GenerateBoxes', request)

export const bindLocationSku = (locationId: number, productId: number, skuId: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('BindLocationSku', { location_id: locationId, product_id: productId, sku_id: skuId })

export const unbindLocationSku = (locationId: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('UnbindLocationSku', { location_id: locationId })

export const findSkuLocations = (productId: number, skuId: number): Promise<PsiResult<SkuLocationRow[]>> =>
  IndustryCallHelper<SkuLocationRow[]>('FindSkuLocations', { product_id: productId, sku_id: skuId })

export const getLocationSku = (locationId: number): Promise<PsiResult<LocationSku>> =>
  IndustryCallHelper<LocationSku>('GetLocationSku', { location_id: locationId })

/** The SKUs of a product; only books with the eyewear module answer it. */
export const listProductSkus = (productId: number): Promise<PsiResult<ProductSku[]>> =>
  IndustryCallHelper<ProductSku[]>('ListProductSkus', { product_id: productId })

// ---- pick lists and putaway tasks

/** What a line of a pick list and of a putaway task both carry: the product and its cell, in route order. */
interface TaskLine {
  id: number
  product_id: number
  sku_id: number
  product_name: string
  sku_label: string
  sku_barcode: string
  location_id: number
  location_code: string
  location_path: string
  quantity: number
  sort_order: number
}

/** One line of a pick list, in route order. */
export interface PickItem extends TaskLine {
  pick_id: number
  picked_qty: number
  /** "pending", "picked" or "short". */
  status: string
  short_reason: string
  picker: string
  picked_at: string
}

/**
 * What a pick list and a putaway task both carry. `source_type` is "sale",
 * "processing" or "manual" for a pick list, "purchase" or "manual" for a
 * putaway task; `status` is "pending", "done" or "cancelled".
 */
interface TaskHead<Line> {
  id: number
  warehouse_id: number
  source_type: string
  source_id: number
  source_no: string
  status: string
  remark: string
  created_at: string
  completed_at: string
  item_count: number
  done_count: number
  items?: Line[]
}

/** A pick list; `items` only when read one by one. */
export interface Pick extends TaskHead<PickItem> {
  pick_no: string
  picker: string
}

/** What a new pick list or putaway task is made from. */
export interface TaskSource {
  warehouse_id: number
  source_type: string
  source_id?: number
  source_no: string
  remark?: string
}

/** The number of a new pick list or putaway task. */
export interface CreatedPick {
  id: number
  pick_no: string
}

export const createPick = (source: TaskSource): Promise<PsiResult<CreatedPick>> =>
  IndustryCallHelper<CreatedPick>('CreatePick', source)

/** Newest first; `status` "" lists every status. */
export const listPicks = (status: string, keyword: string): Promise<PsiResult<Pick[]>> =>
  IndustryCallHelper<Pick[]>('ListPicks', { status, keyword })

export const getPick = (id: number): Promise<PsiResult<Pick>> => IndustryCallHelper<Pick>('GetPick', { id })

export interface PickConfirmation {
  item_id: number
  picked_qty: number
  picker: string
  short_reason: string
}

export const confirmPickItem = (confirmation: PickConfirmation): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('ConfirmPickItem', confirmation)

export const completePick = (id: number, picker: string): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompletePick', { id, picker })

export const cancelPick = (id: number): Promise<PsiResult<null>> => IndustryCallHelper<null>('CancelPick', { id })

/** One line of a putaway task, in route order. */
export interface PutawayItem extends TaskLine {
  putaway_id: number
  /** 1 when the target is a proposed empty box. */
  recommended: number
  put_qty: number
  /** "pending" or "done". */
  status: string
  operator: string
  put_at: string
}

/** A putaway task; `items` only when read one by one. */
export interface Putaway extends TaskHead<PutawayItem> {
  putaway_no: string
  operator: string
}

export interface CreatedPutaway {
  id: number
  putaway_no: string
}

/** A proposed empty box; `path` is its readable path. */
export interface BoxRec {
  id: number
  code: string
  path: string
}

/** What the label of one cell shows. */
export interface BoxLabel {
  location_id: number
  code: string
  location_path: string
  product_id: number
  product_name: string
  sku_id: number
  sku_label: string
  sku_barcode: string
}

export const createPutaway = (source: TaskSource): Promise<PsiResult<CreatedPutaway>> =>
  IndustryCallHelper<CreatedPutaway>('CreatePutaway', source)

export const listPutaways = (status: string, keyword: string): Promise<PsiResult<Putaway[]>> =>
  IndustryCallHelper<Putaway[]>('ListPutaways', { status, keyword })

export const getPutaway = (id: number): Promise<PsiResult<Putaway>> => IndustryCallHelper<Putaway>('GetPutaway', { id })

/** Empty boxes for a product, best first; the answer's data is null when there is none. */
export const recommendBox = (
  warehouseId: number,
  productId: number,
  limit: number,
): Promise<PsiResult<BoxRec[] | null>> =>
  IndustryCallHelper<BoxRec[] | null>('RecommendBox', { warehouse_id: warehouseId, product_id: productId, limit })

export interface PutawayConfirmation {
  item_id: number
  location_id: number
  put_qty: number
  operator: string
  /** Also binds the cell to the line's product and SKU. */
  bind: boolean
}

export const confirmPutawayItem = (confirmation: PutawayConfirmation): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('ConfirmPutawayItem', confirmation)

export const completePutaway = (id: number, operator: string): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('CompletePutaway', { id, operator })

export const cancelPutaway = (id: number): Promise<PsiResult<null>> => IndustryCallHelper<null>('CancelPutaway', { id })

/** Labels of the cells of a task. */
export const getBoxLabels = (putawayId: number): Promise<PsiResult<BoxLabel[]>> =>
  IndustryCallHelper<BoxLabel[]>('GetBoxLabels', { putaway_id: putawayId })

// ---- location stock, batches and expiry

/** One row of location stock: a product (SKU) and batch in one cell. */
export interface LocationStock {
  id: number
  product_id: number
  sku_id: number
  /** "" when the product no longer exists. */
  product_name: string
  product_code: string
  warehouse_id: number
  location_id: number
  /** "" when the cell no longer exists. */
  location_name: string
  location_code: string
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
  cost_price: number
  updated_at: string
}

/** One batch of a product summed over its cells, with its latest dates. */
export interface StockBatchSummary {
  product_id: number
  product_name: string
  product_code: string
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
}

/** The rows expiring by `limit`, expired ones included; `today` is the local date. */
export interface ExpiringStock {
  today: string
  limit: string
  list: LocationStock[]
}

export interface LocationStockQuery {
  warehouse_id: number
  location_id?: number
  product_id?: number
  keyword?: string
}

/** Location stock; 0 (or a missing filter) matches any. */
export const listLocationStock = (query: LocationStockQuery): Promise<PsiResult<LocationStock[]>> =>
  IndustryCallHelper<LocationStock[]>('ListLocationStock', query)

/** Batches in stock, those without an expiry date first. */
export const listBatches = (warehouseId: number, keyword = ''): Promise<PsiResult<StockBatchSummary[]>> =>
  IndustryCallHelper<StockBatchSummary[]>('ListBatches', { warehouse_id: warehouseId, keyword })

/** Rows that expire within `days` days (0 or less: 30), expired ones included. */
export const listExpiringSoon = (warehouseId: number, days: number): Promise<PsiResult<ExpiringStock>> =>
  IndustryCallHelper<ExpiringStock>('ListExpiringSoon', { warehouse_id: warehouseId, days })
// ---- Leases and lease bills

/** A lease of storage space to a partner. */
export interface Lease {
  id: number
  /** Empty on a new lease: the back end numbers it. */
  lease_no: string
  /** 0 for a lease that came from the cloud. */
  partner_id: number
  /** The lessee's name (read only). */
  partner_name: string
  warehouse_id: number
  /** "location", "area" or "whole". */
  scope_type: string
  /** 0 for none. */
  location_id: number
  /** The rented node's name (read only). */
  location_name: string
  /** YYYY-MM-DD, may be empty. */
  start_date: string
  end_date: string
  /** "by_area", "by_pallet", "by_volume", "by_day", "by_month" or "flat". */
  fee_mode: string
  rate: number
  bill_qty: number
  deposit: number
  /** "monthly", "quarterly" or "once". */
  billing_cycle: string
  /** "active", "expired" or "terminated". */
  status: string
  remark: string
  created_at: string
}

/** One rent bill of a lease. */
export interface LeaseBill {
  id: number
  lease_id: number
  lease_no: string
  partner_name: string
  period_start: string
  period_end: string
  fee_mode: string
  rate: number
  bill_qty: number
  amount: number
  paid_amount: number
  /** 0 unpaid, 1 partly paid, 2 paid. */
  pay_status: number
  due_date: string
  remark: string
  created_at: string
}

export interface LeaseReceipt {
  id: number
  amount: number
  pay_method: string
  pay_date: string
}

/** The leases of a warehouse, newest first. */
export const listLeases = (warehouseId: number): Promise<PsiResult<Lease[]>> =>
  IndustryCallHelper<Lease[]>('ListLeases', { warehouse_id: warehouseId })
export const getLease = (id: number): Promise<PsiResult<Lease>> => IndustryCallHelper<Lease>('GetLease', { id })

export const saveLease = (lease: Lease): Promise<PsiResult<Lease>> => IndustryCallHelper<Lease>('SaveLease', lease)

export const deleteLease = (id: number): Promise<PsiResult<null>> => IndustryCallHelper<null>('DeleteLease', { id })

export const terminateLease = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('TerminateLease', { id })

/** Bills every period of the lease's term not billed yet; `created` counts them. */
export const generateLeaseBills = (leaseId: number): Promise<PsiResult<{ created: number }>> =>
  IndustryCallHelper<{ created: number }>('GenerateLeaseBills', { lease_id: leaseId })

/** The bills of a warehouse's leases, latest period first. */
export const listLeaseBills = (warehouseId: number, onlyUnpaid: boolean): Promise<PsiResult<LeaseBill[]>> =>
  IndustryCallHelper<LeaseBill[]>('ListLeaseBills', { warehouse_id: warehouseId, only_unpaid: onlyUnpaid })

/** Records a receipt against a bill; answers the bill's new paid amount and status. */
export const settleLeaseBill = (
  receipt: LeaseReceipt,
): Promise<PsiResult<{ paid_amount: number; pay_status: number }>> =>
  IndustryCallHelper<{ paid_amount: number; pay_status: number }>('SettleLeaseBill', receipt)

// ---- Temperature and alerts

/** A data source of readings; `provider` is usually "manual", "http_pull" or "http_push". */
export interface TempDevice {
  id: number
  warehouse_id: number
  /** 0: none. */
  location_id: number
  location_name: string
  name: string
  provider: string
  endpoint: string
  /** The name the source's key is kept under, never the key. */
  api_key_ref: string
  pull_interval_sec: number
  /** 1 enabled, 0 disabled. */
  status: number
  remark: string
  created_at: string
}

/** One reading to enter; a quantity left out was not measured. */
export interface TempReadingInput {
  location_id: number
  device_id?: number
  /** "" takes the current time. */
  recorded_at: string
  temperature?: number
  humidity?: number
  source: string
  remark?: string
}

/** A reading as listed, with its location's current zone and ranges. */
export interface TempLog {
  id: number
  warehouse_id: number
  location_id: number
  location_name: string
  temp_zone: string
  temp_min: number
  temp_max: number
  humidity_min: number
  humidity_max: number
  device_id: number
  recorded_at: string
  /** null when the reading has none. */
  temperature: number | null
  humidity: number | null
  source: string
  /** Judged when stored: 1 abnormal. */
  is_abnormal: number
  /** From the location's current ranges; "" when inside them. */
  reason: string
  remark: string
}

export interface TempIngestResult {
  count: number
  abnormal_count: number
}

/** The alert centre: expiring batches and the latest abnormal readings (null when a part failed). */
export interface AlertCenter {
  today: string
  expiring: LocationStock[] | null
  expiring_count: number
  temp_alerts: TempLog[] | null
  temp_count: number
}

export const listTempDevices = (warehouseId: number): Promise<PsiResult<TempDevice[]>> =>
  IndustryCallHelper<TempDevice[]>('ListTempDevices', { warehouse_id: warehouseId })

export const saveTempDevice = (device: TempDevice): Promise<PsiResult<TempDevice>> =>
  IndustryCallHelper<TempDevice>('SaveTempDevice', device)

export const deleteTempDevice = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('DeleteTempDevice', { id })

export const ingestTempBatch = (
  warehouseId: number,
  readings: TempReadingInput[],
): Promise<PsiResult<TempIngestResult>> =>
  IndustryCallHelper<TempIngestResult>('IngestTempBatch', { warehouse_id: warehouseId, readings })

/** Newest first; `limit` 0 lists up to 200. */
export const listTempLogs = (filter: {
  warehouse_id: number
  location_id?: number
  only_abnormal?: boolean
  limit?: number
}): Promise<PsiResult<TempLog[]>> => IndustryCallHelper<TempLog[]>('ListTempLogs', filter)
/** The abnormal readings of a warehouse (every one when 0), newest first, at most `limit` (0: the default). */
export const listTempAlerts = (warehouseId: number, limit: number): Promise<PsiResult<TempLog[]>> =>
  IndustryCallHelper<TempLog[]>('ListTempAlerts', { warehouse_id: warehouseId, limit })

export const listAlertCenter = (warehouseId: number, days: number): Promise<PsiResult<AlertCenter>> =>
  IndustryCallHelper<AlertCenter>('ListAlertCenter', { warehouse_id: warehouseId, days })

// ---- Warehouse reports

/** What every warehouse report is asked: the warehouse (0 all) and an inclusive date window. */
export interface WarehouseReportRequest {
  warehouse_id: number
  start_date: string
  end_date: string
  days: number
}

export interface WarehouseOverview {
  sku_count: number
  total_qty: number
  expiring_count: number
  temp_alert_count: number
  active_lease_count: number
  lease_bill_total: number
  lease_bill_paid: number
  lease_bill_unpaid: number
}

export interface StockTurnoverRow {
  product_id: number
  product_name: string
  product_code: string
  putaway_qty: number
  pick_qty: number
  relocate_qty: number
}

export interface TempComplianceRow {
  location_id: number
  location_name: string
  temp_zone: string
  total: number
  abnormal: number
  /** Percent. */
  comply_rate: number
}

export interface LeaseRevenueRow {
  /** YYYY-MM of the billing period's start. */
  month: string
  amount: number
  paid: number
  unpaid: number
}

export const warehouseOverview = (request: WarehouseReportRequest): Promise<PsiResult<WarehouseOverview>> =>
  IndustryCallHelper<WarehouseOverview>('WarehouseOverview', request)

export const stockTurnover = (request: WarehouseReportRequest): Promise<PsiResult<StockTurnoverRow[]>> =>
  IndustryCallHelper<StockTurnoverRow[]>('StockTurnover', request)

export const tempCompliance = (request: WarehouseReportRequest): Promise<PsiResult<TempComplianceRow[]>> =>
  IndustryCallHelper<TempComplianceRow[]>('TempCompliance', request)

export const leaseRevenue = (request: WarehouseReportRequest): Promise<PsiResult<LeaseRevenueRow[]>> =>
  IndustryCallHelper<LeaseRevenueRow[]>('LeaseRevenue', request)

// ---- move documents (putaway, pick and relocation between cells)

/** One line of a move; a cell id of 0 is outside the location tree. */
export interface MoveItem {
  id: number
  move_id: number
  product_id: number
  sku_id: number
  /** Read from the product when lines are listed; never stored. */
  product_name: string
  batch_no: string
  prod_date: string
  expire_date: string
  from_location_id: number
  to_location_id: number
  quantity: number
  cost_price: number
  remark: string
}

/** A move document; `items` only when read one by one (left out when empty). */
export interface Move {
  id: number
  order_no: string
  warehouse_id: number
  /** "putaway", "pick", "relocate" or any other text. */
  move_type: string
  move_date: string
  operator: string
  /** 0 draft, 1 confirmed. */
  status: number
  remark: string
  created_at: string
  items?: MoveItem[]
}

/** Newest first, without lines; `moveType` "" lists every type. */
export const listMoves = (warehouseId: number, moveType = ''): Promise<PsiResult<Move[]>> =>
  IndustryCallHelper<Move[]>('ListMoves', { warehouse_id: warehouseId, move_type: moveType })

export const getMove = (id: number): Promise<PsiResult<Move>> => IndustryCallHelper<Move>('GetMove', { id })

/** Saves a draft with its lines; `id` 0 makes a new one. */
export const saveMove = (move: Move): Promise<PsiResult<Move>> => IndustryCallHelper<Move>('SaveMove', move)

/** Applies a draft's lines to the location stock. */
export const confirmMove = (id: number): Promise<PsiResult<null>> => IndustryCallHelper<null>('ConfirmMove', { id })

export const deleteMove = (id: number): Promise<PsiResult<null>> => IndustryCallHelper<null>('DeleteMove', { id })

// ---- plan view: positions and decorations

/** A decoration of a warehouse's plan view. */
export interface LayoutDecor {
  id: number
  warehouse_id: number
  /** "pallet", "forklift", "wall", "door", "office", "camera" or "charger". */
  decor_type: string
  label: string
  pos_x: number
  pos_y: number
  /** 0, 90, 180 or 270. */
  rotation: number
}

export interface LayoutPosition {
  id: number
  pos_x: number
  pos_y: number
}

/** Positions of zones, areas and shelves; -1/-1 returns a node to automatic layout. */
export const saveLocationLayout = (items: LayoutPosition[]): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('SaveLocationLayout', { items })

export const listLayoutDecor = (warehouseId: number): Promise<PsiResult<LayoutDecor[]>> =>
  IndustryCallHelper<LayoutDecor[]>('ListLayoutDecor', { warehouse_id: warehouseId })

/** Saves a whole decoration; `id` 0 adds one. */
export const saveLayoutDecor = (decor: LayoutDecor): Promise<PsiResult<LayoutDecor>> =>
  IndustryCallHelper<LayoutDecor>('SaveLayoutDecor', decor)

export const deleteLayoutDecor = (id: number): Promise<PsiResult<null>> =>
  IndustryCallHelper<null>('DeleteLayoutDecor', { id })
