// The list or card view of the master-data pages, kept per page in local storage.
import { computed, onBeforeUnmount, onMounted, ref, type ComputedRef } from 'vue'

export type ViewMode = 'list' | 'card'

/** The stored choice, or without one cards for a window narrower than 1024 pixels, else the list. */
export function effectiveViewMode(stored: string | null, width: number): ViewMode {
  if (stored === 'list' || stored === 'card') return stored
  return width < 1024 ? 'card' : 'list'
}

/** The page's view mode under `key` ("psi_product_view" and the like); `choose` stores a choice. */
export function useViewMode(key: string): { mode: ComputedRef<ViewMode>; choose: (mode: ViewMode) => void } {
  const stored = ref(localStorage.getItem(key))
  const width = ref(window.innerWidth)
  const resized = () => (width.value = window.innerWidth)
  onMounted(() => window.addEventListener('resize', resized))
  onBeforeUnmount(() => window.removeEventListener('resize', resized))
  return {
    mode: computed(() => effectiveViewMode(stored.value, width.value)),
    choose: (mode: ViewMode) => {
      stored.value = mode
      localStorage.setItem(key, mode)
    },
  }
}
