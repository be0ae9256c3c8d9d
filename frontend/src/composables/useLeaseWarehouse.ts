// The state of a lease page: the book's warehouses with the first one chosen
// when the page opens, and the rows of the chosen warehouse, read again
// whenever the warehouse or one of the page's filters changes.
import { ref, watch, type Ref, type WatchSource } from 'vue'
import { attempt } from '../api/attempt'
import type { Warehouse } from '../api/masterData'
import type { PsiResult } from '../api/psi'
import { useWarehouseChoice } from './useWarehouseChoice'

export interface LeaseWarehousePage<T> {
  warehouses: Ref<Warehouse[]>
  warehouseId: Ref<number>
  /** Why the warehouses could not be read ('' when they were). */
  warehouseError: Ref<string>
  warehousesLoaded: Ref<boolean>
  rows: Ref<T[]>
  loading: Ref<boolean>
  /** Why the rows could not be read ('' when they were). */
  error: Ref<string>
  load: () => Promise<void>
}

export function useLeaseWarehouse<T>(
  pageKey: string,
  list: (warehouseId: number) => Promise<PsiResult<T[]>>,
  filters: WatchSource[] = [],
): LeaseWarehousePage<T> {
  // The rows follow the choice and the filters below, not the choice's own reload.
  const { warehouses, warehouseId, loaded: warehousesLoaded, error: warehouseError } = useWarehouseChoice(pageKey)
  const rows = ref<T[]>([]) as Ref<T[]>
  const loading = ref(false)
  const error = ref('')
  let loadNo = 0

  async function load(): Promise<void> {
    const mine = ++loadNo
    if (!(warehouseId.value > 0)) {
      rows.value = []
      return
    }
    loading.value = true
    const result = await attempt(list, [warehouseId.value], '加载失败')
    if (mine !== loadNo) return
    loading.value = false
    rows.value = result.ok ? (result.answer.data ?? []) : []
    error.value = result.ok ? '' : result.error
  }
  watch([warehouseId, ...filters], () => void load())

  return { warehouses, warehouseId, warehouseError, warehousesLoaded, rows, loading, error, load }
}
