// Lists of the master data the document editors pick from.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** An extra unit of a product: `factor` base units in one, prices per one. */
export interface ProductUnit {
  unit: string
  factor: number
  purchase_price: number
  sale_price: number
}

export interface Product {
  id: number
  code: string
  name: string
  category_id: number
  category_name: string
  brand_id: number
  brand_name: string
  spec: string
  /** The base unit. */
  unit: string
  barcode: string
  purchase_price: number
  sale_price: number
  min_stock: number
  track_stock: number
  is_shared: number
  remark: string
  /** 1 active, 0 disabled. */
  status: number
  stock_qty: number
  created_at: string
  deleted_at: string
  units: ProductUnit[] | null
}

/** A customer or supplier. */
export interface Partner {
  id: number
  code: string
  name: string
  contact: string
  phone: string
  address: string
  remark: string
  status: number
  created_at: string
  /** The customer's group, where the list answers one. */
  category_name?: string
}

export interface Warehouse {
  id: number
  name: string
  address: string
  manager: string
  remark: string
  is_default: number
  status: number
}

export interface PayMethod {
  id: number
  code: string
  name: string
  sort_order: number
  status: number
  is_cash: number
}

export const listProducts = (keyword: string): Promise<PsiResult<Product[]>> =>
  call<PsiResult<Product[]>>('PsiListProducts', keyword)
export const listSuppliers = (keyword: string): Promise<PsiResult<Partner[]>> =>
  call<PsiResult<Partner[]>>('PsiListSuppliers', keyword)
export const listCustomers = (keyword: string): Promise<PsiResult<Partner[]>> =>
  call<PsiResult<Partner[]>>('PsiListCustomers', keyword)
/** A customer or supplier as the customer and supplier lists keep them, with its group. */
export interface PartnerRecord extends Partner {
  category_id: number
  category_name: string
}
/** Saves a partner as a customer (or a supplier); answers it with its id and code. */
export const saveCustomer = (customer: Partial<PartnerRecord>): Promise<PsiResult<PartnerRecord>> =>
  call<PsiResult<PartnerRecord>>('PsiSaveCustomer', customer)
export const saveSupplier = (supplier: Partial<PartnerRecord>): Promise<PsiResult<PartnerRecord>> =>
  call<PsiResult<PartnerRecord>>('PsiSaveSupplier', supplier)
/** Takes the customer (or supplier) type off the partner; deletes it when no other type remains. */
export const deleteCustomer = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteCustomer', id)
export const deleteSupplier = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteSupplier', id)

/** A partner type as the customer and supplier groups show it. */
export interface PartnerGroup {
  id: number
  name: string
  sort_order: number
  created_at: string
}
export const listCustomerCategories = (): Promise<PsiResult<PartnerGroup[]>> =>
  call<PsiResult<PartnerGroup[]>>('PsiListCustomerCategories')
export const listSupplierCategories = (): Promise<PsiResult<PartnerGroup[]>> =>
  call<PsiResult<PartnerGroup[]>>('PsiListSupplierCategories')
export const saveCustomerCategory = (group: Partial<PartnerGroup>): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiSaveCustomerCategory', group)
export const saveSupplierCategory = (group: Partial<PartnerGroup>): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiSaveSupplierCategory', group)
export const deleteCustomerCategory = (id: number): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiDeleteCustomerCategory', id)
export const deleteSupplierCategory = (id: number): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiDeleteSupplierCategory', id)
export const listWarehouses = (): Promise<PsiResult<Warehouse[]>> => call<PsiResult<Warehouse[]>>('PsiListWarehouses')
export const listPayMethods = (): Promise<PsiResult<PayMethod[]>> => call<PsiResult<PayMethod[]>>('PsiListPayMethods')

/** A product category; `parent_id` 0 at the top level. */
export interface Category {
  id: number
  name: string
  parent_id: number
  sort_order: number
}

/** A unit or brand name offered to products. */
export interface NamedSorted {
  id: number
  name: string
  sort_order: number
}

export const listCategories = (): Promise<PsiResult<Category[]>> => call<PsiResult<Category[]>>('PsiListCategories')
export const listUnits = (): Promise<PsiResult<NamedSorted[]>> => call<PsiResult<NamedSorted[]>>('PsiListUnits')
export const listBrands = (): Promise<PsiResult<NamedSorted[]>> => call<PsiResult<NamedSorted[]>>('PsiListBrands')
export const saveProduct = (product: Partial<Product>): Promise<PsiResult<Product>> =>
  call<PsiResult<Product>>('PsiSaveProduct', product)
/** Moves a product to the recycle bin. */
export const deleteProduct = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteProduct', id)
export const listDeletedProducts = (keyword: string): Promise<PsiResult<Product[]>> =>
  call<PsiResult<Product[]>>('PsiListDeletedProducts', keyword)
export const restoreProduct = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiRestoreProduct', id)
export const purgeProduct = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiPurgeProduct', id)
export const saveWarehouse = (warehouse: Partial<Warehouse>): Promise<PsiResult<Warehouse>> =>
  call<PsiResult<Warehouse>>('PsiSaveWarehouse', warehouse)
export const deleteWarehouse = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteWarehouse', id)
export const savePayMethod = (method: Partial<PayMethod>): Promise<PsiResult<PayMethod>> =>
  call<PsiResult<PayMethod>>('PsiSavePayMethod', method)
export const deletePayMethod = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeletePayMethod', id)

/** A partner type; built-in types cannot be deleted. */
export interface PartnerType {
  id: number
  code: string
  name: string
  sort_order: number
  built_in: number
  created_at: string
}

/** A partner with its types. */
export interface PartnerWithTypes extends Partner {
  type_ids: number[] | null
  type_names: string[] | null
}

/** Partners whose name, code, contact or phone contains the keyword; type 0 for all types. */
export const listPartners = (keyword: string, typeId: number): Promise<PsiResult<PartnerWithTypes[]>> =>
  call<PsiResult<PartnerWithTypes[]>>('PsiListPartners', keyword, typeId)
export const savePartner = (partner: Partial<PartnerWithTypes>): Promise<PsiResult<PartnerWithTypes>> =>
  call<PsiResult<PartnerWithTypes>>('PsiSavePartner', partner)
export const deletePartner = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeletePartner', id)
export const setPartnerTypes = (partnerId: number, typeIds: number[]): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiSetPartnerTypes', partnerId, typeIds)
export const listPartnerTypes = (): Promise<PsiResult<PartnerType[]>> =>
  call<PsiResult<PartnerType[]>>('PsiListPartnerTypes')
export const savePartnerType = (type: Partial<PartnerType>): Promise<PsiResult<PartnerType>> =>
  call<PsiResult<PartnerType>>('PsiSavePartnerType', type)
export const deletePartnerType = (id: number): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiDeletePartnerType', id)
export const saveCategory = (category: Partial<Category>): Promise<PsiResult<Category>> =>
  call<PsiResult<Category>>('PsiSaveCategory', category)
export const deleteCategory = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteCategory', id)
export const saveUnit = (unit: Partial<NamedSorted>): Promise<PsiResult<NamedSorted>> =>
  call<PsiResult<NamedSorted>>('PsiSaveUnit', unit)
export const deleteUnit = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteUnit', id)
export const saveBrand = (brand: Partial<NamedSorted>): Promise<PsiResult<NamedSorted>> =>
  call<PsiResult<NamedSorted>>('PsiSaveBrand', brand)
export const deleteBrand = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeleteBrand', id)
