// The matrix cells of the chosen lens product and warehouse, reloaded when
// either changes, with the grid's rows, columns and cells by power.
import { computed, ref, watch, type Ref } from 'vue'
import { useBusyAttempt } from './useBusyAttempt'
import { getLensMatrix, type LensCell } from '../api/eyewear'
import { cellKey, gridAxes } from '../views/eyewear/lensGrid'

/** `failed` hears a failed load (the previous cells stay), with `fallback` when the failure has no message. */
export function useLensMatrix(
  productId: Ref<number>,
  warehouseId: Ref<number>,
  failed: (message: string) => void = () => undefined,
  fallback = '加载失败',
) {
  const cells = ref<LensCell[]>([])
  const { busy: loading, busyAttempt } = useBusyAttempt()
  const axes = computed(() => gridAxes(cells.value))
  const cellAt = (sph: string, cyl: string) => axes.value.byPair.get(cellKey(sph, cyl))

  async function loadMatrix(): Promise<void> {
    if (productId.value <= 0) {
      cells.value = []
      return
    }
    const result = await busyAttempt(getLensMatrix, [productId.value, warehouseId.value], fallback)
    if (result.ok) cells.value = result.answer.data ?? []
    else failed(result.error || fallback)
  }
  watch([productId, warehouseId], () => void loadMatrix())

  return { cells, loading, axes, cellAt, loadMatrix }
}
