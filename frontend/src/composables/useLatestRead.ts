// A read a page repeats, of which only the latest answer counts.
import { ref } from 'vue'

/**
 * `latest(read)` sets `loading`, runs `read` and answers its value, or null
 * when another read began meanwhile: the older answer is dropped and
 * `loading` stays for the newer read.
 */
export function useLatestRead() {
  const loading = ref(false)
  let readNo = 0
  async function latest<T>(read: () => Promise<T>): Promise<{ value: T } | null> {
    const mine = ++readNo
    loading.value = true
    const value = await read()
    if (mine !== readNo) return null
    loading.value = false
    return { value }
  }
  return { loading, latest }
}
