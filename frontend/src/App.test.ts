import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as auth from './api/auth'
import * as backups from './api/backups'
import * as books from './api/books'
import * as industry from './api/industry'
import * as shell from './api/shell'
import * as sync from './api/sync'
import * as updates from './api/updates'
import { answerNothing } from './testing/mockApi'
import App from './App.vue'
import AccountBookLauncher from './views/AccountBookLauncher.vue'
import { useAccountStore } from './stores/account'
import { sendFirstCalls } from './shell/firstCalls'

vi.mock('./api/auth')
vi.mock('./api/backups')
vi.mock('./api/books')
vi.mock('./api/industry')
vi.mock('./api/shell')
vi.mock('./api/sync')
vi.mock('./api/updates')

const shop = {
  id: 3,
  code: 'T003',
  name: '东街店',
  db_file: 'x.db',
  industry_type: 'general',
  created_at: '',
  last_opened: '',
}
const owner = { id: 9, phone: '13800000000', email: '', nick_name: '老王' }

// A root left mounted would start its deferred work in the next test.
enableAutoUnmount(afterEach)

function mountRoot() {
  const pinia = createPinia()
  const root = mount(App, { global: { plugins: [pinia, ElementPlus] } })
  return { root, pinia }
}

beforeEach(() => {
  vi.resetAllMocks()
  answerNothing(auth, backups, books, industry, shell, sync, updates)
  vi.mocked(books.listTenants).mockResolvedValue({
    success: true,
    message: '',
    data: { tenants: [], current_account_id: 0 },
  })
  vi.mocked(updates.listBanners).mockResolvedValue([])
  window.localStorage.clear()
})

describe('root view', () => {
  it('draws nothing before the start-up mode answers, and starts the rest once the first screen is drawn', async () => {
    let release: (mode: shell.StartupMode) => void = () => undefined
    vi.mocked(shell.getStartupMode).mockImplementation(() => new Promise((resolve) => (release = resolve)))
    vi.mocked(auth.authCheckSession).mockResolvedValue({ success: false, message: '未登录' })
    const { root } = mountRoot()
    await flushPromises()
    expect(shell.getStartupMode).toHaveBeenCalled()
    const later = [auth.authCheckSession, backups.startAutoLocalBackup, auth.authCurrentMember]
    for (const waiting of later) expect(waiting).not.toHaveBeenCalled()
    expect(root.find('[data-testid="title-bar"]').exists()).toBe(false)

    release({ is_pos_standalone: false, tenant_id: 0 })
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').text()).toContain('Orlu进销存')
    expect(root.find('[data-testid="launcher"]').exists()).toBe(true)
    await vi.waitFor(() => {
      for (const started of later) expect(started).toHaveBeenCalledTimes(1)
    })
    // Nobody signed in: no synchronisation.
    expect(sync.startAutoSync).not.toHaveBeenCalled()
  })

  it('takes the answers asked for as the page started: each first call is made once', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: false, tenant_id: 0 })
    vi.mocked(books.listTenants).mockResolvedValue({
      success: true,
      message: '',
      data: { tenants: [shop], current_account_id: 0 },
    })
    sendFirstCalls()
    const { root } = mountRoot()
    await flushPromises()
    expect(root.get('[data-testid="book-cards"]').text()).toContain('东街店')
    expect(shell.getStartupMode).toHaveBeenCalledTimes(1)
    expect(books.listTenants).toHaveBeenCalledTimes(1)
  })

  it('draws the launcher with its books when their list answers soon after the start-up mode', async () => {
    let list: (answer: Awaited<ReturnType<typeof books.listTenants>>) => void = () => undefined
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: false, tenant_id: 0 })
    vi.mocked(books.listTenants).mockImplementation(() => new Promise((resolve) => (list = resolve)))
    sendFirstCalls()
    const { root } = mountRoot()
    await flushPromises()
    expect(root.find('[data-testid="launcher"]').exists()).toBe(false)

    list({ success: true, message: '', data: { tenants: [shop], current_account_id: 0 } })
    await flushPromises()
    expect(root.get('[data-testid="book-cards"]').text()).toContain('东街店')
    expect(root.find('[data-testid="launcher-loading"]').exists()).toBe(false)
  })

  it('shows the launcher loading when the book list is slow to answer', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: false, tenant_id: 0 })
    vi.mocked(books.listTenants).mockImplementation(() => new Promise(() => undefined))
    sendFirstCalls()
    const { root } = mountRoot()
    await vi.waitFor(() => expect(root.find('[data-testid="launcher-loading"]').exists()).toBe(true))
  })

  it('shows the compact POS frame for a POS window with a book', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: true, tenant_id: 3, tenant: shop })
    const { root } = mountRoot()
    await flushPromises()
    const bar = root.get('[data-testid="title-bar"]')
    expect(bar.classes()).toContain('title-bar--compact')
    expect(bar.text()).toContain('POS 收银')
    expect(bar.text()).toContain('— 东街店')
    // The till loads with its window (slowly where many tests run side by side).
    await vi.waitFor(() => expect(root.find('[data-testid="pos-page"]').exists()).toBe(true), { timeout: 20_000 })
    expect(root.find('[data-testid="launcher"]').exists()).toBe(false)
    expect(shell.windowSetSizeCentred).not.toHaveBeenCalled()
  })

  it('runs a POS window whose book the registry lacks as a main window with the launcher', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: true, tenant_id: 42 })
    const { root } = mountRoot()
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').classes()).not.toContain('title-bar--compact')
    expect(root.find('[data-testid="launcher"]').exists()).toBe(true)
  })

  it.each([
    ['the desktop window', true, [[1200, 800]]],
    ['a browser tab, which has no window of its own', false, []],
  ])('gives %s the stored size', async (_where, desktop, calls) => {
    window.localStorage.setItem('psi_win_size', '{"w":1200,"h":800}')
    if (desktop) window.webkit = { messageHandlers: { psi: { postMessage: vi.fn(async () => null) } } }
    try {
      vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: false, tenant_id: 0 })
      mountRoot()
      await flushPromises()
      expect(vi.mocked(shell.windowSetSizeCentred).mock.calls).toEqual(calls)
    } finally {
      delete window.webkit
    }
  })

  it('synchronises once a user is signed in and whenever the open book changes; failures change nothing', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue({ is_pos_standalone: false, tenant_id: 0 })
    vi.mocked(auth.authCheckSession).mockResolvedValue({ success: true, message: '已登录', user: owner })
    vi.mocked(sync.startAutoSync).mockRejectedValue(new Error('unknown operation'))
    vi.mocked(sync.syncMasterData).mockRejectedValue(new Error('unknown operation'))
    const { root, pinia } = mountRoot()
    await vi.waitFor(() => expect(useAccountStore(pinia).user).toEqual(owner))
    await flushPromises()
    expect(sync.startAutoSync).toHaveBeenCalledTimes(1)
    expect(sync.syncMasterData).not.toHaveBeenCalled()

    root.getComponent(AccountBookLauncher).vm.$emit('open', shop)
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').text()).toContain('— 东街店')
    await vi.waitFor(() => expect(root.find('[data-testid="main-window"]').exists()).toBe(true), { timeout: 20_000 })
    // Its first page, loaded in turn, is there before the test ends.
    await vi.waitFor(() => expect(root.find('[data-testid="dashboard"]').exists()).toBe(true), { timeout: 20_000 })
    expect(sync.syncMasterData).toHaveBeenCalledTimes(1)
  })
})
