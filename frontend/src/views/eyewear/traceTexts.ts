// The requests and row texts of the traceability page.
import type { TraceBackwardParams, TraceForwardParams, TraceSale } from '../../api/eyewear'

export type TraceRequest<P> = { params: P } | { error: string }

/** A picker's id when one is chosen. */
const picked = (id: number): number | undefined => (id > 0 ? id : undefined)
/** A number field's value when it is filled. */
function typed(text: string | number | null | undefined): number | undefined {
  const trimmed = String(text ?? '').trim()
  if (trimmed === '') return undefined
  const value = Number(trimmed)
  return Number.isFinite(value) ? value : undefined
}

function filled<P extends object>(entries: [keyof P, number | undefined][]): Partial<P> {
  const params: Partial<P> = {}
  for (const [key, value] of entries) if (value !== undefined) (params as Record<keyof P, number>)[key] = value
  return params
}

/** The forward trace's parameters: only the chosen supplier and product. */
export function forwardRequest(supplierId: number, productId: number): TraceRequest<TraceForwardParams> {
  const params = filled<TraceForwardParams>([
    ['supplier_id', picked(supplierId)],
    ['product_id', picked(productId)],
  ])
  return Object.keys(params).length === 0 ? { error: '请输入供应商 ID 或商品 ID' } : { params }
}

/** The backward trace's parameters: the chosen customer and member and the filled order ids. */
export function backwardRequest(fields: {
  customerId: number
  memberId: number
  salesId: string | number | null
  processingOrderId: string | number | null
}): TraceRequest<TraceBackwardParams> {
  const params = filled<TraceBackwardParams>([
    ['customer_id', picked(fields.customerId)],
    ['member_id', picked(fields.memberId)],
    ['sales_id', typed(fields.salesId)],
    ['processing_order_id', typed(fields.processingOrderId)],
  ])
  return Object.keys(params).length === 0 ? { error: '请输入客户/会员/销售单/加工单 ID' } : { params }
}

/** A name, or "#" and the id when the name is empty. */
export const nameOrId = (name: string, id: number): string => (name ? name : `#${id}`)

/** Who a sale went to: "会员: name" for a member, "客户: name" otherwise. */
export const saleParty = (sale: TraceSale): string =>
  `${sale.customer_kind === 'member' ? '会员' : '客户'}: ${nameOrId(sale.customer_name, sale.customer_id)}`

/** The row count beside a panel's title. */
export const countText = (count: number): string => `(${count} 条)`
