// What the share dialogs decide before or after asking the back end.
import type { SharedDocPreview } from '../../api/share'

/** The order the share dialog shares. */
export interface ShareOrderTarget {
  kind: 'sales' | 'purchase'
  id: number
  orderNo: string
}

/** The longest pass code a share takes. */
export const PASSCODE_MAX = 32

export const SHARE_VALIDITY_NOTE = '链接有效期 7 天，过期后需重新生成。'
export const PASSCODE_NOTE = '该链接已设访问口令，请另行把口令告知对方（口令不在链接中）。'
export const IMPORT_STOCK_NOTE = '点击「确认导入」后将自动生成采购单（未审核），审核后按数量增加默认仓库的库存。'
export const IMPORT_ONLY_SALES = '仅支持把对方的销售单导入为采购单'

/** The pass code as sent: trimmed. */
export const cleanPasscode = (text: string | null | undefined): string => (text ?? '').trim()

/** True for a link the system browser may be asked to open: http or https only. */
export function isWebLink(url: unknown): url is string {
  if (typeof url !== 'string' || url.trim() === '') return false
  try {
    const protocol = new URL(url.trim()).protocol
    return protocol === 'http:' || protocol === 'https:'
  } catch {
    return false
  }
}

/** Why the page refuses to import a previewed document, '' when it may. */
export function importRefusal(doc: Pick<SharedDocPreview, 'doc_type'> | null | undefined): string {
  return doc?.doc_type === 'sales_order' ? '' : IMPORT_ONLY_SALES
}

/** A line's product as the preview lists it: the name with its unit in brackets. */
export function previewLineName(item: { product_name?: string; unit?: string }): string {
  const name = item.product_name ?? ''
  return item.unit ? `${name}（${item.unit}）` : name
}
