// The marketplace between merchants: the own merchant number, relations with
// other merchants (online friends), publishing products, browsing a friend's
// shop, placing orders there and the three steps of an order that meet the
// account book (accept, ship, receive).
import { call } from './bridge'
import type { PsiResult } from './psi'

/** One relation with another merchant; `incoming` marks a request the other side sent. */
export interface MallRelation {
  id: number
  /** 0 waiting, 1 accepted. */
  status: number
  incoming?: boolean
  other_account_id?: number
  other_name?: string
  other_shop_name?: string
  other_shop_no?: string
  /** The other merchant's number, the code of its local partner. */
  other_no?: string
  [key: string]: unknown
}

/** A merchant found by number or phone. */
export interface MallAccount {
  name?: string
  no?: string
  [key: string]: unknown
}

/** One listing of a friend's shop. */
export interface MallListing {
  id: number
  title: string
  spec?: string
  unit?: string
  price: number
  image?: string
  available_qty: number
  min_order_qty: number
  step_qty: number
}

export interface MallShopListings {
  shop?: { name?: string; intro?: string }
  items?: MallListing[]
}

/** One line of a marketplace order. */
export interface MallOrderLine {
  id: number
  listing_id?: number
  title?: string
  spec?: string
  unit?: string
  qty: number
  price?: number
  amount?: number
  received_qty?: number
}

/** A marketplace order as the service lists it. */
export interface MallOrder {
  id: number
  order_no: string
  role?: string
  status?: string
  buyer_id?: number
  seller_id?: number
  buyer_name?: string
  seller_name?: string
  shop_name?: string
  total_qty?: number
  total_amount?: number
  created_at?: string
  items?: MallOrderLine[]
  [key: string]: unknown
}

export const mallMyNo = (): Promise<PsiResult<{ no: string; name: string }>> =>
  call<PsiResult<{ no: string; name: string }>>('PsiMallMyNo')
export const mallRelationList = (): Promise<PsiResult<{ items?: MallRelation[] }>> =>
  call<PsiResult<{ items?: MallRelation[] }>>('PsiMallRelationList')
export const mallRelationLookup = (no: string): Promise<PsiResult<MallAccount>> =>
  call<PsiResult<MallAccount>>('PsiMallRelationLookup', no)
export const mallRelationApplyByNo = (no: string, alias: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationApplyByNo', no, alias)
export const mallRelationAccept = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationAccept', id)
export const mallRelationReject = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationReject', id)
/** Partners for the accepted relations; `added` counts the partners created. */
export const syncFriendPartners = (): Promise<PsiResult<{ added: number; linked: number }>> =>
  call<PsiResult<{ added: number; linked: number }>>('PsiSyncFriendPartners')

/** Publishes a product; 0 for the price takes the product's own sale price. */
export const mallOnlineProduct = (
  productId: number,
  salePrice: number,
  minPrice: number,
  minOrderQty: number,
  stepQty: number,
): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallOnlineProduct', productId, salePrice, minPrice, minOrderQty, stepQty)
export const mallBrowseListings = (shopNo: string): Promise<PsiResult<MallShopListings>> =>
  call<PsiResult<MallShopListings>>('PsiMallBrowseListings', shopNo)

export const mallPlaceOrder = (
  shopNo: string,
  items: { listing_id: number; qty: number }[],
  remark: string,
): Promise<PsiResult<{ order_no?: string }>> =>
  call<PsiResult<{ order_no?: string }>>('PsiMallPlaceOrder', shopNo, items, remark)
/** The shop's marketplace orders: `role` "seller" or "buyer", `status` as the service names it; empty for any. */
export const mallOrders = (role: string, status: string): Promise<PsiResult<{ items?: MallOrder[] }>> =>
  call<PsiResult<{ items?: MallOrder[] }>>('PsiMallOrders', role, status)
export const mallOrderDetail = (orderNo: string): Promise<PsiResult<MallOrder>> =>
  call<PsiResult<MallOrder>>('PsiMallOrderDetail', orderNo)
export const mallConfirmOrder = (orderNo: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallConfirmOrder', orderNo)
export const mallShipOrder = (orderNo: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallShipOrder', orderNo)
export const mallReceiveOrder = (
  orderNo: string,
  items: { item_id: number; received_qty: number }[],
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallReceiveOrder', orderNo, items)

/** Raised after the partner page has looked at the relations, so that the badge counts again. */
export const FRIEND_MSG_EVENT = 'psi-friend-msg-changed'
