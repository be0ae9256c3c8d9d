// The list-or-form life of a compliance page: load the list on opening, open
// a form on a new or listed record, save it and go back to the list.
import { onMounted, ref, type Ref } from 'vue'
import { ElMessageBox } from 'element-plus'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'
import { useBusy } from './useBusy'
import { useListLoad } from './useListLoad'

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
  // A failed answer keeps the list as it was.
  const { rows, loading, load } = useListLoad(options.list)
  const form = ref(null) as Ref<T | null>
  const { busy: saving, whileBusy } = useBusy()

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
    if (!record) return
    await whileBusy(async () => {
      const saved = await attempt(options.save, [record], '保存失败')
      if (!saved.ok) {
        await alertText(saved.error)
        return
      }
      form.value = null
      await load()
    })
  }

  onMounted(load)
  return { rows, loading, form, saving, load, openNew, openRow, close, save }
}
