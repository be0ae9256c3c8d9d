// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useBusyAttempt } from './useBusyAttempt'

describe('useBusyAttempt', () => {
  it('is busy exactly while the call runs and answers its attempt', async () => {
    const busy = ref(false)
    const { busyAttempt } = useBusyAttempt(busy)
    const seenWhileRunning: boolean[] = []
    const got = await busyAttempt(
      async (n: number): Promise<PsiResult<number>> => {
        seenWhileRunning.push(busy.value)
        return { success: true, message: '', data: n * 2 }
      },
      [21],
      '保存失败',
    )
    expect(seenWhileRunning).toEqual([true])
    expect(busy.value).toBe(false)
    expect(got).toEqual({ ok: true, answer: { success: true, message: '', data: 42 } })
  })

  it.each([
    ['a refused answer', async () => ({ success: false, message: '' }), '保存失败', false],
    ['a refused answer with its text', async () => ({ success: false, message: '名称重复' }), '名称重复', false],
    [
      'a thrown call',
      async () => {
        throw new Error('断开')
      },
      '断开',
      true,
    ],
  ])('ends busy after %s and gives its text', async (_, call, text, thrown) => {
    const { busy, busyAttempt } = useBusyAttempt()
    const got = await busyAttempt(call as () => Promise<PsiResult<unknown>>, [], '保存失败')
    expect(busy.value).toBe(false)
    expect(got).toMatchObject({ ok: false, error: text, thrown })
  })
})
