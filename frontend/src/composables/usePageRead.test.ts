// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PsiResult } from '../api/psi'
import { usePageRead } from './usePageRead'

describe('a page read with its failure line', () => {
  const cases: { name: string; answer: () => Promise<PsiResult<number[]>>; taken: unknown; line: string }[] = [
    {
      name: 'a success hands its data over',
      answer: async () => ({ success: true, message: '', data: [1, 2] }),
      taken: [1, 2],
      line: '',
    },
    {
      name: 'a failure shows its message',
      answer: async () => ({ success: false, message: '没有权限' }),
      taken: null,
      line: '没有权限',
    },
    {
      name: 'a failure without a message shows the fallback',
      answer: async () => ({ success: false, message: '' }),
      taken: null,
      line: '加载失败',
    },
  ]
  for (const c of cases) {
    it(c.name + ', clearing the earlier failure and the loading flag', async () => {
      const page = usePageRead()
      page.error.value = '上次的失败'
      let taken: unknown = null
      const reading = page.read(c.answer, [], (data) => (taken = data))
      expect(page.loading.value).toBe(true)
      expect(page.error.value).toBe('')
      await reading
      expect(page.loading.value).toBe(false)
      expect(taken).toEqual(c.taken)
      expect(page.error.value).toBe(c.line)
    })
  }
})
