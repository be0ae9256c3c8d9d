// The till's arithmetic: the totals of a cart with its discounts, member
// discount and points, the rounding-down and percentage discounts, and the
// salesmen's shares. Pure functions, recomputed by the screen on every change.
import { roundTo } from '../../components/orders/lineArithmetic'

/** Money as the till shows it: two decimals. */
export { money } from '../../components/orders/lineArithmetic'

/** Two decimals, half away from zero, as the back end rounds money. */
export const cents = (value: number): number => roundTo(value, 2)

/** A typed amount as a number; 0 when the text is not one. */
export function numberOf(text: string | number | null | undefined): number {
  if (typeof text === 'number') return Number.isFinite(text) ? text : 0
  const trimmed = (text ?? '').trim()
  if (trimmed === '') return 0
  const value = Number(trimmed)
  return Number.isFinite(value) ? value : 0
}

export interface TotalsLine {
  quantity: number
  amount: number
  manual_price?: boolean
}

export interface PointRule {
  points_per_yuan: number
  max_deduct_pct: number
}

export const kDefaultPointRule: PointRule = { points_per_yuan: 100, max_deduct_pct: 50 }

export interface TotalsInput {
  lines: TotalsLine[]
  /** The whole-order discount as typed. */
  discountText: string
  /** The chosen member's discount (100 = none) and points; null without a member. */
  member: { discount: number; points: number } | null
  usePoints: boolean
  pointRule: PointRule
  receivedText: string
  /** The selected method is cash-type. */
  cashType: boolean
  payingByCards: boolean
  cardAmounts: number[]
}

export interface Totals {
  quantity: number
  subtotal: number
  discount: number
  /** The member discount factor f. */
  factor: number
  memberDiscount: number
  base: number
  pointsUsed: number
  pointsValue: number
  due: number
  received: number
  change: number
  cardTotal: number
  remainder: number
}

/** The member discount factor: the level's percentage when strictly between 0 and 100, else 1. */
export function memberFactor(member: { discount: number } | null): number {
  if (!member) return 1
  const discount = Number(member.discount) || 0
  return discount > 0 && discount < 100 ? discount / 100 : 1
}

export function computeTotals(input: TotalsInput): Totals {
  const quantity = input.lines.reduce((sum, line) => sum + line.quantity, 0)
  const subtotal = input.lines.reduce((sum, line) => sum + line.amount, 0)
  const discount = numberOf(input.discountText)
  const factor = memberFactor(input.member)
  const memberDiscount =
    factor < 1
      ? cents(input.lines.filter((line) => !line.manual_price).reduce((sum, l) => sum + l.amount * (1 - factor), 0))
      : 0
  const base = Math.max(0, subtotal - discount - memberDiscount)
  const rule = input.pointRule
  let pointsUsed = 0
  if (input.usePoints && input.member && rule.points_per_yuan > 0) {
    const cap = Math.floor(((base * rule.max_deduct_pct) / 100) * rule.points_per_yuan + 1e-9)
    pointsUsed = Math.max(0, Math.min(input.member.points, cap))
  }
  const pointsValue = rule.points_per_yuan > 0 ? cents(pointsUsed / rule.points_per_yuan) : 0
  const due = Math.max(0, cents(base - pointsValue))
  const received = numberOf(input.receivedText)
  const change = input.cashType && received >= due ? received - due : 0
  const cardTotal = cents(input.cardAmounts.reduce((sum, amount) => sum + (Number(amount) || 0), 0))
  const remainder = input.payingByCards ? Math.max(0, cents(due - cardTotal)) : 0
  return {
    quantity,
    subtotal,
    discount,
    factor,
    memberDiscount,
    base,
    pointsUsed,
    pointsValue,
    due,
    received,
    change,
    cardTotal,
    remainder,
  }
}

/** "抹零": the cents of the subtotal as the discount, or null when there are none. */
export function roundDownDiscount(subtotal: number): number | null {
  if (!(subtotal > 0)) return null
  const rest = cents(subtotal - Math.floor(subtotal))
  return rest > 0 ? rest : null
}

/** The discount that makes the subtotal pay `rate` of itself (0.95, 0.9). */
export const rateDiscount = (subtotal: number, rate: number): number => cents(subtotal * (1 - rate))

/** Even shares for `count` salesmen, the remainder on the last. */
export function salesmanShares(count: number): number[] {
  if (count <= 0) return []
  const each = cents(100 / count)
  const shares = Array.from({ length: count }, () => each)
  shares[count - 1] = cents(100 - each * (count - 1))
  return shares
}

/** True when the shares add up to 100 within 0.01. */
export const sharesComplete = (shares: number[]): boolean =>
  Math.abs(shares.reduce((sum, share) => sum + (Number(share) || 0), 0) - 100) <= 0.01 + 1e-9
