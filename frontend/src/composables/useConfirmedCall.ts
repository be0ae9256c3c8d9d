// One action of a page as the user sees it: asked first where the page asks,
// the api function called, its answer shown the way the page shows answers,
// then the page read again.
import { isRef, isVNode, type Ref, type VNode } from 'vue'
import { ElMessage, ElMessageBox, type ElMessageBoxOptions } from 'element-plus'
import { attempt, type Attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'

/** A question with its own title or box options (else "提示" with a warning). */
export interface Question {
  text: string | VNode
  title?: string
  options?: ElMessageBoxOptions
}

/** Asks `question`; true when the user agrees. */
export async function confirmed(question: string | VNode | Question): Promise<boolean> {
  const asked: Question = typeof question === 'string' || isVNode(question) ? { text: question } : question
  try {
    await ElMessageBox.confirm(asked.text, asked.title ?? '提示', asked.options ?? { type: 'warning' })
    return true
  } catch {
    return false
  }
}

/** A failed attempt: its text and whether the call threw. */
export type Failure = Extract<Attempt<unknown>, { ok: false }>

/** How a page shows the answers of its actions and reads itself again. */
export interface CallShow {
  /**
   * Where a failure's text goes: the page's failure line, or a function that
   * shows it; a message box (`ElMessage.error`) when not given.
   */
  failure?: Ref<string> | ((text: string, failed: Failure) => unknown)
  /** Runs on success before the page reads again. */
  success?: (answer: PsiResult<unknown>) => unknown
  /** Reads the page again: after a success, or after any answer with `reloadAlways`. */
  reload?: () => Promise<unknown> | unknown
  reloadAlways?: boolean
}

/** One action: the question (none: not asked), the call, and its texts. */
export interface CallPlan<A extends unknown[], T> extends CallShow {
  ask?: string | VNode | Question
  call: (...args: A) => Promise<PsiResult<T>>
  args: A
  /** The failure's text where the answer gives none. */
  failed: string
  /** Shown as a success message (`ElMessage.success`) where the answer gives no message. */
  done?: string
}

/**
 * The actions of a page that shows their answers as `page` says (a plan's
 * own fields win). `run` answers null when the user declined, else the
 * attempt.
 */
export function useConfirmedCall(page: CallShow = {}) {
  async function run<A extends unknown[], T>(plan: CallPlan<A, T>): Promise<Attempt<T> | null> {
    const show: CallShow = { ...page, ...plan }
    if (plan.ask !== undefined && !(await confirmed(plan.ask))) return null
    const got = await attempt(plan.call, plan.args, plan.failed)
    if (got.ok) {
      if (plan.done !== undefined) ElMessage.success(got.answer.message || plan.done)
      await show.success?.(got.answer)
    } else if (isRef(show.failure)) show.failure.value = got.error
    else if (show.failure) await show.failure(got.error, got)
    else ElMessage.error(got.error)
    if (show.reload && (got.ok || show.reloadAlways)) await show.reload()
    return got
  }
  return { run, confirmed }
}

/** The texts of a delete. */
export const DELETE_TEXTS = { failed: '删除失败', done: '已删除' }
