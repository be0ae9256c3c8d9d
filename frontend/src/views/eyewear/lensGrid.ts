// Lens powers as a SPH × CYL grid: the generator's power ranges, the matrix
// cells by power, the colours of stock, and the order and purchase lines the
// lens pages build from chosen cells.
import type { LensCell } from '../../api/eyewear'
import { lineAmount, roundTo } from '../../components/orders/lineArithmetic'

export type { LensCell }

/** The most SKUs one generation may produce. */
export const MAX_GENERATED = 5000

/** A power as the SKUs keep it: two decimals, a minus sign only. */
export function powerText(value: number): string {
  const text = (Math.round(value * 100) / 100).toFixed(2)
  return text === '-0.00' ? '0.00' : text
}

/** A power text read as a number; a text that is not a number counts as 0. */
export function powerValue(text: string): number {
  const value = parseFloat(text)
  return Number.isFinite(value) ? value : 0
}

/** The distinct texts, in ascending numeric order. */
export function sortedPowers(texts: Iterable<string>): string[] {
  return [...new Set(texts)].sort((a, b) => powerValue(a) - powerValue(b))
}

/** The remark of a lens line: "SPH-2.00 CYL-0.50". */
export const LensPowerRemark = (sph: string, cyl: string): string => `SPH${sph} CYL${cyl}`

/** The two ranges and default price of the SKU generator. */
export interface PowerRange {
  start: number
  end: number
  step: number
}

export interface GeneratedSku {
  sph: string
  cyl: string
  sale_price: number
  selected: boolean
}

export type Generation =
  { ok: true; entries: GeneratedSku[]; sphs: string[]; cyls: string[] } | { ok: false; error: string }

/** The values of a range from its start upward while within the end (with a small tolerance). */
export function rangeValues(range: PowerRange): string[] {
  const values: string[] = []
  for (let i = 0; ; i++) {
    const value = range.start + i * range.step
    if (value > range.end + 0.001) break
    values.push(powerText(value))
  }
  return values
}

/** Checks the ranges and generates one selected entry per power pair. */
export function generateSkus(sph: PowerRange, cyl: PowerRange, salePrice: number): Generation {
  if (!(sph.step > 0) || !(cyl.step > 0)) return { ok: false, error: '步长必须大于0' }
  if (sph.start > sph.end) return { ok: false, error: 'SPH起始值必须小于结束值' }
  if (cyl.start > cyl.end) return { ok: false, error: 'CYL起始值必须小于结束值' }
  const sphs = rangeValues(sph)
  const cyls = rangeValues(cyl)
  const count = sphs.length * cyls.length
  if (count > MAX_GENERATED) return { ok: false, error: `生成数量 ${count} 过多，请缩小范围` }
  const entries: GeneratedSku[] = []
  for (const s of sphs) for (const c of cyls) entries.push({ sph: s, cyl: c, sale_price: salePrice, selected: true })
  return { ok: true, entries, sphs, cyls }
}

/** The key of a power pair in the grid's maps. */
export const cellKey = (sph: string, cyl: string): string => `${sph}|${cyl}`

export interface GridAxes<T> {
  sphs: string[]
  cyls: string[]
  /** The first cell of each power pair. */
  byPair: Map<string, T>
}

/** Rows, columns and the cells by pair of a list of cells. */
export function gridAxes<T extends { sph: string; cyl: string }>(cells: T[]): GridAxes<T> {
  const byPair = new Map<string, T>()
  for (const cell of cells) {
    const key = cellKey(cell.sph, cell.cyl)
    if (!byPair.has(key)) byPair.set(key, cell)
  }
  return { sphs: sortedPowers(cells.map((c) => c.sph)), cyls: sortedPowers(cells.map((c) => c.cyl)), byPair }
}

/** The alert threshold T of the matrix page: the SKU minimum of an active setting, else 1. */
export function alertThreshold(info: { sku_min_qty: number; alert_active: number } | null): number {
  if (info && info.alert_active === 1 && info.sku_min_qty > 0) return info.sku_min_qty
  return 1
}

export const belowAlert = (quantity: number, threshold: number): boolean => quantity >= 0 && quantity < threshold

export type StockColour = 'none' | 'empty' | 'few' | 'plenty'

/** The colour of a matrix cell: grey without SKU or below zero, red at 0, yellow 1–3, green above. */
export function stockColour(cell: { quantity: number } | undefined): StockColour {
  if (!cell || cell.quantity < 0) return 'none'
  if (cell.quantity === 0) return 'empty'
  if (cell.quantity <= 3) return 'few'
  return 'plenty'
}

/** The last segment of a box path. */
export const lastSegment = (path: string): string => path.slice(path.lastIndexOf('/') + 1)

/** A chosen cell with its quantity and price, as the purchase tables keep it. */
export interface PurchasePick {
  cell: LensCell
  quantity: number
  price: number
}

/** The restock suggestion of a cell: max(T − quantity, 1) at the last price, else 60 % of the sale price. */
export function restockPick(cell: LensCell, threshold: number, lastPrices: Record<string, number>): PurchasePick {
  const last = lastPrices[String(cell.sku_id)]
  return {
    cell,
    quantity: Math.max(threshold - cell.quantity, 1),
    price: last !== undefined ? last : roundTo(cell.sale_price * 0.6, 2),
  }
}

/** A newly chosen cell of the batch purchase: 10 at 60 % of the sale price. */
export const batchPick = (cell: LensCell): PurchasePick => ({ cell, quantity: 10, price: cell.sale_price * 0.6 })

/** One purchase line of a chosen cell. */
export interface LensPurchaseLine {
  product_id: number
  sku_id: number
  quantity: number
  price: number
  amount: number
  remark: string
}

/** The purchase lines of chosen cells; `round` gives amounts to two decimals. */
export function purchaseLines(productId: number, picks: PurchasePick[], round: boolean): LensPurchaseLine[] {
  return picks.map((p) => ({
    product_id: productId,
    sku_id: p.cell.sku_id,
    quantity: p.quantity,
    price: p.price,
    amount: round ? lineAmount(p.quantity, p.price) : p.quantity * p.price,
    remark: LensPowerRemark(p.cell.sph, p.cell.cyl),
  }))
}

export const picksTotal = (picks: PurchasePick[]): number => picks.reduce((s, p) => s + p.quantity * p.price, 0)

// ---- the entry dialog of the sales editor ----

/** A number typed into a cell or the uniform price; 0 when it does not read. */
export function typedNumber(text: string): number {
  const value = Number(String(text ?? '').trim())
  return Number.isFinite(value) ? value : 0
}

/** The line the entry dialog hands to the sales editor. */
export interface MatrixOrderLine {
  product_id: number
  product_name: string
  sku_id: number
  quantity: number
  price: number
  remark: string
}

export interface MatrixEntry {
  /** Cells with an entered quantity above 0. */
  filled: { cell: LensCell; quantity: number; price: number }[]
  quantity: number
  amount: number
  /** Filled cells asking more than their stock. */
  short: { cell: LensCell; quantity: number }[]
}

/** The filled cells of the dialog with their unit prices (uniform price above 0, else the SKU's sale price). */
export function matrixEntry(cells: LensCell[], typed: Record<number, string>, uniformText: string): MatrixEntry {
  const uniform = typedNumber(uniformText)
  const filled = cells
    .map((cell) => ({
      cell,
      quantity: typedNumber(typed[cell.sku_id] ?? ''),
      price: uniform > 0 ? uniform : cell.sale_price || 0,
    }))
    .filter((f) => f.quantity > 0)
  return {
    filled,
    quantity: filled.reduce((s, f) => s + f.quantity, 0),
    amount: filled.reduce((s, f) => s + f.quantity * f.price, 0),
    short: filled.filter((f) => f.quantity > f.cell.quantity).map((f) => ({ cell: f.cell, quantity: f.quantity })),
  }
}

export function matrixOrderLines(productId: number, productName: string, entry: MatrixEntry): MatrixOrderLine[] {
  return entry.filled.map((f) => ({
    product_id: productId,
    product_name: productName,
    sku_id: f.cell.sku_id,
    quantity: f.quantity,
    price: roundTo(f.price, 2),
    remark: LensPowerRemark(f.cell.sph, f.cell.cyl),
  }))
}

/** The purchase lines for the short cells: what is missing, rounded up, at no price. */
export function shortageLines(productId: number, entry: MatrixEntry): LensPurchaseLine[] {
  return entry.short.map((s) => ({
    product_id: productId,
    sku_id: s.cell.sku_id,
    quantity: Math.ceil(s.quantity - Math.max(s.cell.quantity, 0)),
    price: 0,
    amount: 0,
    remark: LensPowerRemark(s.cell.sph, s.cell.cyl),
  }))
}

/** A line of the sales editor made from a line of the entry dialog. */
export const salesLineOf = (line: MatrixOrderLine) => ({
  product_id: line.product_id,
  product_name: line.product_name,
  product_code: '',
  sku_id: line.sku_id,
  unit: '片',
  unit_factor: 1,
  quantity: line.quantity,
  price: line.price,
  amount: lineAmount(line.quantity, line.price),
  remark: line.remark,
})

// ---- contact lenses ----

export type DaysColour = 'expired' | 'urgent' | 'soon' | 'fine'

/** The badge colour by days left: black below 0, red up to 30, yellow up to 90, green above. */
export function daysColour(days: number): DaysColour {
  if (days < 0) return 'expired'
  if (days <= 30) return 'urgent'
  if (days <= 90) return 'soon'
  return 'fine'
}

/** The text of a days-left badge. */
export const daysLeftText = (days: number): string => (days < 0 ? `已过期 ${-days}天` : `${days}天`)

/** Whole days, rounded down, from now to the expiry date read as midnight UTC. */
export function daysUntil(expiry: string, now: Date = new Date()): number {
  const at = Date.parse(`${expiry}T00:00:00Z`)
  if (Number.isNaN(at)) return 0
  return Math.floor((at - now.getTime()) / 86_400_000)
}

/** The colour of a contact lens's stock: red at 0, yellow up to 5, green above. */
export function lensStockColour(quantity: number): 'empty' | 'few' | 'plenty' {
  if (quantity <= 0) return 'empty'
  if (quantity <= 5) return 'few'
  return 'plenty'
}
