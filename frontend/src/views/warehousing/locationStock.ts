// Texts and sums of the location-stock and batch-expiry pages.
import type { LocationStock } from '../../api/warehousing'

export const LOCATION_STOCK_EMPTY = '暂无货位库存(通过「上架/下架」「库内移库」维护)'

/** The thresholds offered for the expiring list, in days; 30 is chosen first. */
export const EXPIRY_THRESHOLDS: readonly number[] = [7, 15, 30, 60, 90]
export const DEFAULT_EXPIRY_THRESHOLD = 30

/** Days left up to this count are shown as a warning. */
export const SOON_DAYS = 7

/** A cell as its name with its code in brackets ("-" when the cell is gone). */
export function cellText(row: Pick<LocationStock, 'location_name' | 'location_code'>): string {
  if (!row.location_code) return row.location_name || '-'
  return `${row.location_name} (${row.location_code})`.trim()
}

/** Whether an expiry date (YYYY-MM-DD, "" for none) lies before `today`. */
export const isExpired = (expireDate: string, today: string): boolean => expireDate !== '' && expireDate < today

/** The summed quantity and the number of rows. */
export function stockTotals(rows: readonly Pick<LocationStock, 'quantity'>[]): { quantity: number; count: number } {
  let quantity = 0
  for (const row of rows) quantity += Number(row.quantity) || 0
  return { quantity, count: rows.length }
}

function dayNumber(date: string): number | null {
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(date)
  if (!match) return null
  return Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])) / 86_400_000
}

/** Whole days from `today` to `expireDate`, rounded; null when either is no date. */
export function daysLeft(today: string, expireDate: string): number | null {
  const from = dayNumber(today)
  const to = dayNumber(expireDate)
  if (from === null || to === null) return null
  return Math.round(to - from)
}

export type DaysTone = 'expired' | 'soon' | 'normal'

/** How a count of days left shows: past the date in red, up to a week in amber. */
export function daysLeftView(days: number | null): { text: string; tone: DaysTone } {
  if (days === null) return { text: '-', tone: 'normal' }
  if (days < 0) return { text: `已过期 ${-days} 天`, tone: 'expired' }
  if (days <= SOON_DAYS) return { text: String(days), tone: 'soon' }
  return { text: String(days), tone: 'normal' }
}
