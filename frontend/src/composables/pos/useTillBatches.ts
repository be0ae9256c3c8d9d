// Hand-picked batches, where the store issues batches by hand: the batches in
// stock of each batch-managed product in the cart, reloaded when the cart's
// batch-managed products or the store change.
import { computed, ref, watch } from 'vue'
import { listStockBatches, type StockBatch } from '../../api/pos'
import type { OrderAllocation } from '../../api/stockDocuments'
import { quiet } from './quiet'
import type { TillCart } from './useTillCart'
import type { TillLists } from './useTillLists'

export function batchLabel(batch: StockBatch): string {
  let text = batch.batch_no
  if (batch.expire_date) text += ` · 到期${batch.expire_date}`
  return `${text} · 现存${batch.quantity}`
}

export function useTillBatches(lists: TillLists, cart: TillCart) {
  const { manualBatches, batchManaged, warehouseId } = lists
  const batchChoices = ref<Record<number, StockBatch[]>>({})

  const batchKey = computed(() =>
    [
      manualBatches.value,
      warehouseId.value,
      cart.cart.value
        .map((l) => l.product_id)
        .filter((id) => batchManaged.value.has(id))
        .sort((a, b) => a - b)
        .join(','),
    ].join('|'),
  )

  async function loadBatches(): Promise<void> {
    const store = warehouseId.value
    if (!manualBatches.value || !store) {
      batchChoices.value = {}
      return
    }
    const ids = [...new Set(cart.cart.value.map((l) => l.product_id).filter((id) => batchManaged.value.has(id)))]
    const found: Record<number, StockBatch[]> = {}
    for (const id of ids) {
      const rows = (await quiet(() => listStockBatches(id, store))) ?? []
      found[id] = rows.filter((b) => (b.batch_no ?? '') !== '' && Number(b.quantity) > 0)
    }
    batchChoices.value = found
  }
  watch(batchKey, () => void loadBatches())

  function chooseBatch(productId: number, batchNo: string): void {
    cart.batchOf.value = { ...cart.batchOf.value, [productId]: batchNo }
  }

  /** The batches chosen by hand for the sale; none where batches are not picked by hand. */
  function chosenBatches(): OrderAllocation[] {
    if (!manualBatches.value) return []
    return cart.cart.value.flatMap((line) => {
      const chosen = cart.batchOf.value[line.product_id] ?? ''
      if (!batchManaged.value.has(line.product_id) || chosen === '') return []
      const batch = (batchChoices.value[line.product_id] ?? []).find((b) => b.batch_no === chosen)
      return [
        {
          item_id: 0,
          product_id: line.product_id,
          batch_no: chosen,
          prod_date: batch?.prod_date ?? '',
          expire_date: batch?.expire_date ?? '',
          quantity: line.quantity,
        },
      ]
    })
  }

  return { batchChoices, chooseBatch, chosenBatches }
}

export type TillBatches = ReturnType<typeof useTillBatches>
