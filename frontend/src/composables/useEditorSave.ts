// The save of an editor as a page shows it: busy while it runs, its failure's text after.
import { ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

/**
 * The save of an editor: `saving` while it runs, `error` with the failure's
 * text; `submit` answers whether the save succeeded.
 */
export function useEditorSave() {
  const { busy: saving, busyAttempt } = useBusyAttempt()
  const error = ref('')
  async function submit<T>(save: () => Promise<PsiResult<T>>): Promise<boolean> {
    error.value = ''
    const saved = await busyAttempt(save, [], '保存失败')
    if (!saved.ok) error.value = saved.error
    return saved.ok
  }
  return { saving, error, submit }
}
