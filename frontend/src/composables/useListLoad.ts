// A list a page loads again and again, showing only the latest answer.
import { ref, watch, type Ref } from 'vue'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'
import { useLatestRead } from './useLatestRead'

/**
 * A page's list: `load` fetches it and only the latest answer is shown; a
 * failure keeps the rows and puts its text in `failure`, a success clears it.
 */
export function useListLoad<T>(fetch: () => Promise<PsiResult<T[]>>) {
  const rows = ref([]) as Ref<T[]>
  const failure = ref('')
  const { loading, latest } = useLatestRead()
  async function load(): Promise<void> {
    const latestAnswer = await latest(() => attempt(fetch, [], '加载失败'))
    if (!latestAnswer) return
    const got = latestAnswer.value
    if (got.ok) {
      rows.value = got.answer.data ?? []
      failure.value = ''
    } else failure.value = got.error
  }
  return { rows, loading, failure, load }
}

/** A list read with the page's search words, read again whenever they change. */
export function useSearchedList<T>(fetch: (search: string) => Promise<PsiResult<T[]>>) {
  const search = ref('')
  const list = useListLoad(() => fetch(search.value))
  watch(search, () => void list.load())
  return { search, ...list }
}
