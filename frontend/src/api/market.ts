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

// The own shop and the shops of others: the service's replies as they come.
export const mallGetShop = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallGetShop')
/** Saves the shop; `status` 0 or 1 sets it, any other value leaves it as it is. */
export const mallSaveShop = (name: string, logo: string, intro: string, status: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallSaveShop', name, logo, intro, status)
export const mallBrowseShops = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallBrowseShops')

// Relations by shop number, removal and the price tier of a friend.
export const mallRelationApply = (shopNo: string, alias: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationApply', shopNo, alias)
export const mallRelationDelete = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationDelete', id)
export const mallRelationSetTier = (id: number, tierId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRelationSetTier', id, tierId)

// The own listings, their stock and prices.
/** The own listings; an empty `status` lists every one. */
export const mallListings = (status: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallListings', status)
/** Changes the given fields of a listing (an object of names and values). */
export const mallUpdateListing = (listingId: number, fields: Record<string, unknown>): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallUpdateListing', listingId, fields)
/** Sends the product's available quantity and reference cost to its listing. */
export const mallPushStock = (listingId: number, productId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallPushStock', listingId, productId)
export const mallOfflineListing = (listingId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallOfflineListing', listingId)
export const mallTiers = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallTiers')
/** Creates (id 0) or changes a price tier; a discount rate of 0 or less is not sent. */
export const mallSaveTier = (
  id: number,
  code: string,
  name: string,
  discountRate: number,
  sort: number,
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallSaveTier', id, code, name, discountRate, sort)
export const mallDeleteTier = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallDeleteTier', id)
export const mallListingPrices = (listingId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallListingPrices', listingId)
export const mallSetTierPrice = (listingId: number, tierId: number, price: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallSetTierPrice', listingId, tierId, price)
export const mallSetSpecialPrice = (
  listingId: number,
  buyerAccountId: number,
  price: number,
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallSetSpecialPrice', listingId, buyerAccountId, price)
export const mallPriceLogs = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallPriceLogs')

// Orders: the plain service steps, reconciliation and settlement.
export const mallSyncOrders = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallSyncOrders')
export const mallCancelOrder = (orderNo: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallCancelOrder', orderNo)
export const mallRejectOrder = (orderNo: string, reason: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallRejectOrder', orderNo, reason)
export const mallCloseOrder = (orderNo: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallCloseOrder', orderNo)
/** The reconciliation view; an empty `role` for both sides. */
export const mallReconcile = (role: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallReconcile', role)
/** Records the payment on the paired local document, then reports the settlement to the service. */
export const mallSettleOrder = (
  orderNo: string,
  amount: number,
  payMethod: string,
  note: string,
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallSettleOrder', orderNo, amount, payMethod, note)

// After-sales cases and notifications.
/** One line of an after-sales request. */
export interface MallAfterSaleLine {
  item_id: number
  title: string
  ordered: number
  received: number
}
export const mallOrderAfterSales = (orderNo: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallOrderAfterSales', orderNo)
export const mallRaiseAfterSale = (
  orderNo: string,
  type: string,
  note: string,
  lines: MallAfterSaleLine[],
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallRaiseAfterSale', orderNo, type, note, lines)
export const mallResolveAfterSale = (
  orderNo: string,
  action: string,
  resolveNote: string,
): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallResolveAfterSale', orderNo, action, resolveNote)
export const mallNotifications = (unreadOnly: boolean): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallNotifications', unreadOnly)
export const mallUnreadCount = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiMallUnreadCount')
/** Marks the notifications of `ids` read, or every one with `all`. */
export const mallMarkNotificationsRead = (ids: number[], all: boolean): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiMallMarkNotificationsRead', ids, all)

/** Raised after the partner page has looked at the relations, so that the badge counts again. */
export const FRIEND_MSG_EVENT = 'psi-friend-msg-changed'
