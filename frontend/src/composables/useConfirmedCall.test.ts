// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import type { PsiResult } from '../api/psi'
import { useConfirmedCall } from './useConfirmedCall'

// What the user saw, in order: questions asked, messages shown, reloads.
const seen: string[] = []
let agree = true
vi.mock('element-plus', () => ({
  ElMessageBox: {
    confirm: (text: string, title: string) => (
      seen.push(`ask ${title}: ${text}`),
      agree ? Promise.resolve() : Promise.reject(new Error('cancel'))
    ),
  },
  ElMessage: {
    success: (text: string) => seen.push(`success ${text}`),
    error: (text: string) => seen.push(`error ${text}`),
  },
}))

const answer = (success: boolean, message = ''): PsiResult<unknown> => ({ success, message })

beforeEach(() => {
  seen.length = 0
  agree = true
})

describe('an asked action', () => {
  it('does nothing past the question when the user declines', async () => {
    agree = false
    const call = vi.fn(async () => answer(true))
    const got = await useConfirmedCall({ reload: async () => seen.push('reload') }).run({
      ask: '删除？',
      call,
      args: [],
      failed: '删除失败',
    })
    expect(got).toBeNull()
    expect(call).not.toHaveBeenCalled()
    expect(seen).toEqual(['ask 提示: 删除？'])
  })

  it.each([
    // answer, reloadAlways, what shows
    [answer(true), false, ['ask 提示: q', 'success 已删除', 'reload']],
    [answer(true, '删掉了'), false, ['ask 提示: q', 'success 删掉了', 'reload']],
    [answer(false, '有库存'), false, ['ask 提示: q', 'error 有库存']],
    [answer(false), true, ['ask 提示: q', 'error 删除失败', 'reload']],
  ])('shows %o then reads again as the page says', async (reply, reloadAlways, shown) => {
    await useConfirmedCall({ reload: async () => seen.push('reload'), reloadAlways }).run({
      ask: 'q',
      call: async () => reply,
      args: [],
      failed: '删除失败',
      done: '已删除',
    })
    expect(seen).toEqual(shown)
  })

  it('puts a failure on the page line, a thrown call included, and the plan wins over the page', async () => {
    const line = ref('')
    const { run } = useConfirmedCall({ failure: line, reload: async () => seen.push('page reload') })
    await run({
      call: async () => Promise.reject(new Error('断开')),
      args: [],
      failed: '操作失败',
      reload: async () => seen.push('own reload'),
      reloadAlways: true,
    })
    expect(line.value).toBe('断开')
    expect(seen).toEqual(['own reload'])
  })

  it('asks with the title and options a question brings', async () => {
    await useConfirmedCall().run({
      ask: { text: '推送？', title: '推送到 Pellan', options: { confirmButtonText: '推送' } },
      call: async (id: number) => answer(id === 7),
      args: [7],
      failed: '',
    })
    expect(seen).toEqual(['ask 推送到 Pellan: 推送？'])
  })
})
