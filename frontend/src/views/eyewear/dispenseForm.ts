// The dispensing page's own logic: the lines it builds from matches,
// products and packages, its totals with stored value and points, the
// request it sends and the texts of its results. Pure functions.
import type {
  DispenseItem,
  DispenseItemType,
  DispenseRequest,
  DispenseResult,
  EyewearPackage,
  LensMatch,
  PrescriptionRow,
} from '../../api/eyewear'
import { lineAmount, money } from '../../components/orders/lineArithmetic'
import { cents, type PointRule } from '../pos/posTotals'
import { fieldNumber } from './rxTexts'

const ITEM_TYPE_LABELS: Record<string, string> = {
  lens_od: '镜片(右)',
  lens_os: '镜片(左)',
  frame: '镜架',
  contact: '隐形眼镜',
  care: '护理品',
  package: '套餐',
}

/** The label of a line kind; kinds without one are shown as they are. */
export const itemTypeLabel = (itemType: string): string =>
  Object.hasOwn(ITEM_TYPE_LABELS, itemType) ? ITEM_TYPE_LABELS[itemType] : itemType

/** The kinds the product pickers add, with their labels. */
export const PRODUCT_KINDS = [
  { type: 'frame', label: '镜架' },
  { type: 'contact', label: '隐形眼镜' },
  { type: 'care', label: '护理品' },
] as const satisfies readonly { type: DispenseItemType; label: string }[]

export type ProductKind = (typeof PRODUCT_KINDS)[number]['type']

/** Two decimals without a "-0.00". */
function power(value: number): string {
  const text = fieldNumber(value).toFixed(2)
  return text === '-0.00' ? '0.00' : text
}

/** The line under a prescription's number: date, " · OD " sph/cyl, " · OS " sph/cyl. */
export const rxButtonText = (rx: PrescriptionRow): string =>
  `${rx.rx_date} · OD ${power(rx.od_sph)}/${power(rx.od_cyl)} · OS ${power(rx.os_sph)}/${power(rx.os_cyl)}`

const blankLine = (): Omit<DispenseItem, 'item_type' | 'product_id' | 'product_name' | 'price'> => ({
  sku_id: 0,
  unit: '',
  quantity: 1,
  sph: 0,
  cyl: 0,
  axis: 0,
  add_power: 0,
  remark: '',
})

/** The lens line of a match for one eye, with the axis and addition of the prescription's eye. */
export function lensLine(eye: 'od' | 'os', match: LensMatch, rx: PrescriptionRow | null): DispenseItem {
  return {
    ...blankLine(),
    item_type: eye === 'od' ? 'lens_od' : 'lens_os',
    product_id: match.product_id,
    sku_id: match.sku_id,
    product_name: `${match.product_name} ${match.sph}/${match.cyl}`,
    price: fieldNumber(match.sale_price),
    sph: fieldNumber(match.sph),
    cyl: fieldNumber(match.cyl),
    axis: rx ? Math.round(fieldNumber(eye === 'od' ? rx.od_axis : rx.os_axis)) : 0,
    add_power: rx ? fieldNumber(eye === 'od' ? rx.od_add : rx.os_add) : 0,
    remark: eye === 'od' ? '右眼' : '左眼',
  }
}

/** A lens can be added only while the match shows stock. */
export const canAddLens = (match: LensMatch): boolean => fieldNumber(match.quantity) > 0

/** A frame, contact-lens or care line at the product's sale price (0 when the product is not in the list). */
export function productLine(
  kind: ProductKind,
  product: { id: number; name: string },
  products: readonly { id: number; sale_price: number }[],
): DispenseItem {
  const listed = products.find((p) => p.id === product.id)
  return {
    ...blankLine(),
    item_type: kind,
    product_id: product.id,
    product_name: product.name,
    price: listed ? fieldNumber(listed.sale_price) : 0,
  }
}

/** A package sold as one line under its own name; its parts are not listed. */
export function packageLine(pkg: EyewearPackage): DispenseItem {
  return {
    ...blankLine(),
    item_type: 'package',
    product_id: 0,
    product_name: `套餐-${pkg.name}`,
    price: fieldNumber(pkg.package_price),
    remark: pkg.description ?? '',
  }
}

/** A package as the select lists it. */
export const packageOptionText = (pkg: EyewearPackage): string => `${pkg.name} ¥${money(pkg.package_price)}`

export interface TotalsInput {
  lines: readonly { quantity: number; price: number }[]
  needProcessing: boolean
  processFee: number
  /** The chosen member's wallet; null without a member. */
  member: { balance: number; points: number } | null
  usePoints: boolean
  /** The stored value entered. */
  storedValue: number
  rule: PointRule
}

export interface Totals {
  total: number
  pointsUsed: number
  pointsValue: number
  /** The part paid from stored value. */
  storedValue: number
  /** What the pay method takes. */
  rest: number
}

export function dispenseTotals(input: TotalsInput): Totals {
  const goods = input.lines.reduce((sum, l) => sum + fieldNumber(l.quantity) * fieldNumber(l.price), 0)
  const total = cents(goods + (input.needProcessing ? fieldNumber(input.processFee) : 0))
  const perYuan = fieldNumber(input.rule.points_per_yuan)
  let pointsUsed = 0
  if (input.usePoints && input.member && perYuan > 0) {
    // A hair above the product keeps 26500.0000001 from losing a point to 26499.
    const cap = Math.floor(((total * fieldNumber(input.rule.max_deduct_pct)) / 100) * perYuan + 1e-9)
    pointsUsed = Math.max(0, Math.min(Math.floor(fieldNumber(input.member.points)), cap))
  }
  const pointsValue = perYuan > 0 ? cents(pointsUsed / perYuan) : 0
  const entered = Math.max(0, fieldNumber(input.storedValue))
  const balance = input.member ? Math.max(0, fieldNumber(input.member.balance)) : 0
  const storedValue = Math.min(entered, balance, Math.max(0, total - pointsValue))
  const rest = Math.max(0, cents(total - pointsValue - storedValue))
  return { total, pointsUsed, pointsValue, storedValue, rest }
}

/** "合计 ¥…" followed by the stored-value and points parts when either is above 0. */
export function totalText(t: Totals): string {
  let text = `合计 ¥${money(t.total)}`
  if (t.storedValue > 0 || t.pointsValue > 0) text += ` − 储值 ¥${money(t.storedValue)} − 积分 ¥${money(t.pointsValue)}`
  return text
}

/** The points switch's words, on or off. */
export function pointsSwitchText(on: boolean, totals: Totals, points: number, rule: PointRule): string {
  const inner = on
    ? `用 ${totals.pointsUsed} 分抵 ¥${money(totals.pointsValue)}`
    : `持有 ${points} 分，${rule.points_per_yuan}分=1元`
  return `积分抵现（${inner}）`
}

/** The page's own refusal before anything is sent, or '' when the form can go. */
export function submitRefusal(memberId: number, lines: readonly unknown[]): string {
  if (!(memberId > 0)) return '请选择会员'
  if (lines.length === 0) return '请添加商品明细'
  return ''
}

export interface DispenseForm {
  memberId: number
  prescriptionId: number
  lines: DispenseItem[]
  needProcessing: boolean
  processMode: string
  outsourceFactory: string
  expectDate: string
  processFee: number
  remark: string
  payMethod: string
}

/** The form of a new dispensing: no member, no lines, processing on ("self"), cash. */
export const newDispenseForm = (): DispenseForm => ({
  memberId: 0,
  prescriptionId: 0,
  lines: [],
  needProcessing: true,
  processMode: 'self',
  outsourceFactory: '',
  expectDate: '',
  processFee: 0,
  remark: '',
  payMethod: 'cash',
})

/** The request of a form with its totals: one pay line for the rest when there is one. */
export function dispenseRequest(form: DispenseForm, totals: Totals): DispenseRequest {
  return {
    member_id: form.memberId,
    prescription_id: form.prescriptionId > 0 ? form.prescriptionId : 0,
    warehouse_id: 0,
    order_date: '',
    package_id: 0,
    items: form.lines.map((line) => ({
      ...line,
      unit: '',
      quantity: fieldNumber(line.quantity),
      price: fieldNumber(line.price),
    })),
    process_mode: form.processMode,
    outsource_factory: form.outsourceFactory,
    expect_date: form.expectDate,
    process_fee: form.needProcessing ? fieldNumber(form.processFee) : 0,
    need_processing: form.needProcessing,
    remark: form.remark,
    pay_lines: totals.rest > 0 ? [{ pay_method: form.payMethod, amount: totals.rest }] : [],
    balance_amount: totals.storedValue,
    points_used: totals.pointsUsed,
    points_value: totals.pointsValue,
  }
}

/** "¥" and quantity × price of a line. */
export const lineAmountText = (line: { quantity: number; price: number }): string =>
  `¥${money(lineAmount(fieldNumber(line.quantity), fieldNumber(line.price)))}`

/** Warnings that say the wallet or the payment did not get booked. */
const MONEY_WARNINGS = ['会员积分累计失败：', '收款登记失败：']

/**
 * The note after the sales-order number: "并收款" only when the wallet and
 * the payment went through.
 */
export function completionNote(result: Pick<DispenseResult, 'total_amount' | 'warnings'>): string {
  const moneyFailed = (result.warnings ?? []).some((w) => MONEY_WARNINGS.some((prefix) => w.startsWith(prefix)))
  return `（${moneyFailed ? '已审核出库' : '已审核出库并收款'} ¥${money(result.total_amount)}）`
}

/** The processing-order line of the completion view, '' when none was made. */
export const processingNote = (orderNo: string): string =>
  orderNo ? `加工单：${orderNo}（已关联销售单，可在配镜加工单页面跟踪）` : ''

/**
 * A failure after the sales order was saved begins "销售单 " and names the
 * order ("销售单 SO… 已审核出库，但…"): the text around the number and the
 * number (empty when it cannot be read). Null for other failures.
 */
export function savedOrderFailure(message: string): { before: string; orderNo: string; after: string } | null {
  if (!message.startsWith('销售单 ')) return null
  const found = /^(销售单 )(\S+)( [\s\S]*)$/.exec(message)
  if (!found) return { before: message, orderNo: '', after: '' }
  return { before: found[1], orderNo: found[2], after: found[3] }
}
