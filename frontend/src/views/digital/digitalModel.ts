// The arithmetic and texts of the digital-products pages: line subtotals and
// totals, template import, state labels, warranty reminders and the series
// of the price chart.
import type { AssemblyOrderItem, BomTemplate, PricePoint, WarrantyRecord } from '../../api/digital'
import { lineAmount, money, roundTo } from '../../components/orders/lineArithmetic'

export interface Choice {
  value: string
  label: string
}

/** Component types of template lines. */
export const bomTypeOptions: Choice[] = [
  { value: 'cpu', label: 'CPU' },
  { value: 'motherboard', label: '主板' },
  { value: 'memory', label: '内存' },
  { value: 'storage', label: '硬盘' },
  { value: 'gpu', label: '显卡' },
  { value: 'psu', label: '电源' },
  { value: 'case', label: '机箱' },
  { value: 'cooler', label: '散热' },
  { value: 'fan', label: '风扇' },
  { value: 'phone', label: '手机' },
  { value: 'tablet', label: '平板' },
  { value: 'wearable', label: '穿戴' },
  { value: 'other', label: '其他' },
]

/** Component types of assembly and disassembly lines. */
export const partTypeOptions: Choice[] = [
  { value: 'cpu', label: 'CPU' },
  { value: 'gpu', label: '显卡' },
  { value: 'motherboard', label: '主板' },
  { value: 'ram', label: '内存' },
  { value: 'storage', label: '硬盘/SSD' },
  { value: 'psu', label: '电源' },
  { value: 'case', label: '机箱' },
  { value: 'cooler', label: '散热器' },
  { value: 'monitor', label: '显示器' },
  { value: 'keyboard', label: '键盘' },
  { value: 'mouse', label: '鼠标' },
  { value: 'other', label: '其他' },
]

export const disassemblyReasons = ['客退拆机', '故障回收', '二手拆件', '其他']

/** "¥" and two decimals. */
export function yuan(value: number | null | undefined): string {
  return '¥' + money(Number(value))
}

/** A quantity entry as a line keeps it: at least 1. */
export function lineQuantity(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) && n >= 1 ? n : 1
}

/** A price entry: a number, 0 when not one. */
export function linePrice(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

export function subtotal(quantity: number, price: number): number {
  return lineAmount(linePrice(quantity), linePrice(price))
}

/** Σ quantity × price over the lines, to cents. */
export function linesTotal<T>(lines: T[], quantity: (line: T) => number, price: (line: T) => number): number {
  return roundTo(
    lines.reduce((sum, line) => sum + linePrice(quantity(line)) * linePrice(price(line)), 0),
    2,
  )
}

export function orderStatusLabel(status: number): string {
  return status === 2 ? '已完成' : '草稿'
}

export const snStateLabels: Record<string, string> = {
  in_stock: '在库',
  sold: '已售',
  assembled: '已组装',
  returned: '已退',
  repairing: '维修中',
  scrapped: '报废',
}

export function snStateLabel(status: string): string {
  return Object.hasOwn(snStateLabels, status) ? snStateLabels[status] : status
}

/** The lines of a text area, trimmed, empty lines dropped. */
export function nonEmptyLines(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
}

/** Every line of a text area, trimmed, empty lines kept (they pair by position). */
export function pairedLines(text: string): string[] {
  return text === '' ? [] : text.split('\n').map((line) => line.trim())
}

/** The number list after a scan: the scanned text appended as a line of its own. */
export function appendScan(list: string, scanned: string): string {
  const sn = scanned.trim()
  if (sn === '') return list
  if (list === '' || list.endsWith('\n')) return list + sn
  return list + '\n' + sn
}

export function remainingText(daysLeft: number): string {
  return daysLeft < 0 ? `已过保 ${Math.abs(daysLeft)} 天` : `剩 ${daysLeft} 天`
}

export function reminderText(row: WarrantyRecord): string {
  const left = row.days_left >= 0 ? `（剩余${row.days_left}天）` : '（已过保）'
  return (
    `【保修提醒】${row.customer_name || '客户'}您好，您购买的 ${row.product_name}（SN: ${row.sn}）` +
    `保修将于 ${row.warranty_end} 到期${left}，如需续保或检修请联系我们。`
  )
}

/** A line of the assembly editor; `cost_price` is the unit price. */
export type AssemblyLine = Omit<AssemblyOrderItem, 'id' | 'order_id'>

export function emptyAssemblyLine(): AssemblyLine {
  return {
    product_id: 0,
    product_name: '',
    component_type: 'other',
    quantity: 1,
    cost_price: 0,
    amount: 0,
    sn: '',
    remark: '',
  }
}

/** A line counts as named once it has a product (or a name carried over). */
export function lineNamed(line: { product_id: number; product_name: string }): boolean {
  return line.product_id > 0 || line.product_name.trim() !== ''
}

export interface TemplateImport {
  lines: AssemblyLine[]
  salePrice: number
  templateId: number
}

/**
 * A template imported into an assembly order: the named lines stay, the
 * template's lines follow, and the order keeps its own selling price unless
 * it is 0.
 */
export function importTemplate(lines: AssemblyLine[], template: BomTemplate, salePrice: number): TemplateImport {
  const kept = lines.filter(lineNamed)
  const added = (template.items ?? []).map((item) => {
    const quantity = item.quantity || 1
    const price = item.price || 0
    return {
      ...emptyAssemblyLine(),
      product_id: item.product_id,
      product_name: item.product_name,
      component_type: item.component_type || 'other',
      quantity,
      cost_price: price,
      amount: subtotal(quantity, price),
    }
  })
  return {
    lines: [...kept, ...added],
    salePrice: salePrice !== 0 ? salePrice : template.suggest_price,
    templateId: template.id,
  }
}

/** The label of a template in the import menu. */
export function templateMenuLabel(template: BomTemplate): string {
  return `${template.name} (¥${Math.round(template.total_cost)})`
}

export const priceTypes: Choice[] = [
  { value: 'purchase', label: '采购价' },
  { value: 'sale', label: '销售价' },
  { value: 'peer', label: '同行价' },
  { value: 'manual', label: '手动' },
]

const priceTypeColours: Record<string, string> = {
  purchase: '#2563eb',
  sale: '#16a34a',
  peer: '#ea580c',
  manual: '#7c3aed',
}

/** The colour of a price type's line and legend entry. */
export function priceTypeColour(type: string): string {
  return Object.hasOwn(priceTypeColours, type) ? priceTypeColours[type] : '#6b7280'
}

export function priceTypeLabel(type: string): string {
  return priceTypes.find((t) => t.value === type)?.label ?? type
}

export interface TrendSeries {
  /** One category per point, in the order received. */
  categories: string[]
  /** One line per price type present, its values at the points of that type, null elsewhere. */
  lines: { type: string; name: string; values: (number | null)[] }[]
  /** The lowest and highest price. */
  low: number
  highest: number
  /** The top of the scale: the highest price, or the lowest + 1 when they are equal. */
  high: number
}

/** The chart's data: points evenly spaced as received, one line per type. */
export function trendSeries(points: PricePoint[]): TrendSeries {
  const categories = points.map((p) => p.recorded_at)
  const types: string[] = []
  for (const p of points) if (!types.includes(p.price_type)) types.push(p.price_type)
  const lines = types.map((type) => ({
    type,
    name: priceTypeLabel(type),
    values: points.map((p) => (p.price_type === type ? p.price : null)),
  }))
  const prices = points.map((p) => p.price)
  const low = prices.length ? Math.min(...prices) : 0
  const highest = prices.length ? Math.max(...prices) : 0
  return { categories, lines, low, highest, high: highest === low ? low + 1 : highest }
}

/** The hint of one point: its time, type, price and source. */
export function pointHint(point: PricePoint): string {
  return `${point.recorded_at}\n${priceTypeLabel(point.price_type)} ¥${point.price}\n${point.source}`
}

/** The table of points, newest first. */
export function newestFirst(points: PricePoint[]): PricePoint[] {
  return [...points].reverse()
}

/** A disassembly keeps its reason in the remark, before the note: "故障回收；屏幕碎". */
export function joinReason(reason: string, note: string): string {
  return [reason.trim(), note.trim()].filter((part) => part !== '').join('；')
}

/** The reason (one of `reasons`) and the note of a remark joined by `joinReason`. */
export function splitReason(remark: string, reasons: string[] = disassemblyReasons): { reason: string; note: string } {
  for (const reason of reasons) {
    if (remark === reason) return { reason, note: '' }
    if (remark.startsWith(reason + '；')) return { reason, note: remark.slice(reason.length + 1) }
  }
  return { reason: '', note: remark }
}
