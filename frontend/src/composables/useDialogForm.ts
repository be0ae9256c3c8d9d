// A dialog with a form: each time it opens, its fields start afresh (`reset`)
// and its error line clears; its confirming call (`submit`) runs with `busy`
// on, and a failure shows in the error line and leaves the dialog open while
// success closes it and hands the answer on.
import { ref, watch, type Ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

export function useDialogForm(
  open: Ref<boolean>,
  reset: () => void,
  refs: { error?: Ref<string>; busy?: Ref<boolean> } = {},
) {
  const error = refs.error ?? ref('')
  const { busy, busyAttempt } = useBusyAttempt(refs.busy)

  watch(open, (shown) => {
    if (!shown) return
    reset()
    error.value = ''
  })

  /** The answer when the call succeeded (the dialog is then closed), else null. */
  async function submit<A extends unknown[], T>(
    operation: (...args: A) => Promise<PsiResult<T>>,
    args: A,
    fallback: string,
  ): Promise<PsiResult<T> | null> {
    const result = await busyAttempt(operation, args, fallback)
    if (!result.ok) {
      error.value = result.error
      return null
    }
    open.value = false
    return result.answer
  }

  return { error, busy, busyAttempt, submit }
}
