// The state of a lease page: the book's warehouses with the first one chosen
// when the page opens, and the rows of the chosen warehouse, read again
// whenever the warehouse or one of the page's filters changes.
import { onMounted, ref, watch, type Ref, type WatchSource } from 'vue'
import { attempt } from '../../api/attempt'
import { listWarehouses, type Warehouse } from '../../api/masterData'
import type { PsiResult } from '../../api/psi'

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
  list: (warehouseId: number) => Promise<PsiResult<T[]>>,
  filters: WatchSource[] = [],
): LeaseWarehousePage<T> {
  const warehouses = ref<Warehouse[]>([])
  const warehouseId = ref(0)
  const warehouseError = ref('')
  const warehousesLoaded = ref(false)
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

  onMounted(async () => {
    const result = await attempt(listWarehouses, [], '加载仓库失败')
    warehousesLoaded.value = true
    if (!result.ok) {
      warehouseError.value = result.error
      return
    }
    warehouses.value = result.answer.data ?? []
    warehouseId.value = warehouses.value[0]?.id ?? 0
  })
  return { warehouses, warehouseId, warehouseError, warehousesLoaded, rows, loading, error, load }
}
