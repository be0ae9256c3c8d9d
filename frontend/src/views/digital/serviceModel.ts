// The arithmetic and texts of the digital service pages: peer transfers and
// statements, repairs, exchanges, trade-ins and the business report.
import type {
  DigitalReport,
  ExchangeOrder,
  PeerStatement,
  PeerTransfer,
  PeerTransferItem,
  RepairPart,
} from '../../api/digital'
import { money, roundTo } from '../../components/orders/lineArithmetic'
import { payMethodLabel, type PayMethodOption } from '../stock/payMethodOptions'
import { linePrice, lineQuantity, linesTotal, splitReason, yuan, type Choice } from './digitalModel'

const labelOf = (labels: Record<string, string>, word: string): string =>
  Object.hasOwn(labels, word) ? labels[word] : word

// ---- peer transfers

export const directionOptions: Choice[] = [
  { value: 'out', label: '调出（借给别人）' },
  { value: 'in', label: '调入（从别人借）' },
]

export const transferTypeOptions: Choice[] = [
  { value: 'sale', label: '买断' },
  { value: 'borrow', label: '借货（需归还）' },
]

export const taxModeOptions: Choice[] = [
  { value: 'without', label: '不含税' },
  { value: 'with', label: '含税' },
]

export const directionLabel = (direction: string): string => labelOf({ out: '调出', in: '调入' }, direction)

export const transferTypeLabel = (type: string): string => (type === 'borrow' ? '借货' : '买断')

export function transferStatusLabel(transfer: Pick<PeerTransfer, 'status' | 'return_status'>): string {
  if (transfer.status === 2) return transfer.return_status === 'returned' ? '已归还' : '已完成'
  return transfer.status === 1 ? '进行中' : String(transfer.status)
}

/** An open transfer completes; nothing else does. */
export const canCompleteTransfer = (transfer: Pick<PeerTransfer, 'status'>): boolean => transfer.status === 1

/** A borrowing goes back once completed, and only once. */
export const canReturnTransfer = (t: Pick<PeerTransfer, 'status' | 'transfer_type' | 'return_status'>): boolean =>
  t.transfer_type === 'borrow' && t.status === 2 && t.return_status === ''

export function emptyTransferLine(): PeerTransferItem {
  return { id: 0, order_id: 0, product_id: 0, product_name: '', quantity: 1, price: 0, amount: 0, sn: '', remark: '' }
}

export function newTransfer(today: string): PeerTransfer {
  return {
    id: 0,
    order_no: '',
    direction: 'out',
    peer_name: '',
    peer_contact: '',
    peer_phone: '',
    transfer_type: 'sale',
    transfer_date: today,
    expect_return_date: '',
    actual_return_date: '',
    return_status: '',
    total_amount: 0,
    paid_amount: 0,
    payment_status: 0,
    tax_mode: 'without',
    remark: '',
    status: 1,
    created_at: '',
    items: [emptyTransferLine()],
  }
}

export const transferTotal = (items: Pick<PeerTransferItem, 'quantity' | 'price'>[]): number =>
  linesTotal(
    items,
    (l) => l.quantity,
    (l) => l.price,
  )

/**
 * The transfer as saved: lines without a product are left out (they would
 * move a product that does not exist), the others carry their amounts.
 */
export function transferToSave(draft: PeerTransfer): PeerTransfer {
  const items = (draft.items ?? [])
    .filter((l) => l.product_id > 0)
    .map((l) => {
      const quantity = lineQuantity(l.quantity)
      const price = linePrice(l.price)
      return { ...l, quantity, price, amount: roundTo(quantity * price, 2) }
    })
  return {
    ...draft,
    peer_name: draft.peer_name.trim(),
    transfer_date: draft.transfer_date ?? '',
    expect_return_date: draft.expect_return_date ?? '',
    paid_amount: linePrice(draft.paid_amount),
    total_amount: transferTotal(items),
    items,
  }
}

// ---- peer statements

export const statementStatusLabel = (status: string): string =>
  labelOf({ pending: '待对账', confirmed: '已确认', disputed: '有争议' }, status)

export const statementPeriod = (s: Pick<PeerStatement, 'period_start' | 'period_end'>): string =>
  `${s.period_start} ~ ${s.period_end}`

/** The reason a prompt answered, or null when nothing is to be sent (empty or cancelled). */
export function disputeReason(answer: string | null | undefined): string | null {
  const reason = (answer ?? '').trim()
  return reason === '' ? null : reason
}

// ---- repairs

export const repairStatuses: Choice[] = [
  { value: 'received', label: '已接单' },
  { value: 'diagnosing', label: '检测中' },
  { value: 'repairing', label: '维修中' },
  { value: 'done', label: '已修好' },
  { value: 'picked_up', label: '已取件' },
  { value: 'cancelled', label: '已取消' },
]

export const repairStatusLabel = (status: string): string =>
  repairStatuses.find((s) => s.value === status)?.label ?? status

/** The one step a repair's row offers: "修好" while repairing, "取件" once done. */
export function repairStep(status: string): { label: string; next: string } | null {
  if (status === 'repairing') return { label: '修好', next: 'done' }
  if (status === 'done') return { label: '取件', next: 'picked_up' }
  return null
}

export const partsFee = (parts: Pick<RepairPart, 'quantity' | 'price'>[]): number =>
  linesTotal(
    parts,
    (p) => p.quantity,
    (p) => p.price,
  )

export const repairTotal = (parts: Pick<RepairPart, 'quantity' | 'price'>[], laborFee: number): number =>
  roundTo(partsFee(parts) + linePrice(laborFee), 2)

// ---- exchanges

/** The exchange kinds; the order keeps its kind at the head of the remark. */
export const exchangeTypes: Choice[] = [
  { value: '同型号换货', label: '同型号' },
  { value: '升级换货', label: '升级' },
  { value: '降级换货', label: '降级' },
]

export const exchangeKinds = exchangeTypes.map((t) => t.value)

/** The kind and the note of an exchange's remark. */
export const splitExchangeRemark = (remark: string): { reason: string; note: string } =>
  splitReason(remark, exchangeKinds)

/** What the customer pays more (negative: is paid back), as the save computes it. */
export function exchangeDiff(returnQty: number, returnPrice: number, newQty: number, newPrice: number): number {
  return roundTo(linePrice(newQty) * linePrice(newPrice) - linePrice(returnQty) * linePrice(returnPrice), 2)
}

/** "+" for zero or more, then the amount: "+¥50.00", "¥-50.00". */
export const diffText = (diff: number): string => (Number(diff) >= 0 ? '+' : '') + yuan(diff)

export const exchangeStatusLabel = (status: number): string => (status === 2 ? '已换货' : '待处理')

/** Whether an order matches the page's search: number, customer or either serial number. */
export function exchangeMatches(order: ExchangeOrder, search: string, customerName: string): boolean {
  const text = search.trim().toLowerCase()
  if (text === '') return true
  return [order.order_no, customerName, order.return_sn, order.new_sn].some((field) =>
    field.toLowerCase().includes(text),
  )
}

// ---- trade-ins

export const conditionOptions: Choice[] = [
  { value: 'excellent', label: '成色极好' },
  { value: 'good', label: '正常使用' },
  { value: 'fair', label: '明显磨损' },
  { value: 'poor', label: '功能缺陷' },
]

export function conditionLabel(condition: string): string {
  if (condition === '') return '-'
  return labelOf({ excellent: '成色极好', good: '正常使用痕迹', fair: '有明显磨损', poor: '功能缺陷' }, condition)
}

export const tradeInStatusLabel = (status: number): string => (status === 2 ? '已完成' : '待评估')

export const tradeInDiff = (newPrice: number, appraisal: number): number =>
  roundTo(linePrice(newPrice) - linePrice(appraisal), 2)

/** The pay-method choices, with a stored code that is not among them as one more. */
export function payChoices(options: PayMethodOption[], stored: string): PayMethodOption[] {
  if (stored === '' || options.some((o) => o.value === stored)) return options
  return [...options, { value: stored, label: payMethodLabel(options, stored) }]
}

/** The pay method sent: the chosen one, else the first choice, else "cash". */
export const payMethodToSend = (chosen: string, options: PayMethodOption[]): string =>
  chosen !== '' ? chosen : (options[0]?.value ?? 'cash')

// ---- the business report

/** From the first of the month to today, local dates. */
export function reportPeriod(now: Date = new Date()): [string, string] {
  const pad = (n: number) => String(n).padStart(2, '0')
  const month = `${now.getFullYear()}-${pad(now.getMonth() + 1)}`
  return [`${month}-01`, `${month}-${pad(now.getDate())}`]
}

export const reportSnLabel = (state: string): string =>
  labelOf(
    {
      in_stock: '在库',
      sold: '已售',
      in_repair: '维修中',
      returned: '已退',
      exchanged: '换货换出',
      scrapped: '报废',
    },
    state,
  )

/** A whole amount, as the cards show it. */
export const whole = (value: number): string => (Number(value) || 0).toFixed(0)

export interface ReportCsv {
  fileName: string
  header: string[]
  rows: (string | number)[][]
}

export function reportCsv(report: DigitalReport, start: string, end: string): ReportCsv {
  const { assembly, repair, aftersales } = report
  return {
    fileName: `数码经营报表_${start}_${end}.csv`,
    header: ['数码经营报表', `${start} ~ ${end}`],
    rows: [
      [],
      ['指标', '数值'],
      ['组装单数', assembly.count],
      ['组装成本', money(assembly.cost)],
      ['组装售价', money(assembly.sale)],
      ['组装利润', money(assembly.profit)],
      ['维修工单', repair.count],
      ['维修已交付', repair.done],
      ['维修收费', money(repair.fee)],
      ['换货单', aftersales.exchange],
      ['以旧换新单', aftersales.trade_in],
      [],
      ['SN 状态', '数量'],
      ...Object.entries(report.sn_status ?? {}).map(([state, count]) => [reportSnLabel(state), count]),
      [],
      ['同行', '调出金额', '调入金额', '差额', '笔数'],
      ...(report.peer_transfer ?? []).map((p) => [
        p.peer_name,
        money(p.out_amount),
        money(p.in_amount),
        money(p.balance),
        p.count,
      ]),
    ],
  }
}
