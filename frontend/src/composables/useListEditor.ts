// A list with an editor beside it: the list read, a new or listed record
// opened in the editor, saved, deleted after asking, and the list read again.
import { ref, type Ref } from 'vue'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'
import { useConfirmedCall } from './useConfirmedCall'

export interface ListEditorOptions<Row, Draft, Sent> {
  /** The list; without it the page reads its list itself in `reload`. */
  list?: () => Promise<PsiResult<Row[]>>
  /** Whether a list read clears the failure line. */
  listClearsFailure?: boolean
  reload?: () => Promise<void>
  /** Runs after a good list read with its rows. */
  listed?: (rows: Row[]) => Promise<void>
  blank: () => Draft
  /** The draft of a listed record; a copy of the row when not given. */
  fromRow?: (row: Row) => Draft
  /** What is sent for the draft, or the text of what is wrong with it. */
  toSave?: (draft: Draft) => Sent | string
  save: (record: Sent) => Promise<PsiResult<unknown>>
  /** Deletes a listed record after asking `question`. */
  remove?: { call: (id: number) => Promise<PsiResult<unknown>>; question: (row: Row) => string }
  /**
   * An editor on the page itself: it shows its failures on the list's line
   * and starts again blank after a save. Else a dialog, closed after a save,
   * with a failure line of its own.
   */
  inline?: boolean
  /** Runs after a save and after a delete, before the list is read again. */
  changed?: () => void
}

export function useListEditor<Row extends { id: number }, Draft = Row, Sent = Draft>(
  options: ListEditorOptions<Row, Draft, Sent>,
) {
  const rows = ref([]) as Ref<Row[]>
  const error = ref('')
  const editorOpen = ref(false)
  const draft = ref(options.blank()) as Ref<Draft>
  const editorError = options.inline ? error : ref('')

  async function load(): Promise<void> {
    if (!options.list) return options.reload?.()
    const result = await attempt(options.list, [], '加载失败')
    if (result.ok) {
      rows.value = result.answer.data ?? []
      if (options.listClearsFailure) error.value = ''
      await options.listed?.(rows.value)
    } else error.value = result.error
  }

  function openEditor(row?: Row): void {
    draft.value = row ? (options.fromRow ? options.fromRow(row) : ({ ...row } as unknown as Draft)) : options.blank()
    editorError.value = ''
    editorOpen.value = true
  }

  async function changedThenLoad(): Promise<void> {
    options.changed?.()
    await load()
  }

  async function save(): Promise<void> {
    const sent = options.toSave ? options.toSave(draft.value) : (draft.value as unknown as Sent)
    if (typeof sent === 'string') {
      editorError.value = sent
      return
    }
    const result = await attempt(options.save, [sent], '保存失败')
    if (!result.ok) {
      editorError.value = result.error
      return
    }
    if (options.inline) {
      error.value = ''
      draft.value = options.blank()
    } else editorOpen.value = false
    await changedThenLoad()
  }

  /** Saves a change of a listed record straight from the list. */
  async function saveChange(row: Row, change: Partial<Row>): Promise<void> {
    const result = await attempt(options.save, [{ ...row, ...change } as unknown as Sent], '保存失败')
    if (!result.ok) error.value = result.error
    await load()
  }

  const { run } = useConfirmedCall({ failure: error, reload: changedThenLoad, reloadAlways: true })
  async function remove(row: Row): Promise<void> {
    const removal = options.remove
    if (removal) await run({ ask: removal.question(row), call: removal.call, args: [row.id], failed: '删除失败' })
  }

  return { rows, error, load, editorOpen, draft, editorError, openEditor, save, saveChange, remove }
}
