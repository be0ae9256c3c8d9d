// The editor of one record of a list page: the draft being edited (null while
// closed), its save with the failure shown in the editor, and after a good
// save the editor closed and the list read again.
import { ref, type Ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useEditorSave } from './useEditorSave'

export function useDraftEditor<D>(reload: () => Promise<unknown>) {
  const editing = ref(null) as Ref<D | null>
  const { saving, error, submit } = useEditorSave()

  /** Opens the editor on `draft` with no failure shown. */
  function open(draft: D): void {
    error.value = ''
    editing.value = draft
  }

  /** Saves with `save`; on success closes the editor and reads the list again. */
  async function saveAndClose<T>(save: () => Promise<PsiResult<T>>): Promise<void> {
    if (!(await submit(save))) return
    editing.value = null
    await reload()
  }

  return { editing, saving, error, open, saveAndClose }
}
