// A page's read with its loading flag and failure line.
import { ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

/**
 * `read` clears the failure line and sets `loading` while it calls; on success
 * `take` gets the answer's data, on failure the line gets its text.
 */
export function usePageRead() {
  const { busy: loading, busyAttempt } = useBusyAttempt()
  const error = ref('')
  async function read<A extends unknown[], T>(
    call: (...args: A) => Promise<PsiResult<T>>,
    args: A,
    take: (data: T | undefined) => void,
  ): Promise<void> {
    error.value = ''
    const got = await busyAttempt(call, args, '加载失败')
    if (got.ok) take(got.answer.data)
    else error.value = got.error
  }
  return { loading, error, read }
}
