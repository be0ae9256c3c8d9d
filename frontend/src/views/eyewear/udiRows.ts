// What the device-code lookup shows of the cloud service's answer.
import type { UDIQueryResult } from '../../api/eyewearCloud'

/** One device record as the cloud service lists it. */
export interface UdiRow {
  udi: string
  reg_cert: string
  product_name: string
  manufacturer: string
  spec: string
  status: string
}

/** The rows of the answer's `data`: a list, or the JSON text of one. */
export function udiRows(data: unknown): UdiRow[] {
  let value = data
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      return []
    }
  }
  if (!Array.isArray(value)) return []
  return value
    .filter((row): row is Record<string, unknown> => typeof row === 'object' && row !== null)
    .map((row) => ({
      udi: text(row.udi),
      reg_cert: text(row.reg_cert),
      product_name: text(row.product_name),
      manufacturer: text(row.manufacturer),
      spec: text(row.spec),
      status: text(row.status),
    }))
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value))

export interface UdiOutcome {
  rows: UdiRow[]
  /** The failure to show; empty on success. */
  error: string
}

/** The rows or failure text of one lookup's answer. */
export function udiOutcome(answer: UDIQueryResult): UdiOutcome {
  if (!answer.success) return { rows: [], error: answer.message?.trim() ? answer.message : '查询失败' }
  return { rows: udiRows(answer.data), error: '' }
}

/** The text above the rows. */
export const udiCountText = (count: number): string => `共找到 ${count} 条记录`
