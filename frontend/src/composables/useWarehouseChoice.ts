// The warehouse selector of a warehousing page: the warehouses, and the one
// chosen — the warehouse the page was opened for, else the first. The page's
// `load` runs for each warehouse chosen and whenever its tab comes up again;
// a page whose data follows the choice by itself (a location tree) gives none.
import { onMounted, ref, watch, type Ref } from 'vue'
import { attempt } from '../api/attempt'
import { listWarehouses, type Warehouse } from '../api/masterData'
import { onTabActivated } from './useTabActivated'
import { onWarehouseWanted, takeWantedWarehouse } from '../views/warehousing/warehouseHandoff'

export interface WarehouseChoice {
  warehouses: Ref<Warehouse[]>
  /** 0 until the warehouses are read, and when there is none. */
  warehouseId: Ref<number>
  loaded: Ref<boolean>
  /** Why the warehouses could not be read ('' when they were). */
  error: Ref<string>
}

export function useWarehouseChoice(pageKey: string, load?: () => Promise<void>): WarehouseChoice {
  const warehouses = ref<Warehouse[]>([])
  const warehouseId = ref(0)
  const loaded = ref(false)
  const error = ref('')

  onWarehouseWanted(pageKey, (id) => {
    if (warehouses.value.some((w) => w.id === id)) warehouseId.value = id
  })
  if (load) {
    watch(warehouseId, (id) => {
      if (id > 0) void load()
    })
  }

  onTabActivated(pageKey, () => {
    if (warehouseId.value > 0) void load?.()
  })
  onMounted(async () => {
    const result = await attempt(listWarehouses, [], '加载仓库失败')
    loaded.value = true
    if (!result.ok) {
      error.value = result.error
      return
    }
    warehouses.value = result.answer.data ?? []
    const wanted = takeWantedWarehouse(pageKey)
    warehouseId.value = warehouses.value.some((w) => w.id === wanted) ? wanted : (warehouses.value[0]?.id ?? 0)
  })

  return { warehouses, warehouseId, loaded, error }
}
