// A dialog with a form: each time it opens, its fields start afresh (`reset`),
// its error line clears and its first field (`focus`, where given) takes the
// focus; its confirming call (`submit`) runs with `busy` on, and a failure
// shows in the error line and leaves the dialog open while success closes it
// and hands the answer on.
import { nextTick, ref, watch, type Ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

/** A field the dialog focuses once it is drawn. */
export type FocusTarget = Readonly<Ref<{ focus: () => void } | null>>

/** Runs `start` each time the dialog opens, then focuses `first` (where given) once it is drawn. */
export function whenOpened(open: Ref<boolean>, start: () => void, first?: FocusTarget): void {
  watch(open, (shown) => {
    if (!shown) return
    start()
    if (first) void nextTick(() => first.value?.focus())
  })
}

export function useDialogForm(
  open: Ref<boolean>,
  reset: () => void,
  refs: { error?: Ref<string>; busy?: Ref<boolean>; focus?: FocusTarget } = {},
) {
  const error = refs.error ?? ref('')
  const { busy, busyAttempt } = useBusyAttempt(refs.busy)

  whenOpened(
    open,
    () => {
      reset()
      error.value = ''
    },
    refs.focus,
  )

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
