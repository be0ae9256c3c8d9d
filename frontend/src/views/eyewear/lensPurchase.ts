// Saves the purchase orders the lens pages build from chosen powers.
import { attempt, type Attempt } from '../../api/attempt'
import { savePurchaseOrder, type PurchaseOrder } from '../../api/orders'
import { localToday, roundTo } from '../../components/orders/lineArithmetic'
import { ref, type Ref } from 'vue'
import { purchaseLines, type LensPurchaseLine, type PurchasePick } from './lensGrid'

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

/**
 * The purchase order of a page's picked powers: `creating` while it is
 * saved. `create` puts the outcome in `message` — "<done>：<order no>，共 N 项<after>"
 * or the failure — and a saved order clears the picks; it answers whether
 * the order was saved.
 */
export function usePicksPurchase(picks: Ref<PurchasePick[]>, message: Ref<string>) {
  const creating = ref(false)
  async function create(
    header: LensPurchaseHeader,
    productId: number,
    draft: boolean,
    texts: { done: string; after?: string },
  ): Promise<boolean> {
    creating.value = true
    const count = picks.value.length
    const result = await saveLensPurchase(header, purchaseLines(productId, picks.value, draft), '创建失败')
    creating.value = false
    if (!result.ok) {
      message.value = result.error || '创建失败'
      return false
    }
    message.value = `${texts.done}：${result.answer.data?.order_no || '成功'}，共 ${count} 项${texts.after ?? ''}`
    picks.value = []
    return true
  }
  return { creating, create }
}
