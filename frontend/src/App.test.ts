import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import { call } from './api/bridge'
import App from './App.vue'
import AccountBookLauncher from './views/AccountBookLauncher.vue'
import { useAccountStore } from './stores/account'

vi.mock('./api/bridge', () => ({ call: vi.fn() }))
const callMock = vi.mocked(call)

const shop = { id: 3, code: 'T003', name: '东街店', db_file: 'x.db', industry_type: 'general', created_at: '', last_opened: '' }
const owner = { id: 9, phone: '13800000000', email: '', nick_name: '老王' }

type Answers = Record<string, () => unknown>
function answer(answers: Answers): void {
  callMock.mockImplementation(async (name: string) => {
    const fn = answers[name]
    if (fn) return fn()
    if (name === 'PsiListTenants') return { success: true, message: '', data: { tenants: [], current_account_id: 0 } }
    return null
  })
}

const names = () => callMock.mock.calls.map(([name]) => name)

function mountRoot() {
  const pinia = createPinia()
  const root = mount(App, { global: { plugins: [pinia, ElementPlus] } })
  return { root, pinia }
}

beforeEach(() => {
  callMock.mockReset()
  window.localStorage.clear()
})

describe('root view', () => {
  it('starts its calls side by side and draws nothing before the start-up mode answers', async () => {
    let release: (mode: unknown) => void = () => undefined
    answer({
      PsiGetStartupMode: () => new Promise((resolve) => (release = resolve)),
      AuthCheckSession: () => ({ success: false, message: '未登录' }),
    })
    const { root } = mountRoot()
    await flushPromises()
    expect(names()).toEqual(expect.arrayContaining(['PsiGetStartupMode', 'AuthCheckSession', 'PsiStartAutoLocalBackup', 'AuthCurrentMember']))
    expect(root.find('[data-testid="title-bar"]').exists()).toBe(false)

    release({ is_pos_standalone: false, tenant_id: 0 })
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').text()).toContain('Orlu进销存')
    expect(root.find('[data-testid="launcher"]').exists()).toBe(true)
    // Nobody signed in: no synchronisation.
    expect(names()).not.toContain('PsiStartAutoSync')
  })

  it('shows the compact POS frame for a POS window with a book', async () => {
    answer({ PsiGetStartupMode: () => ({ is_pos_standalone: true, tenant_id: 3, tenant: shop }) })
    const { root } = mountRoot()
    await flushPromises()
    const bar = root.get('[data-testid="title-bar"]')
    expect(bar.classes()).toContain('title-bar--compact')
    expect(bar.text()).toContain('POS 收银')
    expect(bar.text()).toContain('— 东街店')
    expect(root.find('[data-testid="pos-page"]').exists()).toBe(true)
    expect(root.find('[data-testid="launcher"]').exists()).toBe(false)
    expect(names()).not.toContain('WindowSetSizeCentred')
  })

  it('runs a POS window whose book the registry lacks as a main window with the launcher', async () => {
    answer({ PsiGetStartupMode: () => ({ is_pos_standalone: true, tenant_id: 42 }) })
    const { root } = mountRoot()
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').classes()).not.toContain('title-bar--compact')
    expect(root.find('[data-testid="launcher"]').exists()).toBe(true)
  })

  it('synchronises once a user is signed in and whenever the open book changes; failures change nothing', async () => {
    window.localStorage.setItem('psi_win_size', '{"w":1200,"h":800}')
    answer({
      PsiGetStartupMode: () => ({ is_pos_standalone: false, tenant_id: 0 }),
      AuthCheckSession: () => ({ success: true, message: '已登录', user: owner }),
      PsiStartAutoSync: () => Promise.reject(new Error('unknown operation')),
      PsiSyncMasterData: () => Promise.reject(new Error('unknown operation')),
    })
    const { root, pinia } = mountRoot()
    await flushPromises()
    expect(useAccountStore(pinia).user).toEqual(owner)
    expect(names().filter((n) => n === 'PsiStartAutoSync')).toHaveLength(1)
    expect(names()).not.toContain('PsiSyncMasterData')
    expect(callMock).toHaveBeenCalledWith('WindowSetSizeCentred', 1200, 800)

    root.getComponent(AccountBookLauncher).vm.$emit('open', shop)
    await flushPromises()
    expect(root.get('[data-testid="title-bar"]').text()).toContain('— 东街店')
    expect(root.find('[data-testid="main-window"]').exists()).toBe(true)
    expect(names().filter((n) => n === 'PsiSyncMasterData')).toHaveLength(1)
  })
})
