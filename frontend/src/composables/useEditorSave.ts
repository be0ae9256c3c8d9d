// The save of an editor as a page shows it: busy while it runs, its failure's text after.
import { ref } from 'vue'
import { attempt } from '../api/attempt'
import type { PsiResult } from '../api/psi'

/**
 * The save of an editor: `saving` while it runs, `error` with the failure's
 * text; `submit` answers whether the save succeeded.
 */
export function useEditorSave() {
  const saving = ref(false)
  const error = ref('')
  async function submit<T>(save: () => Promise<PsiResult<T>>): Promise<boolean> {
    saving.value = true
    error.value = ''
    const saved = await attempt(save, [], '保存失败')
    saving.value = false
    if (!saved.ok) error.value = saved.error
    return saved.ok
  }
  return { saving, error, submit }
}
