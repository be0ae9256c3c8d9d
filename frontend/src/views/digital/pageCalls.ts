// The calls of the digital pages reduced to what the pages show: a list or
// nothing, and the text a share leaves.
import { attempt } from '../../api/attempt'
import type { PsiResult } from '../../api/psi'
import type { ShareResult } from '../../api/share'
import { thrownText } from '../../api/psi'

/** The list an action answers, empty on a failure. */
export async function listOrEmpty<A extends unknown[], T>(
  operation: (...args: A) => Promise<PsiResult<T[]>>,
  args: A,
): Promise<T[]> {
  const got = await attempt(operation, args, '')
  return got.ok ? (got.answer.data ?? []) : []
}

export interface Notice {
  text: string
  ok: boolean
}

/**
 * Shares a document as a link: the link is copied and shown after the
 * page's lead text; a refusal shows the answer's message.
 */
export async function shareText(lead: string, share: () => Promise<ShareResult>): Promise<Notice> {
  let answer: ShareResult
  try {
    answer = await share()
  } catch (thrown) {
    return { text: thrownText(thrown, '分享失败'), ok: false }
  }
  if (answer.success && answer.url) {
    // The link is shown either way; a clipboard that refuses is no failure.
    await navigator.clipboard?.writeText(answer.url).catch(() => undefined)
    return { text: `${lead}\n${answer.url}`, ok: true }
  }
  return { text: answer.message || '分享失败', ok: false }
}
