// A page's read with its loading flag and failure line.
import { ref } from 'vue'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'

/**
 * `read` clears the failure line and sets `loading` while it calls; on success
 * `take` gets the answer's data, on failure the line gets its text.
 */
export function usePageRead() {
  const loading = ref(false)
  const error = ref('')
  async function read<A extends unknown[], T>(
    call: (...args: A) => Promise<PsiResult<T>>,
    args: A,
    take: (data: T | undefined) => void,
  ): Promise<void> {
    loading.value = true
    error.value = ''
    const got = await attempt(call, args, '加载失败')
    loading.value = false
    if (got.ok) take(got.answer.data)
    else error.value = got.error
  }
  return { loading, error, read }
}
