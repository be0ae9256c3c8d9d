// The warehouse chosen on the lease pages: the book's warehouses, the first
// one chosen when the page opens.
import { onMounted, ref, type Ref } from 'vue'
import { attempt } from '../../api/attempt'
import { listWarehouses, type Warehouse } from '../../api/masterData'

export function useLeaseWarehouse(): {
  warehouses: Ref<Warehouse[]>
  warehouseId: Ref<number>
  /** Why the warehouses could not be read ('' when they were). */
  warehouseError: Ref<string>
  warehousesLoaded: Ref<boolean>
} {
  const warehouses = ref<Warehouse[]>([])
  const warehouseId = ref(0)
  const warehouseError = ref('')
  const warehousesLoaded = ref(false)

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
  return { warehouses, warehouseId, warehouseError, warehousesLoaded }
}
