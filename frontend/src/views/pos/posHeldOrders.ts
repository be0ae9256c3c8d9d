// Parked carts ("挂单"): kept in the page's local storage, newest first, and
// rewritten whole on every change, so that they survive a restart.
import type { CheckoutLine } from './posCheckout'

export const kHeldOrdersKey = 'psi_pos_held_orders'
const kNameLength = 20

export interface HeldSalesman {
  member_id: number
  member_name: string
  share_percent: number
}

/** One parked cart with everything the sale screen restores from it. */
export interface HeldOrder<Member = unknown> {
  id: string
  name: string
  cart: CheckoutLine[]
  customerId: number
  discountAmount: string
  orderRemark: string
  salesmen: HeldSalesman[]
  cartBatches: Record<string, string>
  vipMember: Member | null
  ts: number
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

/** The stored parked carts; anything unreadable starts from an empty list. */
export function readHeldOrders<Member = unknown>(storage: Storage): HeldOrder<Member>[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(kHeldOrdersKey) ?? '[]')
    if (!Array.isArray(parsed)) return []
    return parsed.filter(isRecord).map((r) => ({
      id: String(r.id ?? ''),
      name: String(r.name ?? ''),
      cart: Array.isArray(r.cart) ? (r.cart.filter(isRecord) as unknown as CheckoutLine[]) : [],
      customerId: Number(r.customerId) || 0,
      discountAmount: typeof r.discountAmount === 'string' ? r.discountAmount : String(r.discountAmount ?? ''),
      orderRemark: String(r.orderRemark ?? ''),
      salesmen: Array.isArray(r.salesmen) ? (r.salesmen.filter(isRecord) as unknown as HeldSalesman[]) : [],
      cartBatches: isRecord(r.cartBatches) ? (r.cartBatches as Record<string, string>) : {},
      vipMember: isRecord(r.vipMember) ? (r.vipMember as Member) : null,
      ts: Number(r.ts) || 0,
    }))
  } catch {
    return []
  }
}

/** Writes the whole list back; a full or refused storage is ignored. */
export function writeHeldOrders(storage: Storage, list: HeldOrder<unknown>[]): void {
  try {
    storage.setItem(kHeldOrdersKey, JSON.stringify(list))
  } catch {
    // storage errors are ignored
  }
}

/** The chosen customer's name, else "挂单 " + the next number, cut to 20 characters. */
export function heldOrderName(customerName: string, heldCount: number): string {
  const name = customerName.trim() !== '' ? customerName : `挂单 ${heldCount + 1}`
  return Array.from(name).slice(0, kNameLength).join('')
}

/** Kinds, pieces and total of a parked cart, as the list shows them. */
export function heldOrderSummary(order: Pick<HeldOrder, 'cart'>): string {
  const pieces = order.cart.reduce((sum, l) => sum + (Number(l.quantity) || 0), 0)
  const total = order.cart.reduce((sum, l) => sum + (Number(l.amount) || 0), 0)
  return `${order.cart.length} 种商品 · ${pieces} 件 · 总 ¥${total.toFixed(2)}`
}

/** The product names of a parked cart. */
export const heldOrderProducts = (order: Pick<HeldOrder, 'cart'>): string =>
  order.cart.map((l) => l.product_name).join('、')
