// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { call } from './bridge'
import { cloudDashboardURL } from './auth'

vi.mock('./bridge', () => ({ call: vi.fn() }))
const callMock = vi.mocked(call)

beforeEach(() => {
  callMock.mockReset()
})

describe('console address', () => {
  it.each([
    [
      'an address',
      async () => ({ success: true, message: '', data: 'https://cloud.example/ping?token=t' }),
      { url: 'https://cloud.example/ping?token=t' },
    ],
    ['a refusal with its message', async () => ({ success: false, message: '请先登录' }), { error: '请先登录' }],
    ['a refusal without one', async () => ({ success: false, message: '' }), { error: '无法获取管理后台地址' }],
    ['success without an address', async () => ({ success: true, message: '' }), { error: '无法获取管理后台地址' }],
    ['a rejected call', () => Promise.reject(new Error('连接被拒绝')), { error: '连接被拒绝' }],
  ])('%s', async (_what, reply, expected) => {
    callMock.mockImplementation(reply)
    expect(await cloudDashboardURL()).toEqual(expected)
    expect(callMock).toHaveBeenCalledWith('PsiGetCloudDashboardURL')
  })
})
