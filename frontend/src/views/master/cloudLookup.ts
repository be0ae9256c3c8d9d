// The product form's lookup of cloud products while a new product is typed
// in: when to ask, what of the answer to show, and what adopting a match
// takes over into the form.
import type { CloudProduct, CloudProductLookup } from '../../api/sync'

/** The pause after the last change of barcode or name before asking. */
export const LOOKUP_DELAY_MS = 450

/** The trimmed values to ask with, or null when both are empty. */
export function lookupQuery(barcode: unknown, name: unknown): { barcode: string; name: string } | null {
  const b = typeof barcode === 'string' ? barcode.trim() : ''
  const n = typeof name === 'string' ? name.trim() : ''
  return b || n ? { barcode: b, name: n } : null
}

export interface ShownLookup {
  barcode: CloudProduct[]
  name: CloudProduct[]
}

const objects = (list: unknown): CloudProduct[] =>
  Array.isArray(list) ? list.filter((p): p is CloudProduct => !!p && typeof p === 'object') : []

/**
 * What the form shows of an answer: nothing (null) unless it succeeded signed
 * in and online; else the two lists, null lists read as empty.
 */
export function shownLookup(success: boolean, data: CloudProductLookup | null | undefined): ShownLookup | null {
  if (!success || !data || data.logged_in !== true || data.offline) return null
  const shown = { barcode: objects(data.barcode_match), name: objects(data.name_match) }
  return shown.barcode.length || shown.name.length ? shown : null
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '')

/** A barcode match as its line: name, 规格 and code. */
export const barcodeMatchText = (p: CloudProduct): string =>
  [text(p.name), text(p.spec), text(p.code)].filter((t) => t !== '').join(' ')

/** The name matches as one line: each name (with "/" and its 规格 when it has one), joined by "、". */
export const nameMatchText = (list: CloudProduct[]): string =>
  list.map((p) => (text(p.spec) ? `${text(p.name)}/${text(p.spec)}` : text(p.name))).join('、')

/** The fields of the form that adopting a match writes. */
export interface AdoptedFields {
  code?: string
  name?: string
  spec?: string
  unit?: string
  barcode?: string
  remark?: string
  purchase_price?: number
  sale_price?: number
  track_stock?: number
}

const TEXT_FIELDS = ['code', 'name', 'spec', 'unit', 'barcode', 'remark'] as const

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value)

/**
 * What "采用云端商品" takes from a match: the texts that are not empty, the
 * prices (purchase price from `cost_price`) and stock tracking that are numbers.
 */
export function adoptedFields(p: CloudProduct): AdoptedFields {
  const fields: AdoptedFields = {}
  for (const key of TEXT_FIELDS) {
    const value = p[key]
    if (typeof value === 'string' && value !== '') fields[key] = value
  }
  if (isNumber(p.cost_price)) fields.purchase_price = p.cost_price
  if (isNumber(p.sale_price)) fields.sale_price = p.sale_price
  if (isNumber(p.track_stock)) fields.track_stock = p.track_stock ? 1 : 0
  return fields
}
