// Figures, bars and the CSV file of the warehouse report page.
import type {
  LeaseRevenueRow,
  StockTurnoverRow,
  TempComplianceRow,
  WarehouseOverview,
  WarehouseReportRequest,
} from '../../api/warehousing'
import { TEMP_ZONE_LABELS } from './locationTree'
import type { CsvFile } from './pickPutaway'

/** The expiry window the page asks for, in days. */
export const REPORT_DAYS = 30

export const reportRequest = (warehouseId: number, start: string, end: string): WarehouseReportRequest => ({
  warehouse_id: warehouseId,
  start_date: start,
  end_date: end,
  days: REPORT_DAYS,
})

const fixed = (value: number, digits: number): string => (Number(value) || 0).toFixed(digits)
/** An amount without decimals, as the cards and bars show it. */
export const whole = (value: number): string => fixed(value, 0)
/** An amount of the CSV file. */
export const money = (value: number): string => fixed(value, 2)

/** The word of a temperature zone; an unknown zone as stored. */
export const zoneWord = (zone: string): string => TEMP_ZONE_LABELS[zone] ?? zone

export const rateText = (rate: number): string => `${fixed(rate, 1)}%`

/** The colour class of a compliance rate: good from 95, warn from 80, bad below. */
export function rateTone(rate: number): 'good' | 'warn' | 'bad' {
  if (rate >= 95) return 'good'
  if (rate >= 80) return 'warn'
  return 'bad'
}

export interface RevenueBar {
  month: string
  /** Shares of the largest monthly amount (at least 1), 0 to 1. */
  paid: number
  unpaid: number
  /** "应收 …  收 …  欠 …", amounts without decimals. */
  text: string
}

/** One bar per month: the paid share, followed by the unpaid share. */
export function revenueBars(rows: readonly LeaseRevenueRow[]): RevenueBar[] {
  const scale = Math.max(1, ...rows.map((r) => Number(r.amount) || 0))
  const share = (value: number) => Math.max(0, Number(value) || 0) / scale
  return rows.map((r) => ({
    month: r.month,
    paid: share(r.paid),
    unpaid: share(r.unpaid),
    text: `应收 ${whole(r.amount)}  收 ${whole(r.paid)}  欠 ${whole(r.unpaid)}`,
  }))
}

export const EMPTY_OVERVIEW: Readonly<WarehouseOverview> = {
  sku_count: 0,
  total_qty: 0,
  expiring_count: 0,
  temp_alert_count: 0,
  active_lease_count: 0,
  lease_bill_total: 0,
  lease_bill_paid: 0,
  lease_bill_unpaid: 0,
}

export interface ReportData {
  overview: WarehouseOverview | null
  revenue: LeaseRevenueRow[]
  compliance: TempComplianceRow[]
  turnover: StockTurnoverRow[]
}

/** The universal-time date of `now`, YYYY-MM-DD. */
export const utcDate = (now: Date): string => now.toISOString().slice(0, 10)

/** The report as one CSV file of five sections, each after an empty row. */
export function reportCsv(
  warehouseName: string,
  start: string,
  end: string,
  data: ReportData,
  now: Date = new Date(),
): CsvFile {
  const o = data.overview ?? EMPTY_OVERVIEW
  const rows: unknown[][] = [
    [],
    ['指标', '数值'],
    ['在库 SKU', o.sku_count],
    ['库存总量', o.total_qty],
    ['临期/过期', o.expiring_count],
    ['温控异常', o.temp_alert_count],
    ['生效租约', o.active_lease_count],
    ['租金应收', money(o.lease_bill_total)],
    ['租金已收', money(o.lease_bill_paid)],
    ['租金未收', money(o.lease_bill_unpaid)],
    [],
    ['账期月', '应收', '已收', '未收'],
    ...data.revenue.map((r) => [r.month, money(r.amount), money(r.paid), money(r.unpaid)]),
    [],
    ['货位', '温区', '读数', '异常', '达标率%'],
    ...data.compliance.map((r) => [
      r.location_name,
      zoneWord(r.temp_zone),
      r.total,
      r.abnormal,
      fixed(r.comply_rate, 1),
    ]),
    [],
    ['商品', '编码', '上架', '下架', '移位'],
    ...data.turnover.map((r) => [r.product_name, r.product_code, r.putaway_qty, r.pick_qty, r.relocate_qty]),
  ]
  return {
    fileName: `仓储报表_${warehouseName}_${utcDate(now)}.csv`,
    header: ['仓储报表', warehouseName, start && end ? `${start} ~ ${end}` : ''],
    rows,
  }
}
