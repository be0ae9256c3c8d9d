// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import type { PsiResult } from '../api/psi'
import { useSearchedList } from './useListLoad'

describe('a list read with the search words', () => {
  it('reads again with the new words and shows only the latest answer', async () => {
    const asked: string[] = []
    const answers: ((answer: PsiResult<string[]>) => void)[] = []
    const list = useSearchedList(
      (search: string) =>
        new Promise<PsiResult<string[]>>((resolve) => {
          asked.push(search)
          answers.push(resolve)
        }),
    )
    void list.load()
    list.search.value = 'SN1'
    await nextTick()
    expect(asked).toEqual(['', 'SN1'])
    answers[1]({ success: true, message: '', data: ['SN1-a'] })
    answers[0]({ success: true, message: '', data: ['old'] })
    await new Promise((r) => setTimeout(r, 0))
    expect(list.rows.value).toEqual(['SN1-a'])
    expect(list.loading.value).toBe(false)
  })
})
