// Helpers the stock and money pages share.
import { csvText, downloadBlob } from '../../components/orders/csvDownload'
import { requestOpenPage } from '../../shell/context'

/** Opens a purchase or sales order in its own page, returning to `returnPage`. */
export function openOrder(kind: 'purchase' | 'sales', orderId: number, returnPage: string): void {
  sessionStorage.setItem(kind === 'sales' ? 'psi_open_sales_id' : 'psi_open_purchase_id', String(orderId))
  sessionStorage.setItem('psi_return_page', returnPage)
  requestOpenPage(kind)
}

/**
 * Opens the sales page searching for an order number: through the window's
 * own storage when the page is not open yet, and the event when it is.
 */
export function locateSalesOrder(orderNo: string): void {
  try {
    sessionStorage.setItem('psi_locate_sales_order', orderNo)
  } catch {
    // no per-window storage: the event below still reaches an open sales page
  }
  window.dispatchEvent(new CustomEvent('psi-locate-sales-order', { detail: orderNo }))
  requestOpenPage('sales')
}

/** Today's date part of the current time in ISO form (UTC). */
export const isoToday = (now: Date = new Date()): string => now.toISOString().slice(0, 10)

/** A quantity with its sign: "+3" for a gain, "-2" for a loss. */
export const signed = (value: number): string => (value > 0 ? '+' : '') + String(Number(value.toFixed(4)))

/** Saves rows as a CSV file whose lines end in a line feed. */
export function downloadLfCsv(fileName: string, header: string[], rows: unknown[][]): void {
  const text = csvText(header, rows).replace(/\r\n/g, '\n')
  downloadBlob(new Blob([text], { type: 'text/csv;charset=utf-8' }), fileName)
}

/** What a new stock document (stocktake or transfer) starts with besides its warehouses and date. */
export const blankDocument = () => ({
  id: 0,
  order_no: '',
  remark: '',
  status: 1,
  operator_id: 0,
  operator_name: '',
  created_at: '',
  items: [],
  batches: [],
})

/** What a new line of a stock document starts with besides its quantities: no product, no batch picks. */
export const blankDocumentLine = () => ({
  picks: [],
  id: 0,
  product_id: 0,
  product_name: '',
  product_code: '',
  unit: '',
  cost_price: 0,
  remark: '',
})
