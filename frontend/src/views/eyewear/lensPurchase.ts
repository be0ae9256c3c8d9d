// Saves the purchase orders the lens pages build from chosen powers.
import { attempt, type Attempt } from '../../api/attempt'
import { savePurchaseOrder, type PurchaseOrder } from '../../api/orders'
import { localToday, roundTo } from '../../components/orders/lineArithmetic'
import type { LensPurchaseLine } from './lensGrid'

export interface LensPurchaseHeader {
  supplier_id: number
  warehouse_id: number
  remark: string
}

/** A new purchase order of today with the given lens lines. */
export function lensPurchaseOrder(header: LensPurchaseHeader, lines: LensPurchaseLine[]): PurchaseOrder {
  return {
    id: 0,
    order_no: '',
    supplier_id: header.supplier_id,
    supplier_name: '',
    warehouse_id: header.warehouse_id,
    warehouse_name: '',
    order_date: localToday(),
    remark: header.remark,
    total_amount: roundTo(
      lines.reduce((s, l) => s + l.amount, 0),
      2,
    ),
    total_qty: lines.reduce((s, l) => s + l.quantity, 0),
    items: lines.map((l) => ({
      ...l,
      id: 0,
      order_id: 0,
      product_name: '',
      product_code: '',
      unit: '',
      unit_factor: 1,
    })),
  } as unknown as PurchaseOrder
}

export const saveLensPurchase = (
  header: LensPurchaseHeader,
  lines: LensPurchaseLine[],
  fallback: string,
): Promise<Attempt<PurchaseOrder>> => attempt(savePurchaseOrder, [lensPurchaseOrder(header, lines)], fallback)
