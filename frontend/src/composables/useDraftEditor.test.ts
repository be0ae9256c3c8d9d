// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PsiResult } from '../api/psi'
import { useDraftEditor } from './useDraftEditor'

interface Draft {
  name: string
}

function editor() {
  const reads: string[] = []
  const page = useDraftEditor<Draft>(async () => {
    reads.push('read')
  })
  return { page, reads }
}

describe('a draft editor', () => {
  it('keeps the editor open with the failure and reads nothing after a failed save', async () => {
    const { page, reads } = editor()
    page.open({ name: 'a' })
    await page.saveAndClose(async (): Promise<PsiResult<unknown>> => ({ success: false, message: '名称重复' }))
    expect(page.editing.value).toEqual({ name: 'a' })
    expect(page.error.value).toBe('名称重复')
    expect(page.saving.value).toBe(false)
    expect(reads).toEqual([])
  })

  it('closes and reads the list again after a good save; opening again shows no old failure', async () => {
    const { page, reads } = editor()
    page.open({ name: 'a' })
    await page.saveAndClose(async () => {
      throw new Error('断开')
    })
    expect(page.error.value).toBe('断开')
    await page.saveAndClose(async (): Promise<PsiResult<unknown>> => ({ success: true, message: '' }))
    expect(page.editing.value).toBeNull()
    expect(reads).toEqual(['read'])
    page.open({ name: 'b' })
    page.error.value = '旧的'
    page.open({ name: 'c' })
    expect(page.error.value).toBe('')
    expect(page.editing.value).toEqual({ name: 'c' })
  })
})
