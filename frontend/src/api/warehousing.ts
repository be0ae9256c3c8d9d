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
