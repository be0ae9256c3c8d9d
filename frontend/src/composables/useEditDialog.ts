// The state of the editor dialog of one record: open while the page hands it
// a record, a copy of it as the draft, the error line, and the save step —
// check the draft, call, show the failure in the dialog.
import { ref, watch, type Ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

export interface EditDialog<T> {
  open: Ref<boolean>
  draft: Ref<T | null>
  error: Ref<string>
  saving: Ref<boolean>
  /**
   * Saves the draft with `call` once `problem` finds nothing wrong with it;
   * `saved` gets the answer and the draft saved. A problem or a failure stays
   * in `error`.
   */
  save<R>(
    problem: (draft: T) => string,
    call: (draft: T) => Promise<PsiResult<R>>,
    saved: (answer: PsiResult<R>, draft: T) => void,
  ): Promise<void>
}

/**
 * `record` is the record the page hands the dialog (null closes it); `copy`
 * makes the draft of it, and `opened` sets up whatever else the dialog keeps.
 */
export function useEditDialog<T>(
  record: () => T | null,
  copy: (record: T) => T,
  opened?: (record: T) => void,
): EditDialog<T> {
  const open = ref(false)
  const draft = ref(null) as Ref<T | null>
  const error = ref('')
  const { busy: saving, busyAttempt } = useBusyAttempt()

  watch(
    record,
    (given) => {
      if (!given) {
        open.value = false
        return
      }
      draft.value = copy(given)
      error.value = ''
      open.value = true
      opened?.(given)
    },
    { immediate: true },
  )

  async function save<R>(
    problem: (draft: T) => string,
    call: (draft: T) => Promise<PsiResult<R>>,
    saved: (answer: PsiResult<R>, draft: T) => void,
  ): Promise<void> {
    const current = draft.value
    if (!current) return
    const found = problem(current)
    if (found) {
      error.value = found
      return
    }
    const result = await busyAttempt(call, [current], '保存失败')
    if (!result.ok) {
      error.value = result.error
      return
    }
    saved(result.answer, current)
  }

  return { open, draft, error, saving, save }
}
