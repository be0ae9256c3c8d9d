// What the wallet panel and the stored-value card screens show and check
// before they call the back end: movement labels, amount checks, the recharge
// limit notes, the movement export, the card numbering preview, the card
// table's sort and ticks, and the texts of the card dialogs.
import { csvCell } from '../../components/orders/csvDownload'
import { localToday } from '../../components/orders/lineArithmetic'
import type { VipCard, VipWalletLog } from '../../api/wallet'

// ---------------------------------------------------------------- movements

const MOVEMENT_LABELS: Record<string, string> = {
  recharge: '充值',
  gift: '充值赠送',
  sell: '售卡',
  consume: '储值消费',
  use: '积分抵现',
  earn: '消费积分',
  refund: '退货回冲',
  deduct: '手工扣款',
  adjust: '人工调整',
  reversal: '红冲',
  exchange: '积分兑换',
}

/** The label of a movement kind; an unknown word is shown unchanged. */
export function movementLabel(bizType: string): string {
  return Object.hasOwn(MOVEMENT_LABELS, bizType) ? MOVEMENT_LABELS[bizType] : bizType
}

const num = (value: unknown) => Number(value) || 0

/** A change with "+" when not negative; `decimals` for money. */
export function signedAmount(value: unknown, decimals = 0): string {
  const n = num(value)
  const text = decimals > 0 ? n.toFixed(decimals) : String(n)
  return n >= 0 ? '+' + text : text
}

/** The remark, else the order number, else "-". */
export function movementNote(log: { remark?: string; order_no?: string }): string {
  return log.remark || log.order_no || '-'
}

// ---------------------------------------------------------------- wallet checks

/** The identity-number limit note of the recharge tab. */
export function rechargeLimitNote(idCardNo: string, balance: number): string {
  if ((idCardNo ?? '').trim() !== '')
    return '已登记身份证件，余额上限 ¥5000，本次最多可充（含赠送）¥' + Math.max(0, 5000 - num(balance)).toFixed(2)
  return (
    '未登记身份证件，余额上限 ¥1000，本次最多可充（含赠送）¥' +
    Math.max(0, 1000 - num(balance)).toFixed(2) +
    '；在会员编辑中登记身份证件可提升至 ¥5000'
  )
}

/** A number field's text as a number; empty or unreadable reads 0. */
export function amountOf(text: string | number): number {
  const n = Number(String(text ?? '').trim())
  return Number.isFinite(n) ? n : 0
}

/** The checks of a recharge (member or card): '' when it may be sent. */
export function rechargeProblem(amount: number, gift: number): string {
  if (!(amount > 0)) return '充值金额必须大于 0'
  if (gift < 0) return '赠送金额不能为负'
  return ''
}

/** The checks of a hand adjustment: '' when it may be sent. */
export function adjustProblem(balanceChange: number, pointsChange: number, reason: string): string {
  if (balanceChange === 0 && pointsChange === 0) return '请填写余额或积分调整量'
  if (reason.trim() === '') return '调整必须填写原因'
  return ''
}

// ---------------------------------------------------------------- movement export

export const MOVEMENT_CSV_HEADER = '流水,时间,类型,变动,结余,单号,备注'

/** "会员流水_" + member number (else the name) + "_" + today + ".csv". */
export function movementFileName(memberNo: string, name: string, today = localToday()): string {
  return '会员流水_' + (memberNo || name) + '_' + today + '.csv'
}

/** The movement export: byte-order mark, the header, balance rows then point rows, joined by a line feed. */
export function movementCsv(balanceLogs: VipWalletLog[], pointLogs: VipWalletLog[]): string {
  const lines = [MOVEMENT_CSV_HEADER]
  const row = (cells: unknown[]) => lines.push(cells.map(csvCell).join(','))
  for (const l of balanceLogs)
    row([
      '余额',
      l.created_at,
      movementLabel(l.biz_type),
      num(l.amount).toFixed(2),
      num(l.balance_after).toFixed(2),
      l.order_no,
      l.remark,
    ])
  for (const l of pointLogs)
    row(['积分', l.created_at, movementLabel(l.biz_type), num(l.points), num(l.points_after), l.order_no, l.remark])
  return '\uFEFF' + lines.join('\n')
}

// ---------------------------------------------------------------- compliance

/**
 * Whether the stored-value screens may open: once an acceptance was seen
 * during the page's life nothing is asked again; otherwise `status` is asked
 * and only an answer of `accepted` lets them open.
 */
export function complianceGate(status: () => Promise<{ accepted?: boolean } | null | undefined>) {
  let accepted = false
  return {
    get accepted() {
      return accepted
    },
    markAccepted() {
      accepted = true
    },
    reset() {
      accepted = false
    },
    async check(): Promise<boolean> {
      if (accepted) return true
      try {
        accepted = (await status())?.accepted === true
      } catch {
        accepted = false
      }
      return accepted
    },
  }
}

// ---------------------------------------------------------------- cards

export const CARD_STATUSES: { value: string; label: string }[] = [
  { value: 'unsold', label: '未售出' },
  { value: 'active', label: '正常' },
  { value: 'frozen', label: '已冻结' },
  { value: 'disabled', label: '已停用' },
  { value: 'expired', label: '已过期' },
  { value: 'refunded', label: '已退卡' },
]

export function cardStatusLabel(status: string): string {
  return CARD_STATUSES.find((s) => s.value === status)?.label ?? status
}

/** "共 n 张，余额合计 ¥…". */
export function cardTotalLine(cards: VipCard[]): string {
  const sum = cards.reduce((s, c) => s + num(c.balance), 0)
  return '共 ' + cards.length + ' 张，余额合计 ¥' + sum.toFixed(2)
}

export type SortOrder = 'asc' | 'desc' | null
export interface CardSort {
  key: string
  order: SortOrder
}

const NUMERIC_COLUMNS = new Set(['face_value', 'balance'])

/** The cards in the chosen order; numbers compare as numbers, everything else as text. */
export function sortCards(cards: VipCard[], sort: CardSort): VipCard[] {
  if (!sort.order || !sort.key) return cards
  const key = sort.key as keyof VipCard
  const sign = sort.order === 'asc' ? 1 : -1
  const numeric = NUMERIC_COLUMNS.has(sort.key)
  return [...cards].sort((a, b) => {
    if (numeric) return sign * (num(a[key]) - num(b[key]))
    return sign * String(a[key] ?? '').localeCompare(String(b[key] ?? ''), 'zh-CN', { numeric: true })
  })
}

/** After a reload the ticks keep only unsold cards still listed. */
export function keptTicks(ticked: string[], cards: VipCard[]): string[] {
  const unsold = new Set(cards.filter((c) => c.status === 'unsold').map((c) => c.card_no))
  return ticked.filter((no) => unsold.has(no))
}

/** The batch issue's fields as typed. */
export interface IssueDraft {
  count: string | number
  faceValue: string | number
  validDays: string | number
  startNo: string
  cardLen: string | number
  remark: string
}

/** The length the numbering uses: the given one, else the start number's own. */
export function numberingLength(draft: IssueDraft): number {
  const given = Math.trunc(amountOf(draft.cardLen))
  return given > 0 ? given : draft.startNo.trim().length
}

/** The checks of a batch issue, in order: '' when it may be sent. */
export function issueProblem(draft: IssueDraft): string {
  const count = amountOf(draft.count)
  if (!Number.isInteger(count) || count < 1 || count > 1000) return '发卡数量须在 1-1000 之间'
  const face = amountOf(draft.faceValue)
  if (face < 0 || face > 1000) return '面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）'
  if (amountOf(draft.validDays) < 0) return '有效期天数不能为负'
  const start = draft.startNo.trim()
  const lenGiven = String(draft.cardLen ?? '').trim() !== '' && amountOf(draft.cardLen) !== 0
  if (start !== '') {
    if (!/^\d+$/.test(start)) return '起始号码只能是数字'
    const len = numberingLength(draft)
    if (!Number.isInteger(len) || len < 4 || len > 19) return '卡号位数须在 4-19 位之间'
    if (start.length > len) return '起始号码（' + start.length + ' 位）超过卡号位数（' + len + ' 位）'
  } else if (lenGiven) {
    return '自定义卡号位数需同时填写起始号码（留空则为默认 16 位随机卡号）'
  }
  return ''
}

/** The numbering preview for a start number, '' without one (or while it is not all digits). */
export function issuePreview(draft: IssueDraft): string {
  const start = draft.startNo.trim()
  if (!/^\d+$/.test(start)) return ''
  const len = numberingLength(draft)
  const count = Math.max(1, Math.trunc(amountOf(draft.count)))
  const first = BigInt(start)
  const last = (first + BigInt(count - 1)).toString()
  if (last.length > len) return '起始号码发 ' + count + ' 张将超出 ' + len + ' 位卡号范围'
  return '卡号预览：' + first.toString().padStart(len, '0') + ' ~ ' + last.padStart(len, '0')
}

/** The confirmation of a batch issue. */
export function issueConfirm(draft: IssueDraft): string {
  const days = Math.trunc(amountOf(draft.validDays))
  const start = draft.startNo.trim()
  const validity = days > 0 ? '，有效期 ' + days + ' 天（到期自动冻结）' : '，长期有效'
  const numbering =
    start !== ''
      ? '卡号从 ' + start + ' 起连号递增（' + numberingLength(draft) + ' 位，不足补零）'
      : '卡号为默认 16 位随机号'
  return (
    '确认发放 ' +
    Math.trunc(amountOf(draft.count)) +
    ' 张面额 ¥' +
    amountOf(draft.faceValue).toFixed(2) +
    ' 的不记名储值卡' +
    validity +
    '；' +
    numbering +
    '？'
  )
}

/** The consumption password: empty, or 4 to 12 characters. */
export function passwordProblem(password: string): string {
  const n = [...password.trim()].length
  return n === 0 || (n >= 4 && n <= 12) ? '' : '消费密码长度需 4-12 位（留空=免密）'
}

/** The checks of a single sale. */
export function sellProblem(received: number, faceValue: number, password: string): string {
  if (!(received >= 0 && received <= faceValue)) return '实收金额须在 0-面额（¥' + num(faceValue).toFixed(2) + '）之间'
  return passwordProblem(password)
}

/** The checks of a batch sale; `fullFace` sells each card at its face value. */
export function batchSellProblem(fullFace: boolean, received: number, lowestFace: number, password: string): string {
  if (!fullFace && !(received >= 0 && received <= lowestFace))
    return '每张实收须在 0-最低面额（¥' + num(lowestFace).toFixed(2) + '）之间'
  return passwordProblem(password)
}

/** "卡余额（上限 ¥1000，还可充 ¥…）". */
export function cardLimitLine(balance: number): string {
  return '卡余额（上限 ¥1000，还可充 ¥' + Math.max(0, 1000 - num(balance)).toFixed(2) + '）'
}

/** The refund report: the answered amount, else the refundable amount. */
export function refundMessage(answered: number | undefined | null, refundable: number): string {
  const amount = typeof answered === 'number' && Number.isFinite(answered) ? answered : refundable
  return '退卡完成，应退金额 ¥' + num(amount).toFixed(2) + '（赠送金不退）'
}

/** "储值卡印刷资料_" + batch + ".csv". */
export const printFileName = (batchNo: string) => '储值卡印刷资料_' + batchNo + '.csv'
