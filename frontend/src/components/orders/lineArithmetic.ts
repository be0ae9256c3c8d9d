// Quantity, price and amount of a document line: the two fields the user
// edited last stay, the third follows.

export type LineField = 'quantity' | 'price' | 'amount'

export interface LineValues {
  quantity: number
  price: number
  amount: number
}

/** `value` rounded half away from zero to `digits` decimals. */
export function roundTo(value: number, digits: number): number {
  if (!Number.isFinite(value)) return 0
  const scale = 10 ** digits
  return (Math.sign(value) * Math.round(Math.abs(value) * scale + Number.EPSILON)) / scale
}

/** quantity × price to 2 decimals. */
export const lineAmount = (quantity: number, price: number): number => roundTo(quantity * price, 2)

/**
 * Records that `field` was edited (history holds the fields edited last,
 * newest last, each once) and recomputes the third field in `line`.
 */
export function editLine(line: LineValues, history: LineField[], field: LineField): LineField[] {
  const next = history.filter((f) => f !== field)
  next.push(field)
  const kept = next.slice(-2)
  const has = (f: LineField) => kept.includes(f)
  if (has('quantity') && has('price')) {
    line.amount = lineAmount(line.quantity, line.price)
  } else if (has('quantity') && has('amount')) {
    if (line.quantity > 0) line.price = roundTo(line.amount / line.quantity, 4)
  } else if (has('price') && has('amount')) {
    if (line.price > 0) line.quantity = roundTo(line.amount / line.price, 4)
  } else if (field === 'amount') {
    if (line.quantity > 0) line.price = roundTo(line.amount / line.quantity, 4)
    else if (line.price > 0) line.quantity = roundTo(line.amount / line.price, 4)
  } else {
    line.amount = lineAmount(line.quantity, line.price)
  }
  return kept
}

/** Equal shares of 100 to 2 decimals, the last taking the remainder. */
export function equalShares(count: number): number[] {
  if (count <= 0) return []
  const each = Math.floor((100 / count) * 100) / 100
  const shares = Array.from({ length: count }, () => each)
  shares[count - 1] = roundTo(100 - each * (count - 1), 2)
  return shares
}

/** Today as YYYY-MM-DD in the local time zone. */
export function localToday(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`
}

/** A YYYY-MM-DD date plus `days` days, as YYYY-MM-DD ('' for a bad date). */
export function addDays(date: string, days: number): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date)
  if (!match) return ''
  const time = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])) + days * 86_400_000
  return new Date(time).toISOString().slice(0, 10)
}

/** Money with 2 decimals. */
export const money = (value: number): string => (Number(value) || 0).toFixed(2)

/** A quantity as an integer when whole, else 2 decimals without trailing zeros. */
export function quantityText(value: number): string {
  const n = Number(value) || 0
  if (Number.isInteger(n)) return String(n)
  return n.toFixed(2).replace(/\.?0+$/, '')
}
