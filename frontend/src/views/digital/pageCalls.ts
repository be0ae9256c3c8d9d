// The calls of the digital pages reduced to what the pages show: a list or
// nothing, the text a share leaves, and the actions on a listed document.
import { onMounted, ref, watch, type Ref } from 'vue'
import { attempt } from '../../api/attempt'
import { useConfirmedCall, type CallShow } from '../../composables/useConfirmedCall'
import { useSearchedList } from '../../composables/useListLoad'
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

/** A list a page reads again and again, empty after a failure; `loading` while a read runs. */
export function useListOrEmpty<T>(fetch: () => Promise<PsiResult<T[]>>) {
  const rows = ref([]) as Ref<T[]>
  const loading = ref(false)
  async function load(): Promise<void> {
    loading.value = true
    rows.value = await listOrEmpty(fetch, [])
    loading.value = false
  }
  return { rows, loading, load }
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

/** A page whose failures show in its notice line, cleared by a success, and which reads its list again after one. */
export const inNoticeLine = (notice: Ref<string>, reload: () => Promise<unknown>): CallShow => ({
  failure: notice,
  success: () => (notice.value = ''),
  reload,
})

/** The notice of a page that shares: a failure to read its list shows there too. */
export function useListNotice(failure: Ref<string>): Ref<Notice | null> {
  const notice = ref<Notice | null>(null)
  watch(failure, (text) => {
    if (text) notice.value = { text, ok: false }
  })
  return notice
}

/** A page whose failures show in its notice, cleared by a success, and which reads its list again after one. */
export const inNotice = (notice: Ref<Notice | null>, reload: () => Promise<unknown>): CallShow => ({
  failure: (text) => (notice.value = { text, ok: false }),
  success: () => (notice.value = null),
  reload,
})

/**
 * The actions on a listed document as `page` shows their answers: `action`
 * makes the one that asks `ask`, then calls `call` on the document's id.
 */
export function useDocumentActions(page: CallShow) {
  const { run } = useConfirmedCall(page)
  return function action<T>(ask: string, call: (id: number) => Promise<PsiResult<T>>) {
    return (document: { id: number }) => run({ ask, call, args: [document.id], failed: '操作失败' })
  }
}

/**
 * The list of a document page: read with the page's search words once the
 * page is mounted and whenever they change. A failure to read it and the
 * refusal of an action on it (`action`, or `run` for one not asked) show in
 * the page's notice line.
 */
export function useDocumentList<T>(fetch: (search: string) => Promise<PsiResult<T[]>>) {
  const { failure: notice, ...list } = useSearchedList(fetch)
  onMounted(list.load)
  const show = inNoticeLine(notice, list.load)
  return { ...list, notice, action: useDocumentActions(show), run: useConfirmedCall(show).run }
}
