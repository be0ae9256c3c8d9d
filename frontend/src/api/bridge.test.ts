import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { call } from './bridge'

function installDesktop(postMessage: (message: unknown) => Promise<unknown>) {
  const spy = vi.fn(postMessage)
  window.webkit = { messageHandlers: { psi: { postMessage: spy } } }
  return spy
}

function installFetch(status: number, body: string) {
  const spy = vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status }))
  vi.stubGlobal('fetch', spy)
  return spy
}

beforeEach(() => {
  delete window.webkit
  window.sessionStorage.clear()
  window.history.replaceState(null, '', '/')
})

afterEach(() => {
  delete window.webkit
})

describe('desktop transport', () => {
  it('posts name and args to the psi handler and parses the JSON text it answers', async () => {
    const fetchSpy = installFetch(200, 'null')
    const post = installDesktop(async () => '{"rows":[{"id":7,"名称":"螺丝"}],"total":1}')

    await expect(call('PsiListGoods', { page: 1 }, 'x')).resolves.toEqual({ rows: [{ id: 7, 名称: '螺丝' }], total: 1 })
    expect(post).toHaveBeenCalledWith({ name: 'PsiListGoods', args: [{ page: 1 }, 'x'] })
    expect(fetchSpy).not.toHaveBeenCalled()
  })

  it.each([
    ['a plain string', '库存不足'],
    ['an Error', new Error('库存不足')],
  ])('turns a rejection with %s into an Error carrying its text', async (_kind, reason) => {
    installDesktop(async () => {
      throw reason
    })
    const failure = call('PsiSaveOrder')
    await expect(failure).rejects.toBeInstanceOf(Error)
    await expect(failure).rejects.toThrow(/^库存不足$/)
  })
})

describe('browser transport', () => {
  it('sends the token from the address, keeps it for the tab, and posts the args array', async () => {
    window.history.replaceState(null, '', '/?token=t0k%2Fen#/')
    const fetchSpy = installFetch(200, '{"is_pos_standalone":false,"tenant_id":3}')

    await expect(call('PsiGetStartupMode')).resolves.toEqual({ is_pos_standalone: false, tenant_id: 3 })

    // Navigating without the query keeps the same token.
    window.history.replaceState(null, '', '/#/sales')
    await call('库存/查询', 1, [2, 3], null)
    const [firstUrl, firstInit] = fetchSpy.mock.calls[0]
    expect(firstUrl).toBe('/api/call/PsiGetStartupMode')
    expect(firstInit?.body).toBe('[]')
    const [url, init] = fetchSpy.mock.calls[1]
    expect(url).toBe('/api/call/' + encodeURIComponent('库存/查询'))
    expect(init?.method).toBe('POST')
    expect(init?.headers).toMatchObject({ 'Content-Type': 'application/json', 'X-Psi-Token': 't0k/en' })
    expect(JSON.parse(String(init?.body))).toEqual([1, [2, 3], null])

    // So does a reload without it: the tab remembers the token once the
    // first call has left.
    await vi.waitFor(() => expect(window.sessionStorage.getItem('psi-token')).toBe('t0k/en'))
    vi.resetModules()
    const reloaded = await import('./bridge')
    await reloaded.call('PsiGetStartupMode')
    expect(fetchSpy.mock.calls[2][1]?.headers).toMatchObject({ 'X-Psi-Token': 't0k/en' })
  })

  it.each([
    { status: 500, body: '{"error":"单据已审核，不能修改"}', message: '单据已审核，不能修改' },
    { status: 403, body: 'forbidden host', message: 'forbidden host' },
    { status: 401, body: '{"detail":"x"}', message: '{"detail":"x"}' },
    { status: 502, body: '', message: 'HTTP 502' },
  ])('rejects status $status with "$message"', async ({ status, body, message }) => {
    installFetch(status, body)
    const failure = call('PsiSaveOrder', {})
    await expect(failure).rejects.toBeInstanceOf(Error)
    await expect(failure).rejects.toThrow(message)
  })

  it('rejects with an Error when the server cannot be reached', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))),
    )
    await expect(call('PsiGetStartupMode')).rejects.toThrow(/Failed to fetch/)
  })
})
