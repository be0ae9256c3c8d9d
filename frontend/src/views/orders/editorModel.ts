// The order editor's lines and how they turn into the saved record.
import type { OrderAllocation } from '../../api/stockDocuments'
import type { AnyOrder } from './orderKinds'
import type { OrderItem, OrderKind, OrderSalesman } from '../../api/orders'
import { roundTo, type LineField } from '../../components/orders/lineArithmetic'
import type { BatchRow, StockBatchOption } from '../../components/orders/pickerTypes'
import { filledRows, lineOfAllocation, rowAllocations } from '../../components/orders/batchPicks'

export interface EditLine extends OrderItem {
  /** The fields the user edited last. */
  history: LineField[]
  /** Purchase lines of batch-managed products. */
  batch_no: string
  prod_date: string
  expire_date: string
  /** Sales lines: batches chosen by hand. */
  batchRows: BatchRow[]
}

export const newLine = (): EditLine => ({
  id: 0,
  order_id: 0,
  product_id: 0,
  sku_id: 0,
  product_name: '',
  product_code: '',
  unit: '',
  unit_factor: 1,
  quantity: 1,
  price: 0,
  amount: 0,
  remark: '',
  history: [],
  batch_no: '',
  prod_date: '',
  expire_date: '',
  batchRows: [],
})

export const lineOf = (item: Partial<OrderItem>): EditLine => ({ ...newLine(), ...item, history: [] })

export const plainItem = (line: EditLine): OrderItem => ({
  id: line.id,
  order_id: line.order_id,
  product_id: line.product_id,
  sku_id: line.sku_id,
  product_name: line.product_name,
  product_code: line.product_code,
  unit: line.unit,
  unit_factor: line.unit_factor,
  quantity: Number(line.quantity) || 0,
  price: Number(line.price) || 0,
  amount: Number(line.amount) || 0,
  remark: line.remark,
})

/** One allocation per purchase line of a batch-managed product. */
export function purchaseAllocations(lines: EditLine[], managed: (productId: number) => boolean): OrderAllocation[] {
  return lines
    .filter((l) => managed(l.product_id))
    .map((l) => ({
      item_id: l.id,
      product_id: l.product_id,
      batch_no: l.batch_no,
      prod_date: l.prod_date || '',
      expire_date: l.expire_date || '',
      quantity: Number(l.quantity) || 0,
    }))
}

/** The hand-chosen sales allocations, or the message of the first line whose rows do not add up. */
export function salesAllocations(
  lines: EditLine[],
  managed: (productId: number) => boolean,
  batchesOf: (productId: number) => StockBatchOption[],
): { allocations: OrderAllocation[] } | { error: string } {
  const allocations: OrderAllocation[] = []
  for (const line of lines) {
    if (!managed(line.product_id)) continue
    const { rows, total: sum } = filledRows(line.batchRows)
    if (rows.length === 0) continue
    const need = Math.abs(Number(line.quantity) || 0)
    if (Math.abs(sum - need) > 0.0001) {
      return { error: `「${line.product_name}」批次分配数量(${sum})与明细数量(${need})不一致` }
    }
    const sign = (Number(line.quantity) || 0) < 0 ? -1 : 1
    allocations.push(...rowAllocations(line, rows, batchesOf(line.product_id), sign))
  }
  return { allocations }
}

/** Puts stored allocations back on the lines they belong to. */
export function restoreAllocations(kind: OrderKind, lines: EditLine[], batches: OrderAllocation[]): void {
  if (kind === 'sales') {
    for (const a of batches) {
      lineOfAllocation(lines, a)?.batchRows.push({ batch_no: a.batch_no, quantity: Math.abs(a.quantity) })
    }
    return
  }
  const used = new Set<number>()
  for (const line of lines) {
    const index = batches.findIndex((a, i) => !used.has(i) && a.product_id === line.product_id)
    if (index < 0) continue
    used.add(index)
    line.batch_no = batches[index].batch_no
    line.prod_date = batches[index].prod_date
    line.expire_date = batches[index].expire_date
  }
}

export interface EditorHeader {
  id: number
  order_no: string
  party_id: number
  party_name: string
  warehouse_id: number
  warehouse_name: string
  order_date: string
  remark: string
}

/** The record the save sends. */
export function orderRecord(
  kind: OrderKind,
  header: EditorHeader,
  lines: EditLine[],
  salesmen: OrderSalesman[],
  batches: OrderAllocation[],
  loaded: AnyOrder | null,
): AnyOrder {
  const items = lines.map(plainItem)
  const common = {
    payment_status: 0,
    audit_status: 0,
    status: 1,
    paid_amount: 0,
    operator_id: 0,
    operator_name: '',
    created_at: '',
    ...(loaded ?? {}),
    id: header.id,
    order_no: header.order_no,
    warehouse_id: header.warehouse_id,
    warehouse_name: header.warehouse_name,
    order_date: header.order_date,
    remark: header.remark,
    total_amount: roundTo(
      items.reduce((s, i) => s + i.amount, 0),
      2,
    ),
    total_qty: items.reduce((s, i) => s + i.quantity, 0),
    items,
    batches,
  }
  if (kind === 'purchase') {
    return { ...common, supplier_id: header.party_id, supplier_name: header.party_name }
  }
  return {
    vip_member_id: 0,
    vip_member_name: '',
    ...common,
    customer_id: header.party_id,
    customer_name: header.party_name,
    salesmen,
  } as AnyOrder
}
