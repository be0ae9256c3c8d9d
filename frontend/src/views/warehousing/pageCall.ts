// One action of a warehousing page as the user sees it: asked first where it
// cannot be undone, its failure shown as an error, its success as the answer's
// message, then the page reads again.
import { ElMessage, ElMessageBox } from 'element-plus'
import { attempt } from '../../api/attempt'
import type { PsiResult } from '../../api/psi'

/** What a call shows: `failed` when the failure has no text, `done` when the answer has none. */
export interface CallTexts {
  failed: string
  done: string
}

/** Asks `question` with a warning; true when the user agrees. */
export async function confirmed(question: string): Promise<boolean> {
  try {
    await ElMessageBox.confirm(question, '提示', { type: 'warning' })
    return true
  } catch {
    return false
  }
}

/** Calls `operation` with `args` and shows its answer; `after` runs on success only. */
export async function callAndShow<A extends unknown[]>(
  operation: (...args: A) => Promise<PsiResult<unknown>>,
  args: A,
  texts: CallTexts,
  after: () => Promise<void>,
): Promise<boolean> {
  const got = await attempt(operation, args, texts.failed)
  if (!got.ok) {
    ElMessage.error(got.error)
    return false
  }
  ElMessage.success(got.answer.message || texts.done)
  await after()
  return true
}

/** `callAndShow` once the user has agreed to `question`; false when they did not. */
export async function confirmThenCall<A extends unknown[]>(
  question: string,
  operation: (...args: A) => Promise<PsiResult<unknown>>,
  args: A,
  texts: CallTexts,
  after: () => Promise<void>,
): Promise<boolean> {
  if (!(await confirmed(question))) return false
  return callAndShow(operation, args, texts, after)
}

/** The texts of a delete. */
export const DELETE_TEXTS: CallTexts = { failed: '删除失败', done: '已删除' }
