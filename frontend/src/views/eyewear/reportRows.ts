// Figures, bars and CSV rows of the eyewear report page.
import type { DayCount, EyewearAnalysis, EyewearReport } from '../../api/eyewear'
import { localToday } from '../../components/orders/lineArithmetic'
import { processingStatusLabel, processModeLabel } from './processingTexts'

/**
 * The local date one calendar month before `now`; a day the previous month
 * lacks runs over into the next month (03-31 of a common year gives 03-03).
 */
export function monthBefore(now: Date = new Date()): string {
  return localToday(new Date(now.getFullYear(), now.getMonth() - 1, now.getDate()))
}

/** The page's opening range: one calendar month before today, to today. */
export const reportRange = (now: Date = new Date()): [string, string] => [monthBefore(now), localToday(now)]

const fixed = (value: number, digits: number): string => (Number(value) || 0).toFixed(digits)
/** A whole amount, as the cards show it. */
export const whole = (value: number): string => fixed(value, 0)

/** A rate with one decimal and "%", "0%" for a zero divisor. */
export const rateText = (part: number, base: number): string => (base ? `${fixed((part / base) * 100, 1)}%` : '0%')
/** A rate of the CSV: one decimal, "0" for a zero divisor. */
export const rateCsv = (part: number, base: number): string => (base ? fixed((part / base) * 100, 1) : '0')

export interface StatusBar {
  status: string
  label: string
  count: number
  /** Whole percent of all processing orders. */
  percent: number
}

/** One bar per processing status, its share of `order_count` (divisor 1 when none). */
export function statusBars(report: EyewearReport): StatusBar[] {
  const total = report.order_count || 1
  return Object.entries(report.order_status_counts ?? {}).map(([status, count]) => ({
    status,
    label: processingStatusLabel(status),
    count,
    percent: Math.round((count / total) * 100),
  }))
}

export interface TrendBar {
  label: string
  count: number
  /** Pixels: count over the largest count times 80, at least 4 above 0. */
  height: number
}

export function trendBars(trend: DayCount[]): TrendBar[] {
  const largest = Math.max(1, ...trend.map((d) => d.count))
  return trend.map((d) => {
    const height = (d.count / largest) * 80
    return { label: d.day.slice(5), count: d.count, height: d.count > 0 ? Math.max(4, height) : height }
  })
}

export interface CategoryShare {
  category: string
  amount: number
  profit: number
  qty: number
  /** Percent of all categories' sales, one decimal. */
  share: string
}

export function categoryShares(analysis: EyewearAnalysis): CategoryShare[] {
  const categories = analysis.categories ?? []
  const total = categories.reduce((sum, c) => sum + (Number(c.amount) || 0), 0) || 1
  return categories.map((c) => ({
    category: c.category,
    amount: c.amount,
    profit: c.profit,
    qty: c.qty,
    share: fixed((c.amount / total) * 100, 1),
  }))
}

export interface CsvFile {
  fileName: string
  header: string[]
  rows: unknown[][]
}

/** The report's CSV file. */
export function reportCsv(report: EyewearReport, from: string, to: string): CsvFile {
  const rows: unknown[][] = [
    [],
    ['指标', '数值'],
    ['验光处方', report.rx_count],
    ['加工单', report.order_count],
    ['加工单金额', fixed(report.order_total, 2)],
    ['活跃会员', report.active_cards],
    ['会员储值余额', fixed(report.card_balance, 2)],
    ['会员累计充值', fixed(report.card_total_recharged, 2)],
    [],
    ['加工单状态', '数量'],
    ...Object.entries(report.order_status_counts ?? {}).map(([status, count]) => [
      processingStatusLabel(status),
      count,
    ]),
    [],
    ['加工方式', '数量'],
    ...Object.entries(report.process_mode_counts ?? {}).map(([mode, count]) => [processModeLabel(mode), count]),
    [],
    ['镜片库存 Top', '球镜', '柱镜', '数量'],
    ...(report.top_stock_skus ?? []).map((s) => [s.product_name, s.sph, s.cyl, s.quantity]),
  ]
  return { fileName: `眼镜行业报表_${from}_${to}.csv`, header: ['眼镜行业报表', `${from} ~ ${to}`], rows }
}

/** The analysis' CSV file. */
export function analysisCsv(analysis: EyewearAnalysis, from: string, to: string): CsvFile {
  const rows: unknown[][] = [
    [],
    ['验光→成交转化'],
    ['期间处方数', '已成交处方数', '关联成交单数', '成交额', '转化率(%)'],
    [
      analysis.rx_count,
      analysis.converted_rx,
      analysis.deal_orders,
      fixed(analysis.deal_amount, 2),
      rateCsv(analysis.converted_rx, analysis.rx_count),
    ],
    [],
    ['品类结构'],
    ['品类', '销售额', '估算毛利', '数量', '占比(%)'],
    ...categoryShares(analysis).map((c) => [c.category, fixed(c.amount, 2), fixed(c.profit, 2), c.qty, c.share]),
    [],
    ['验光师业绩'],
    ['验光师', '处方数', '成交单数', '成交额'],
    ...(analysis.optometrists ?? []).map((o) => [o.optometrist, o.rx_count, o.deal_count, fixed(o.deal_amount, 2)]),
    [],
    ['复查/回访完成率'],
    ['应复查', '已到店', '复查完成率(%)', '计划回访', '已完成', '回访完成率(%)'],
    [
      analysis.due_reviews,
      analysis.visited_reviews,
      rateCsv(analysis.visited_reviews, analysis.due_reviews),
      analysis.planned_visits,
      analysis.completed_visits,
      rateCsv(analysis.completed_visits, analysis.planned_visits),
    ],
  ]
  return { fileName: `眼镜经营分析_${from}_${to}.csv`, header: ['眼镜行业经营分析', `${from} ~ ${to}`], rows }
}
