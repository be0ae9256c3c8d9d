// Loads the location tree of a warehouse and keeps it while the warehouse
// stays chosen: the one place the location pages and pickers read it.
import { ref, watch, type Ref } from 'vue'
import { failureText, thrownText } from '../api/psi'
import { listLocationTree, type Location } from '../api/warehousing'

export function useLocationTree(warehouseId: Readonly<Ref<number>>): {
  roots: Ref<Location[]>
  loading: Ref<boolean>
  error: Ref<string>
  reload: () => Promise<void>
} {
  const roots = ref<Location[]>([])
  const loading = ref(false)
  const error = ref('')
  let loadNo = 0

  async function reload(): Promise<void> {
    const id = warehouseId.value
    const mine = ++loadNo
    if (!(id > 0)) {
      roots.value = []
      error.value = ''
      return
    }
    loading.value = true
    try {
      const answer = await listLocationTree(id)
      if (mine !== loadNo) return
      if (answer.success) {
        roots.value = answer.data ?? []
        error.value = ''
      } else {
        roots.value = []
        error.value = failureText(answer, '加载失败')
      }
    } catch (thrown) {
      if (mine === loadNo) {
        roots.value = []
        error.value = thrownText(thrown, '加载失败')
      }
    } finally {
      if (mine === loadNo) loading.value = false
    }
  }

  watch(warehouseId, () => void reload(), { immediate: true })
  return { roots, loading, error, reload }
}
