// The list-or-form life of a compliance page: load the list on opening, open
// a form on a new or listed record, save it and go back to the list.
import { onMounted, ref, type Ref } from 'vue'
import { ElMessageBox } from 'element-plus'
import type { PsiResult } from '../api/psi'
import { failureText, thrownText } from '../api/psi'

export interface RecordPage<T> {
  rows: Ref<T[]>
  loading: Ref<boolean>
  /** The record being edited; null while the list shows. */
  form: Ref<T | null>
  saving: Ref<boolean>
  load: () => Promise<void>
  openNew: () => void
  openRow: (row: T) => void
  close: () => void
  save: () => Promise<void>
}

/** Shows a message in the page's alert box. */
export async function alertText(message: string): Promise<void> {
  await ElMessageBox.alert(message, '提示', { confirmButtonText: '确定' }).catch(() => undefined)
}

/**
 * `list` loads the rows (no filter), `save` stores a record, `blank` makes a
 * new record and `fromRow` the form of a listed one (a copy of the row when
 * not given).
 */
export function useRecordPage<T extends object>(options: {
  list: () => Promise<PsiResult<T[]>>
  save: (record: T) => Promise<PsiResult<unknown>>
  blank: () => T
  fromRow?: (row: T) => T
}): RecordPage<T> {
  const rows = ref([]) as Ref<T[]>
  const loading = ref(false)
  const form = ref(null) as Ref<T | null>
  const saving = ref(false)

  async function load(): Promise<void> {
    loading.value = true
    try {
      const answer = await options.list()
      // A failed answer keeps the list as it was.
      if (answer.success) rows.value = answer.data ?? []
    } catch {
      // as a failed answer
    } finally {
      loading.value = false
    }
  }

  const openNew = (): void => {
    form.value = options.blank()
  }
  const openRow = (row: T): void => {
    form.value = options.fromRow ? options.fromRow(row) : { ...row }
  }
  const close = (): void => {
    form.value = null
  }

  async function save(): Promise<void> {
    const record = form.value
    if (!record || saving.value) return
    saving.value = true
    try {
      const answer = await options.save(record)
      if (!answer.success) {
        await alertText(failureText(answer, '保存失败'))
        return
      }
      form.value = null
      await load()
    } catch (thrown) {
      await alertText(thrownText(thrown, '保存失败'))
    } finally {
      saving.value = false
    }
  }

  onMounted(load)
  return { rows, loading, form, saving, load, openNew, openRow, close, save }
}
