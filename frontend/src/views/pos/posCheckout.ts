// The checkout of a till sale: the checks before anything is saved, the
// order with its discounted lines and remark, then the save, the card or
// member charge (each undone by deleting the order when it fails), the
// payment rows and the cash log, and the receipt record. The operations are
// passed in, so the steps run the same in the screen and in tests.
import type { SalesOrder } from '../../api/orders'
import type { PaymentLine } from '../../api/finance'
import type { PosShift } from '../../api/pos'
import type { OrderAllocation } from '../../api/stockDocuments'
import { thrownText, type PsiResult } from '../../api/psi'
import type { VipCardPayLine, VipCloudState, VipPosPayAnswer } from '../../api/wallet'
import type { PrintDocData } from '../../components/orders/printDoc'
import { cents, money, numberOf, type Totals } from './posTotals'

/** A cart line as the checkout reads it. */
export interface CheckoutLine {
  product_id: number
  product_name: string
  product_code: string
  unit: string
  quantity: number
  price: number
  amount: number
  manual_price: boolean
}

export interface PayChoice {
  value: string
  label: string
  cash: boolean
}

/** The member of a sale. */
export interface CheckoutMember {
  id: number
  member_no: string
  name: string
  discount: number
  balance: number
  points: number
}

/** A stored-value card line as typed. */
export interface CardLine {
  card_no: string
  pin: string
  amount: string
}

/** Everything the checkout reads from the screen. */
export interface CheckoutInput {
  shiftId: number | null
  lines: CheckoutLine[]
  warehouseId: number | null
  warehouseName: string
  salesmen: { member_id: number; member_name: string; share_percent: number }[]
  /** The salesmen's shares do not add up to 100. */
  sharesOff: boolean
  payMethod: string
  methods: PayChoice[]
  member: CheckoutMember | null
  totals: Totals
  cardLines: CardLine[]
  /** The method paying what the cards leave; '' = none chosen. */
  secondMethod: string
  receivedText: string
  customerId: number
  customerName: string
  remark: string
  batches: OrderAllocation[]
  cashierName: string
  /** Today's local date, YYYY-MM-DD. */
  today: string
}

/** A refusal before anything is saved, and what the screen does with it. */
export interface CheckoutRefusal {
  message: string
  action?: 'opening' | 'focusReceived'
}

const kExtraLabels: Record<string, string> = {
  balance: '储值',
  stored_card: '储值卡',
  points: '积分抵现',
  card: '银行卡',
  other: '其他',
}

/** The label of a pay key: the book's method, else the wallet and card keys, else the code itself. */
export function payLabel(methods: PayChoice[], key: string): string {
  const known = methods.find((m) => m.value === key)
  if (known) return known.label
  return Object.hasOwn(kExtraLabels, key) ? kExtraLabels[key]! : key
}

/** True for an ordinary method with the cash flag. */
export function isCashType(methods: PayChoice[], key: string): boolean {
  if (key === 'balance' || key === 'stored_card') return false
  return methods.find((m) => m.value === key)?.cash ?? false
}

/** The card lines that take part: any with a number, a PIN or an amount above 0. */
export function cardsToCharge(lines: CardLine[]): VipCardPayLine[] {
  return lines
    .filter((l) => l.card_no.trim() !== '' || l.pin !== '' || numberOf(l.amount) > 0)
    .map((l) => ({ card_no: l.card_no.trim(), pin: l.pin.trim(), amount: cents(numberOf(l.amount)) }))
}

/** Checks 1 to 6: the first that fails refuses the checkout. */
export function checkCheckout(input: CheckoutInput): CheckoutRefusal | null {
  const { totals } = input
  const due = totals.due
  if (input.shiftId === null) return { message: '请先开班再进行收银', action: 'opening' }
  if (input.lines.length === 0) return { message: '购物车为空' }
  if (!input.warehouseId) return { message: '请选择仓库' }
  if (input.salesmen.length > 0 && input.sharesOff) return { message: '销售员分成比例合计必须等于100%' }
  if (input.payMethod === 'balance') {
    if (!input.member) return { message: '储值支付需先选择会员' }
    if (cents(input.member.balance) < due) {
      return { message: `会员余额不足：当前 ¥${money(input.member.balance)}，应付 ¥${money(due)}` }
    }
  }
  if (totals.pointsUsed > 0 && !input.member) return { message: '积分抵现需先选择会员' }
  if (input.payMethod === 'stored_card') {
    const cards = cardsToCharge(input.cardLines)
    if (cards.length === 0) return { message: '请填写至少一张储值卡' }
    if (cards.some((c) => c.card_no === '' || !(c.amount > 0))) return { message: '每张卡需填写卡号且金额大于 0' }
    if (new Set(cards.map((c) => c.card_no)).size !== cards.length)
      return { message: '同一张卡不能重复使用，请合并金额' }
    if (totals.cardTotal > due) return { message: `储值卡合计 ¥${money(totals.cardTotal)} 超过应收 ¥${money(due)}` }
    if (totals.remainder > 0 && input.secondMethod === '') {
      return { message: `尚有 ¥${money(totals.remainder)} 未覆盖，请选择其余收款方式` }
    }
  }
  if (isCashType(input.methods, input.payMethod)) {
    if (input.receivedText.trim() === '') return { message: '请输入实收现金金额', action: 'focusReceived' }
    const short = cents(due - totals.received)
    if (short > 0) return { message: `实收金额不足，差 ¥${money(short)}` }
  }
  return null
}

/**
 * The amounts the order's lines carry: each line after the member discount
 * (hand-priced lines keep theirs) with its share of the whole-order
 * discount, in proportion, in cents, the rounding remainder on the last line
 * (on the largest when the last cannot take it), so that they add up to the
 * base.
 */
export function discountedAmounts(lines: CheckoutLine[], factor: number, base: number): number[] {
  const after = lines.map((l) => (l.manual_price ? l.amount : l.amount * factor))
  const sum = after.reduce((s, a) => s + a, 0)
  const target = cents(Math.max(0, base))
  if (lines.length === 0) return []
  if (!(sum > 0) || target === 0) return lines.map(() => 0)
  const amounts = after.map((a) => Math.max(0, cents((a * target) / sum)))
  const last = amounts.length - 1
  const rest = cents(target - amounts.reduce((s, a) => s + a, 0))
  if (amounts[last]! + rest >= 0) {
    amounts[last] = cents(amounts[last]! + rest)
  } else {
    const largest = amounts.indexOf(Math.max(...amounts))
    amounts[largest] = cents(amounts[largest]! + rest)
  }
  return amounts
}

/** The order's remark: the payment, the discounts, the member and the cashier's own text, joined by " | ". */
export function orderRemark(input: CheckoutInput): string {
  const { totals } = input
  const parts = [`POS-${payLabel(input.methods, input.payMethod)}`]
  if (input.payMethod === 'stored_card') {
    let cards = `储值卡×${cardsToCharge(input.cardLines).length} ¥${money(totals.cardTotal)}`
    if (totals.remainder > 0) {
      cards += ` + ${payLabel(input.methods, input.secondMethod)} ¥${money(totals.remainder)}`
    }
    parts.push(cards)
  }
  if (totals.discount > 0) parts.push(`折扣 ¥${money(totals.discount)}`)
  if (input.member) {
    parts.push(`会员 ${input.member.name}(${input.member.member_no})`)
    if (totals.memberDiscount > 0) parts.push(`会员折扣 ¥${money(totals.memberDiscount)}`)
    if (totals.pointsUsed > 0) parts.push(`积分抵现 ${totals.pointsUsed}分 ¥${money(totals.pointsValue)}`)
  }
  const own = input.remark.trim()
  if (own !== '') parts.push(own)
  return parts.join(' | ')
}

/** Step 7: the draft order of the sale. */
export function buildOrder(input: CheckoutInput): SalesOrder {
  const amounts = discountedAmounts(input.lines, input.totals.factor, input.totals.base)
  return {
    id: 0,
    order_no: '',
    customer_id: input.customerId,
    customer_name: input.customerId > 0 ? input.customerName : '',
    vip_member_id: input.member?.id ?? 0,
    vip_member_name: '',
    warehouse_id: input.warehouseId ?? 0,
    warehouse_name: '',
    order_date: input.today,
    total_amount: 0,
    total_qty: 0,
    paid_amount: input.totals.due,
    payment_status: 2,
    audit_status: 0,
    status: 1,
    remark: orderRemark(input),
    operator_id: 0,
    operator_name: '',
    created_at: '',
    items: input.lines.map((l, i) => {
      const amount = amounts[i] ?? 0
      return {
        id: 0,
        order_id: 0,
        product_id: l.product_id,
        sku_id: 0,
        product_name: l.product_name,
        product_code: l.product_code,
        unit: l.unit,
        unit_factor: 1,
        quantity: l.quantity,
        // The save works a zero amount out of quantity × price again.
        price: amount > 0 ? l.price : 0,
        amount,
        remark: '',
      }
    }),
    salesmen: input.salesmen.map((s) => ({ ...s })),
    batches: input.batches.map((b) => ({ ...b })),
  }
}

/** Step 11: the payment rows of the sale. */
export function paymentLines(input: CheckoutInput): PaymentLine[] {
  const { totals } = input
  const lines: PaymentLine[] = []
  if (input.payMethod === 'stored_card') {
    if (totals.cardTotal > 0) lines.push({ pay_method: 'stored_card', amount: totals.cardTotal })
    if (totals.remainder > 0) lines.push({ pay_method: input.secondMethod, amount: totals.remainder })
  } else if (totals.due > 0) {
    lines.push({ pay_method: input.payMethod, amount: totals.due })
  }
  if (totals.pointsValue > 0) lines.push({ pay_method: 'points', amount: totals.pointsValue })
  return lines
}

/** The bound operations the checkout calls. */
export interface CheckoutOps {
  saveOrder(order: SalesOrder): Promise<PsiResult<SalesOrder>>
  deleteOrder(id: number): Promise<PsiResult<unknown>>
  cardPay(orderId: number, lines: VipCardPayLine[]): Promise<PsiResult<unknown>>
  cardReverse(orderId: number, lines: VipCardPayLine[]): Promise<PsiResult<unknown>>
  vipPay(
    memberId: number,
    orderId: number,
    balanceUsed: number,
    pointsUsed: number,
    earnAmount: number,
  ): Promise<PsiResult<VipPosPayAnswer>>
  recordVipSale(shiftId: number, orderId: number, storedValue: number, pointsValue: number): Promise<unknown>
  registerPayment(orderId: number, lines: PaymentLine[]): Promise<PsiResult<unknown>>
  recordSale(shiftId: number, orderId: number, amount: number): Promise<PsiResult<PosShift | null>>
}

export type CheckoutOutcome =
  | { done: false; notice: string }
  | {
      done: true
      order: SalesOrder
      /** Warnings of a completed sale, for the notice. */
      warnings: string[]
      /** The unregistered payment, also shown on the receipt; '' when recorded. */
      paymentWarning: string
      /** The member's wallet after the booking, when it was booked. */
      memberState: VipCloudState | null
      /** The shift answered by the cash-sale row, when it answered one. */
      shift: PosShift | null
      /** Stored value or points were used: the shift and its cash log are read again. */
      reloadShift: boolean
    }

/** A call's answer, or its failure text; a rejected call counts as a failure. */
async function run<T>(
  call: () => Promise<PsiResult<T>>,
): Promise<{ ok: true; data?: T } | { ok: false; text: string }> {
  try {
    const answer = await call()
    if (answer?.success) return { ok: true, data: answer.data }
    return { ok: false, text: answer?.message ?? '' }
  } catch (error) {
    return { ok: false, text: thrownText(error, '') }
  }
}

/** Steps 7 to 12, after checkCheckout passed. */
export async function runCheckout(input: CheckoutInput, ops: CheckoutOps): Promise<CheckoutOutcome> {
  const { totals } = input
  const shiftId = input.shiftId ?? 0
  const saved = await run(() => ops.saveOrder(buildOrder(input)))
  if (!saved.ok) return { done: false, notice: `结算失败：${saved.text}` }
  const order = saved.data!
  const orderId = order.id

  const byCards = input.payMethod === 'stored_card'
  const cards = byCards ? cardsToCharge(input.cardLines) : []
  const charged = byCards && totals.cardTotal > 0
  if (charged) {
    const paid = await run(() => ops.cardPay(orderId, cards))
    if (!paid.ok) {
      await run(() => ops.deleteOrder(orderId))
      return { done: false, notice: `储值卡扣款失败，未完成结算：${paid.text}` }
    }
  }

  const warnings: string[] = []
  let memberState: VipCloudState | null = null
  const storedValue = input.payMethod === 'balance' ? totals.due : 0
  const member = input.member
  const walletUsed = member !== null && (storedValue > 0 || totals.pointsUsed > 0)
  if (member && walletUsed) {
    const booked = await run(() => ops.vipPay(member.id, orderId, storedValue, totals.pointsUsed, totals.due))
    if (!booked.ok) {
      let notice = `会员扣款失败，未完成结算：${booked.text}`
      if (charged) {
        const reversed = await run(() => ops.cardReverse(orderId, cards))
        if (!reversed.ok && reversed.text !== '') notice += `；${reversed.text}`
      }
      await run(() => ops.deleteOrder(orderId))
      return { done: false, notice }
    }
    memberState = booked.data?.state ?? null
    await run(async () => {
      await ops.recordVipSale(shiftId, orderId, storedValue, totals.pointsValue)
      return { success: true, message: '' }
    })
  } else if (member && totals.due > 0) {
    const earned = await run(() => ops.vipPay(member.id, orderId, 0, 0, totals.due))
    if (!earned.ok) warnings.push(`积分累计失败（可稍后联网重试）：${earned.text}`)
    else memberState = earned.data?.state ?? null
  }

  let paymentWarning = ''
  const payments = paymentLines(input)
  if (payments.length > 0) {
    const registered = await run(() => ops.registerPayment(orderId, payments))
    if (!registered.ok) {
      paymentWarning = `收款登记失败：${registered.text}（订单已保存，请在销售单中补登收款）`
      warnings.push(paymentWarning)
    }
  }

  let shift: PosShift | null = null
  if (isCashType(input.methods, input.payMethod) && totals.due > 0) {
    const recorded = await run(() => ops.recordSale(shiftId, orderId, totals.due))
    if (recorded.ok && recorded.data && recorded.data.id > 0) shift = recorded.data
  }
  return { done: true, order, warnings, paymentWarning, memberState, shift, reloadShift: walletUsed }
}

/** The receipt of a completed sale, as the dialog shows it and the printer takes it. */
export interface PosReceipt {
  orderId: number
  orderNo: string
  /** Local date and 24-hour time. */
  time: string
  due: number
  subtotal: number
  discount: number
  cash: boolean
  received: number
  change: number
  paymentLabel: string
  /** '' for a walk-in customer. */
  customerName: string
  cashierName: string
  warehouseName: string
  lines: { name: string; quantity: number; unit: string; price: number; amount: number }[]
  kinds: number
  pieces: number
  paymentWarning: string
}

const pad = (n: number): string => String(n).padStart(2, '0')
export const localDateTime = (d: Date): string =>
  `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`

/** The saved order's creation time as local date and time, else now. */
export function receiptTime(createdAt: string | undefined, now: Date): string {
  const text = (createdAt ?? '').trim()
  if (text === '') return localDateTime(now)
  // The book stores local time as "YYYY-MM-DD HH:MM:SS"; a zoned time is converted.
  if (/^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/.test(text)) {
    return text.replace('T', ' ').padEnd(19, ':00').slice(0, 19)
  }
  const parsed = new Date(text)
  return Number.isNaN(parsed.getTime()) ? localDateTime(now) : localDateTime(parsed)
}

export function makeReceipt(input: CheckoutInput, order: SalesOrder, paymentWarning: string, now: Date): PosReceipt {
  const { totals } = input
  const cash = isCashType(input.methods, input.payMethod)
  const customer = input.member?.name || (input.customerId > 0 ? input.customerName : '')
  return {
    orderId: order.id,
    orderNo: order.order_no || `#${order.id}`,
    time: receiptTime(order.created_at, now),
    due: totals.due,
    subtotal: totals.subtotal,
    discount: totals.discount,
    cash,
    received: cash ? totals.received : 0,
    change: cash ? cents(totals.change) : 0,
    paymentLabel: payLabel(input.methods, input.payMethod),
    customerName: customer,
    cashierName: input.cashierName,
    warehouseName: input.warehouseName,
    lines: input.lines.map((l) => ({
      name: l.product_name,
      quantity: l.quantity,
      unit: l.unit,
      price: l.price,
      amount: l.amount,
    })),
    kinds: input.lines.length,
    pieces: input.lines.reduce((sum, l) => sum + l.quantity, 0),
    paymentWarning,
  }
}

/** The record the print dialog lays out for a receipt. */
export function receiptPrintDoc(receipt: PosReceipt): PrintDocData {
  const doc: PrintDocData = {
    orderNo: receipt.orderNo,
    orderDate: receipt.time,
    items: receipt.lines.map((l) => ({
      name: l.name,
      qty: l.quantity,
      unit: l.unit,
      price: l.price,
      amount: l.amount,
    })),
    totalAmount: receipt.subtotal,
    discountAmount: receipt.discount,
    finalAmount: receipt.due,
    paymentLabel: receipt.paymentLabel,
    isCash: receipt.cash,
    customerName: receipt.customerName,
    partyLabel: '客户',
    warehouseName: receipt.warehouseName,
    cashierName: receipt.cashierName,
    remark: '',
    docType: '收银小票',
    sourceKind: 'pos',
    sourceId: receipt.orderId,
  }
  if (receipt.cash) {
    doc.received = receipt.received
    doc.change = receipt.change
  }
  return doc
}
