// The stock-alert settings dialog: its defaults and how its texts become a
// setting; and the texts of an evaluated alert.
import type { StockAlert, StockAlertConfig } from '../../api/eyewear'

export interface AlertForm {
  product_id: string
  alert_mode: 'series' | 'sku'
  series_min_total: string
  series_min_variety: string
  sku_min_qty: string
  expiry_warn_days: string
  is_active: boolean
}

export const blankAlertForm = (): AlertForm => ({
  product_id: '',
  alert_mode: 'series',
  series_min_total: '10',
  series_min_variety: '0',
  sku_min_qty: '1',
  expiry_warn_days: '90',
  is_active: true,
})

const numberOf = (text: string): number => {
  const value = Number(String(text ?? '').trim())
  return Number.isFinite(value) ? value : 0
}

/** The setting to save, or the message when the product id is missing. */
export function alertConfigOf(form: AlertForm): { ok: true; config: StockAlertConfig } | { ok: false; error: string } {
  const productId = numberOf(form.product_id)
  if (!productId) return { ok: false, error: '请填写商品 ID' }
  return {
    ok: true,
    config: {
      product_id: productId,
      alert_mode: form.alert_mode,
      series_min_total: numberOf(form.series_min_total),
      series_min_variety: numberOf(form.series_min_variety),
      sku_min_qty: numberOf(form.sku_min_qty),
      expiry_warn_days: numberOf(form.expiry_warn_days) || 90,
      is_active: form.is_active ? 1 : 0,
    },
  }
}

const ALERT_TYPES: Record<string, string> = {
  series_total: '系列合计不足',
  series_variety: '有货种类不足',
  sku_low: 'SKU 数量不足',
  expiry: '临期/过期',
}
export const alertTypeLabel = (type: string): string => ALERT_TYPES[type] ?? type

/** "SKU/批次": the attributes or "-", then the batch and the expiry date when present. */
export function alertSkuText(alert: StockAlert): string {
  let text = alert.sku_attrs || '-'
  if (alert.batch_no) text += ` / ${alert.batch_no}`
  if (alert.expiry_date) text += ` / ${alert.expiry_date}`
  return text
}

/** "阈值/剩余": the days left of an expiry alert, else the threshold. */
export function alertLimitText(alert: StockAlert): string {
  if (alert.type === 'expiry') return (alert.days_left ?? 0) < 0 ? '已过期' : `${alert.days_left ?? 0} 天`
  return String(alert.threshold ?? '')
}

export const alertModeLabel = (mode: string): string => (mode === 'series' ? '按系列' : '按 SKU')
