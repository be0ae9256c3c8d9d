// One save of a section of the member detail: a refusal or a thrown failure
// is reported as the text for the page's message line.
import { ref, type Ref } from 'vue'
import { failureText, thrownText, type PsiResult } from '../../api/psi'

/** Runs `save`; true when it succeeded, else `report` gets the failure's text. */
export async function saveReported(
  save: () => Promise<PsiResult<unknown>>,
  report: (message: string) => void,
): Promise<boolean> {
  try {
    const answer = await save()
    if (answer?.success) return true
    report(failureText(answer, '保存失败'))
  } catch (thrown) {
    report(thrownText(thrown, '保存失败'))
  }
  return false
}

/**
 * The new-record form of a section: `form` while it is open, `saving` while
 * `store` runs. A stored record closes the form and `saved` runs; a failure
 * goes to `report` and the form stays open.
 */
export function useSectionForm<F>(report: (message: string) => void, saved: () => void) {
  const form = ref(null) as Ref<F | null>
  const saving = ref(false)
  async function store(save: () => Promise<PsiResult<unknown>>): Promise<void> {
    saving.value = true
    const done = await saveReported(save, report)
    saving.value = false
    if (!done) return
    form.value = null
    saved()
  }
  return { form, saving, store }
}
