// Texts and sums of the till's shift dialogs: the closing count with its
// difference, the cash log's signed amounts and the shift history table.
import type { PosShift } from '../../api/pos'
import { money } from './posTotals'

const kTolerance = 0.005

/** A typed amount of 0 or more, else null (an empty field is not a number). */
export function nonNegative(text: string): number | null {
  const trimmed = text.trim()
  const value = Number(trimmed)
  return trimmed === '' || !Number.isFinite(value) || value < 0 ? null : value
}

/** A typed amount above 0, else null. */
export function positive(text: string): number | null {
  const value = nonNegative(text)
  return value !== null && value > 0 ? value : null
}

export interface CountCheck {
  kind: '长款' | '短款'
  difference: number
  comparison: string
}

/** What the closing dialog shows for a typed count: nothing while it matches the expected cash within half a cent. */
export function countDifference(countText: string, expected: number): CountCheck | null {
  const trimmed = countText.trim()
  const count = Number(trimmed)
  if (trimmed === '' || !Number.isFinite(count)) return null
  const diff = count - expected
  if (Math.abs(diff) <= kTolerance) return null
  const over = diff > 0
  return {
    kind: over ? '长款' : '短款',
    difference: Math.abs(diff),
    comparison: `实点 ¥${money(count)} ${over ? '>' : '<'} 应有 ¥${money(expected)}`,
  }
}

/** The notice after a closing, from the variance the back end answered. */
export function closedNotice(variance: number): string {
  const v = Number(variance) || 0
  if (v > 0) return `✓ 已交班（长款 ¥${money(v)}）`
  if (v < 0) return `✓ 已交班（短款 ¥${money(-v)}）`
  return '✓ 已交班'
}

/** A cash-log amount: "+" or "−" and the absolute value. */
export const signedAmount = (amount: number): string => `${amount < 0 ? '−' : '+'}${money(Math.abs(amount))}`

/** A closed shift's difference: "+¥" or "−¥" and the absolute value, or "¥0.00". */
export function varianceText(variance: number): string {
  const v = Number(variance) || 0
  if (v > 0) return `+¥${money(v)}`
  if (v < 0) return `−¥${money(-v)}`
  return '¥0.00'
}

const isOpen = (s: Pick<PosShift, 'status'>): boolean => s.status === 0

/** One row of the history table as shown. */
export function historyCells(s: PosShift): string[] {
  const open = isOpen(s)
  return [
    s.cashier_name,
    s.opening_time,
    open || !s.closing_time ? '—' : s.closing_time,
    `¥${money(s.opening_cash)}`,
    `¥${money(s.total_sales_cash)}`,
    `¥${money(s.expected_cash)}`,
    open ? '—' : `¥${money(s.actual_cash)}`,
    open ? '—' : varianceText(s.variance),
    String(s.order_count),
    open ? '开放' : '已结',
  ]
}

export const kHistoryColumns = [
  '收银员',
  '开班时间',
  '交班时间',
  '备用金',
  '销售收现',
  '应有现金',
  '实点现金',
  '差异',
  '订单',
  '状态',
]

export const kHistoryCsvHeader = [
  '收银员',
  '开班时间',
  '交班时间',
  '备用金',
  '销售收现',
  '存入',
  '取出',
  '应有现金',
  '实点现金',
  '差异',
  '订单数',
  '状态',
]

/** The CSV rows of the shift history: amounts with two decimals, counted cash and difference empty while open. */
export function historyCsvRows(shifts: PosShift[]): string[][] {
  return shifts.map((s) => {
    const open = isOpen(s)
    return [
      s.cashier_name,
      s.opening_time,
      s.closing_time ?? '',
      money(s.opening_cash),
      money(s.total_sales_cash),
      money(s.total_cash_in),
      money(s.total_cash_out),
      money(s.expected_cash),
      open ? '' : money(s.actual_cash),
      open ? '' : money(s.variance),
      String(s.order_count),
      open ? '开放' : '已结',
    ]
  })
}

/** "POS班次_" + today's local date + ".csv". */
export function historyFileName(now: Date): string {
  const pad = (n: number): string => String(n).padStart(2, '0')
  return `POS班次_${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}.csv`
}
