// Sharing a digital document as a link: the link is copied and shown with
// the page's lead text; a refusal shows the answer's message.
import type { ShareResult } from '../../api/share'
import { thrownText } from '../../api/psi'

export async function shareText(lead: string, share: () => Promise<ShareResult>): Promise<string> {
  let answer: ShareResult
  try {
    answer = await share()
  } catch (thrown) {
    return thrownText(thrown, '分享失败')
  }
  if (answer.success && answer.url) {
    // The link is shown either way; a clipboard that refuses is no failure.
    await navigator.clipboard?.writeText(answer.url).catch(() => undefined)
    return `${lead}\n${answer.url}`
  }
  return answer.message || '分享失败'
}
