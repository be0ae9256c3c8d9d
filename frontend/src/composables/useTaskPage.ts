// The state of a page of pick lists or putaway tasks: the filtered list, the
// open task, and running one of its actions with the answer as a message and
// the page read again afterwards.
import { computed, onMounted, ref, watch, type ComputedRef, type Ref } from 'vue'
import { ElMessage } from 'element-plus'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'
import type { TaskSource } from '../api/warehousing'
import { usePageMenu, type MenuEntry } from '../components/common/contextMenu'
import { downloadCsv } from '../components/orders/csvDownload'
import { useConfirmedCall } from './useConfirmedCall'
import { useLatestRead } from './useLatestRead'
import { CSV_LINE_END, pendingCount, pendingHint, type CsvFile } from '../views/warehousing/pickPutaway'

interface Task<L> {
  id: number
  status: string
  items?: L[]
}

export interface TaskPage<T extends Task<L>, L extends { status: string }> {
  status: Ref<string>
  keyword: Ref<string>
  tasks: Ref<T[]>
  listing: Ref<boolean>
  current: Ref<T | null>
  /** Whether the open task is still pending. */
  pending: ComputedRef<boolean>
  lines: ComputedRef<L[]>
  /** Why completing is not offered yet ('' when it is). */
  hint: ComputedRef<string>
  loadList: () => Promise<void>
  open: (id: number) => Promise<void>
  refresh: () => Promise<void>
  /**
   * Runs an action of the open task: a failure shows its text, a success its
   * message (or `done`) and reads the page again. True when it succeeded.
   */
  run: <A extends unknown[]>(
    operation: (...args: A) => Promise<PsiResult<unknown>>,
    args: A,
    done: string,
  ) => Promise<boolean>
  /** `run` after the user agreed to `question`. */
  runAfterAsking: <A extends unknown[]>(
    question: string,
    operation: (...args: A) => Promise<PsiResult<unknown>>,
    args: A,
    done: string,
  ) => Promise<boolean>
}

/**
 * `onOpened` is called with each task read, and whether it is another task
 * than the one open before.
 */
export function useTaskPage<T extends Task<L>, L extends { status: string }>(calls: {
  list: (status: string, keyword: string) => Promise<PsiResult<T[]>>
  get: (id: number) => Promise<PsiResult<T>>
  onOpened: (task: T, another: boolean) => void
}): TaskPage<T, L> {
  const status = ref('')
  const keyword = ref('')
  const tasks = ref<T[]>([]) as Ref<T[]>
  const current = ref<T | null>(null) as Ref<T | null>
  const { loading: listing, latest: latestList } = useLatestRead()
  const { latest: latestOpen } = useLatestRead()

  async function loadList(): Promise<void> {
    const read = await latestList(() => attempt(calls.list, [status.value, keyword.value], '加载失败'))
    if (!read) return
    const got = read.value
    if (got.ok) tasks.value = got.answer.data ?? []
    else ElMessage.error(got.error)
  }
  watch([status, keyword], () => void loadList())
  onMounted(() => void loadList())

  async function open(id: number): Promise<void> {
    const read = await latestOpen(() => attempt(calls.get, [id], '加载失败'))
    if (!read) return
    const got = read.value
    if (!got.ok || !got.answer.data) {
      ElMessage.error(got.ok ? '加载失败' : got.error)
      return
    }
    const another = current.value?.id !== id
    current.value = got.answer.data
    calls.onOpened(got.answer.data, another)
  }

  async function refresh(): Promise<void> {
    await loadList()
    if (current.value) await open(current.value.id)
  }

  const { run: call } = useConfirmedCall({ reload: refresh })
  // An action of the open task, asked first where a question is given.
  async function runAfterAsking<A extends unknown[]>(
    question: string | undefined,
    operation: (...args: A) => Promise<PsiResult<unknown>>,
    args: A,
    done: string,
  ): Promise<boolean> {
    return (await call({ ask: question, call: operation, args, failed: '操作失败', done }))?.ok === true
  }
  const run = <A extends unknown[]>(operation: (...args: A) => Promise<PsiResult<unknown>>, args: A, done: string) =>
    runAfterAsking(undefined, operation, args, done)

  const lines = computed(() => current.value?.items ?? [])
  return {
    status,
    keyword,
    tasks,
    listing,
    current,
    pending: computed(() => current.value?.status === 'pending'),
    lines,
    hint: computed(() => pendingHint(pendingCount(lines.value))),
    loadList,
    open,
    refresh,
    run,
    runAfterAsking,
  }
}

/**
 * The `submit` of the creation dialog: makes a task from a document, closes
 * the dialog (`creating`), reads the list again and opens the new task; a
 * failure answers its text for the dialog.
 */
export function taskCreator<T extends Task<L>, L extends { status: string }>(
  page: Pick<TaskPage<T, L>, 'loadList' | 'open'>,
  operation: (source: TaskSource) => Promise<PsiResult<{ id: number }>>,
  creating: Ref<boolean>,
): (source: TaskSource) => Promise<string> {
  return async (source) => {
    const got = await attempt(operation, [source], '生成失败')
    if (!got.ok) return got.error
    ElMessage.success(got.answer.message)
    creating.value = false
    await page.loadList()
    if (got.answer.data) await page.open(got.answer.data.id)
    return ''
  }
}

/** The page's right-click menu: "刷新" and "导出CSV" of the file `csvFile` gives at that moment. */
export function useTaskMenu(
  refresh: () => Promise<void>,
  csvFile: () => CsvFile,
  testPrefix: string,
): ReturnType<typeof usePageMenu> & { menuItems: ComputedRef<MenuEntry[]> } {
  const save = (file: CsvFile) => downloadCsv(file.fileName, file.header, file.rows, CSV_LINE_END)
  return {
    ...usePageMenu(),
    menuItems: computed<MenuEntry[]>(() => [
      { label: '刷新', action: () => void refresh(), testid: `${testPrefix}-menu-refresh` },
      { label: '导出CSV', action: () => save(csvFile()), testid: `${testPrefix}-menu-csv` },
    ]),
  }
}
