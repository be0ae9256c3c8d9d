// The rows of a combined payment being entered.
import { roundTo } from './lineArithmetic'

/** The order a payment dialog is about. */
export interface PaymentTarget {
  kind: 'purchase' | 'sales'
  id: number
  orderNo: string
  partyName: string
  total: number
}

export interface PaymentRow {
  amount: number
  pay_method: string
}

/** Total minus paid, not below 0, to 2 decimals. */
export const remainderOf = (total: number, paid: number): number => roundTo(Math.max(0, total - paid), 2)

/** The sum of the rows to 2 decimals. */
export const rowsSum = (rows: PaymentRow[]): number =>
  roundTo(
    rows.reduce((s, r) => s + (Number(r.amount) || 0), 0),
    2,
  )

/** Sets the last row to the remainder less the other rows, not below 0. */
export function settleRemainder(rows: PaymentRow[], remainder: number): void {
  if (rows.length === 0) return
  const others = rowsSum(rows.slice(0, -1))
  rows[rows.length - 1].amount = roundTo(Math.max(0, remainder - others), 2)
}

/** The rows worth sending: an amount above 0. */
export const rowsToSend = (rows: PaymentRow[]): PaymentRow[] =>
  rows.filter((r) => (Number(r.amount) || 0) > 0).map((r) => ({ pay_method: r.pay_method, amount: Number(r.amount) }))
