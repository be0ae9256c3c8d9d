// The warehouse selector of the monitoring and report pages: the book's
// warehouses, the first (the default warehouse) chosen once they are loaded.
import { computed, onMounted, ref, type ComputedRef, type Ref } from 'vue'
import { attempt } from '../../api/attempt'
import { listWarehouses, type Warehouse } from '../../api/masterData'

export function useWarehouseChoice(): {
  warehouses: Ref<Warehouse[]>
  /** 0 while none is chosen. */
  warehouseId: Ref<number>
  warehouseName: ComputedRef<string>
  loaded: Ref<boolean>
  error: Ref<string>
} {
  const warehouses = ref<Warehouse[]>([])
  const warehouseId = ref(0)
  const loaded = ref(false)
  const error = ref('')

  onMounted(async () => {
    const result = await attempt(listWarehouses, [], '加载仓库失败')
    loaded.value = true
    if (!result.ok) {
      error.value = result.error
      return
    }
    warehouses.value = result.answer.data ?? []
    warehouseId.value = warehouses.value[0]?.id ?? 0
  })

  const warehouseName = computed(() => warehouses.value.find((w) => w.id === warehouseId.value)?.name ?? '')
  return { warehouses, warehouseId, warehouseName, loaded, error }
}
