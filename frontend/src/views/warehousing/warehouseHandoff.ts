// Opening a warehousing page for one warehouse: the warehouse page names the
// warehouse, the opened page starts with it (or switches to it when it is
// already open).
import { onBeforeUnmount, onMounted } from 'vue'
import { requestOpenPage } from '../../shell/context'

const WAREHOUSE_WANTED_EVENT = 'psi-warehouse-wanted'
const wanted = new Map<string, number>()

interface WantedDetail {
  key: string
  warehouseId: number
}

/** Opens the page `key` with `warehouseId` chosen. */
export function openPageForWarehouse(key: string, warehouseId: number): void {
  wanted.set(key, warehouseId)
  window.dispatchEvent(new CustomEvent<WantedDetail>(WAREHOUSE_WANTED_EVENT, { detail: { key, warehouseId } }))
  requestOpenPage(key)
}

/** The warehouse the page `key` was opened for (0 when none), taken once. */
export function takeWantedWarehouse(key: string): number {
  const id = wanted.get(key) ?? 0
  wanted.delete(key)
  return id
}

/** Calls `choose` whenever the page `key`, already open, is asked for another warehouse. */
export function onWarehouseWanted(key: string, choose: (warehouseId: number) => void): void {
  const listener = (event: Event): void => {
    const detail = (event as CustomEvent<WantedDetail>).detail
    if (detail?.key !== key) return
    wanted.delete(key)
    choose(detail.warehouseId)
  }
  onMounted(() => window.addEventListener(WAREHOUSE_WANTED_EVENT, listener))
  onBeforeUnmount(() => window.removeEventListener(WAREHOUSE_WANTED_EVENT, listener))
}
