// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useDialogCall } from './useDialogCall'

describe('the action of a dialog', () => {
  it('is busy while it runs and shows a failure on the dialog’s line', async () => {
    const line = ref('')
    const dialog = useDialogCall(line)
    let answer: (got: PsiResult<unknown>) => void = () => {}
    const acting = dialog.act({
      call: () => new Promise<PsiResult<unknown>>((r) => (answer = r)),
      args: [],
      failed: '绑定失败',
    })
    expect(dialog.busy.value).toBe(true)
    answer({ success: false, message: '' })
    expect((await acting)?.ok).toBe(false)
    expect(dialog.busy.value).toBe(false)
    expect(line.value).toBe('绑定失败')
  })

  it('hands a success to the plan and leaves the line alone', async () => {
    const line = ref('')
    const dialog = useDialogCall(line)
    const told: string[] = []
    await dialog.act({
      call: async () => ({ success: true, message: '已收款 100.00' }),
      args: [],
      failed: '收款失败',
      success: (got) => told.push(got.message),
    })
    expect(told).toEqual(['已收款 100.00'])
    expect(line.value).toBe('')
    expect(dialog.busy.value).toBe(false)
  })
})
