// One save of a section of the member detail: a refusal or a thrown failure
// is reported as the text for the page's message line.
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
