// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useDialogForm, whenOpened } from './useDialogForm'

describe('useDialogForm', () => {
  it('starts the fields afresh and clears the error on each opening only', async () => {
    const open = ref(false)
    let resets = 0
    const { error } = useDialogForm(open, () => resets++)
    error.value = '旧的错误'
    open.value = true
    await nextTick()
    expect([resets, error.value]).toEqual([1, ''])
    error.value = '保存失败'
    open.value = false
    await nextTick()
    expect([resets, error.value]).toEqual([1, '保存失败'])
  })

  it('uses the error and busy refs it is given', async () => {
    const open = ref(true)
    const error = ref('')
    const busy = ref(false)
    const seen: boolean[] = []
    const form = useDialogForm(open, () => {}, { error, busy })
    const answer = await form.submit(
      async (): Promise<PsiResult<unknown>> => {
        seen.push(busy.value)
        return { success: false, message: '名称重复' }
      },
      [],
      '保存失败',
    )
    expect([answer, error.value, seen, busy.value, open.value]).toEqual([null, '名称重复', [true], false, true])
  })

  it('closes on success and hands the answer on', async () => {
    const open = ref(true)
    const { submit, error } = useDialogForm(open, () => {})
    const answer = await submit(
      async (n: number): Promise<PsiResult<number>> => ({ success: true, message: '', data: n }),
      [7],
      '保存失败',
    )
    expect([answer?.data, open.value, error.value]).toEqual([7, false, ''])
  })

  it('shows a thrown call as the error and stays open', async () => {
    const open = ref(true)
    const { submit, error, busy } = useDialogForm(open, () => {})
    const answer = await submit(
      async (): Promise<PsiResult<unknown>> => {
        throw new Error('断开')
      },
      [],
      '保存失败',
    )
    expect([answer, error.value, busy.value, open.value]).toEqual([null, '断开', false, true])
  })

  it('focuses the first field after the start on each opening, once it is drawn', async () => {
    const open = ref(false)
    const seen: string[] = []
    const field = ref({ focus: () => seen.push('focus') })
    whenOpened(open, () => seen.push('start'), field)
    open.value = true
    await nextTick()
    await nextTick()
    open.value = false
    await nextTick()
    await nextTick()
    expect(seen).toEqual(['start', 'focus'])
  })
})
