// Shared texts of the report, stock and module pages: money, percentages,
// local dates and the CSV layout of their exports.
import { csvText, downloadBlob } from '../../components/orders/csvDownload'

/** Two decimals. */
export const fixed2 = (value: number | null | undefined): string => (Number(value) || 0).toFixed(2)
/** "¥" and two decimals. */
export const yuan = (value: number | null | undefined): string => '¥' + fixed2(value)
/** One decimal. */
export const fixed1 = (value: number | null | undefined): string => (Number(value) || 0).toFixed(1)

/** A local calendar date as YYYY-MM-DD, `offsetDays` from `base`. */
export function localDate(offsetDays = 0, base: Date = new Date()): string {
  const day = new Date(base.getFullYear(), base.getMonth(), base.getDate() + offsetDays)
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`
}

/** The default range of the reports: the 29 days before today and today. */
export const defaultRange = (base: Date = new Date()): [string, string] => [localDate(-29, base), localDate(0, base)]

/** The CSV text of the exports: byte-order mark, commas, lines ending in a line feed. */
export function reportCsv(header: string[], rows: unknown[][]): string {
  return csvText(header, rows).replace(/\r\n/g, '\n')
}

/** Hands a CSV export to the web view as a download. */
export function downloadReportCsv(fileName: string, header: string[], rows: unknown[][]): void {
  downloadBlob(new Blob([reportCsv(header, rows)], { type: 'text/csv;charset=utf-8' }), fileName)
}

/** The class of a signed amount: red below 0, green above. */
export const signClass = (value: number): string => (value < 0 ? 'neg' : value > 0 ? 'pos' : '')
