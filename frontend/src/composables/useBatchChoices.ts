// Which products the batch module manages and the batches they have in stock.
import { ref } from 'vue'
import { attempt } from '../api/attempt'
import { listBatchProducts, listStockBatches } from '../api/industry'
import type { StockBatchOption } from '../components/orders/pickerTypes'

interface BatchProduct {
  product_id: number
  status: number
  batch_managed: number
}

/**
 * Which products the batch module manages and the batches with stock of
 * `warehouseOf()` for the products of `productIds()`.
 */
export function useBatchChoices(warehouseOf: () => number, productIds: () => number[]) {
  const batchProducts = ref<BatchProduct[]>([])
  const stockBatches = ref<Record<number, StockBatchOption[]>>({})
  const managed = (productId: number) =>
    batchProducts.value.some((b) => b.product_id === productId && b.status === 1 && b.batch_managed === 1)
  const batchesOf = (productId: number) => stockBatches.value[productId] ?? []

  async function loadManaged() {
    const answer = await attempt(listBatchProducts, [], '')
    batchProducts.value = answer.ok ? (answer.answer.data ?? []) : []
  }

  async function loadBatches() {
    const next: Record<number, StockBatchOption[]> = {}
    const warehouseId = warehouseOf()
    if (warehouseId > 0) {
      for (const id of new Set(productIds().filter(managed))) {
        const answer = await attempt(
          listStockBatches,
          [{ warehouse_id: warehouseId, product_id: id, only_stock: 1 }],
          '',
        )
        next[id] = (answer.ok ? (answer.answer.data ?? []) : []).filter((b) => b.batch_no !== '' && b.quantity > 0)
      }
    }
    stockBatches.value = next
  }

  return { managed, batchesOf, loadManaged, loadBatches }
}
