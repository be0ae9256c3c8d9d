import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import { call } from '../api/bridge'
import type { TenantEntry } from '../api/books'
import AccountBookLauncher from './AccountBookLauncher.vue'
import { useAccountStore } from '../stores/account'

vi.mock('../api/bridge', () => ({ call: vi.fn() }))
const callMock = vi.mocked(call)

const entry = (id: number, name: string, changes: Partial<TenantEntry> = {}): TenantEntry => ({
  id,
  code: `T00${id}`,
  name,
  db_file: `${name}.db`,
  industry_type: 'general',
  created_at: '',
  last_opened: '',
  ...changes,
})

let tenants: TenantEntry[] = []
let replies: Record<string, (...args: unknown[]) => unknown> = {}

beforeEach(() => {
  callMock.mockReset()
  document.body.innerHTML = ''
  tenants = []
  replies = {}
  callMock.mockImplementation(async (name: string, ...args: unknown[]) => {
    if (replies[name]) return replies[name](...args)
    if (name === 'PsiListTenants') return { success: true, message: '', data: { tenants, current_account_id: 7 } }
    return null
  })
})

async function launcher(signedIn = false) {
  const pinia = createPinia()
  if (signedIn) useAccountStore(pinia).user = { id: 7, phone: '13800000000', email: '', nick_name: '老王' }
  const wrapper = mount(AccountBookLauncher, { global: { plugins: [pinia, ElementPlus] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const errorLine = () => document.querySelector('[data-testid="launcher-error"]')?.textContent?.trim() ?? ''
const card = (wrapper: Awaited<ReturnType<typeof launcher>>, name: string) =>
  wrapper.findAll('[data-testid="book-card"]').find((c) => c.text().includes(name))!
const names = () => callMock.mock.calls.map(([name]) => name)

describe('launcher', () => {
  it('shows the listing failure, or "加载失败"', async () => {
    replies.PsiListTenants = () => ({ success: false, message: '' })
    await launcher()
    expect(errorLine()).toBe('加载失败')
  })

  it('refuses a book claimed by another account and opens nothing', async () => {
    tenants = [entry(1, '别人的店', { owner_account_id: 8, owner_nickname: '小李', password_hash: 'h' })]
    const wrapper = await launcher(true)
    expect(card(wrapper, '别人的店').text()).toContain('已被小李认领')
    expect(card(wrapper, '别人的店').find('[data-testid="book-delete"]').exists()).toBe(false)
    await card(wrapper, '别人的店').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe('该账套已被「小李」认领，请登录对应账号')
    expect(document.querySelector('[data-testid="sealed-dialog"]')).toBeNull()
  })

  it('asks for a password before claiming, and releases an unsealed book without a dialog', async () => {
    tenants = [entry(1, '无密码'), entry(2, '我的店', { owner_account_id: 7, password_hash: 'h', encrypted: false })]
    replies.PsiReleaseTenantClaim = () => ({ success: true, message: '账套已释放并解密' })
    const wrapper = await launcher(true)
    expect(card(wrapper, '我的店').text()).toContain('已认领')

    await card(wrapper, '无密码').get('[data-testid="book-claim"]').trigger('click')
    expect(errorLine()).toBe('请先为该账套设置密码，再进行认领')
    expect(names()).not.toContain('PsiClaimTenant')

    await card(wrapper, '我的店').get('[data-testid="book-release"]').trigger('click')
    await flushPromises()
    expect(callMock).toHaveBeenCalledWith('PsiReleaseTenantClaim', 2, '')
    expect(names().filter((n) => n === 'PsiListTenants')).toHaveLength(2)
  })

  it.each([
    ['a cancelled choice shows nothing', () => ({ success: false, message: '已取消' }), ''],
    ['a refusal shows its message', () => ({ success: false, message: '备份文件无效' }), '备份文件无效'],
    ['a rejected call shows "还原失败"', () => Promise.reject(new Error('未知的调用: PsiRestoreAsNewTenant')), '还原失败'],
  ])('restoring: %s', async (_what, reply, expected) => {
    replies.PsiRestoreAsNewTenant = reply
    const wrapper = await launcher()
    await wrapper.get('[data-testid="btn-restore"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe(expected)
  })

  it('shows why the demo book could not be made, and reloads the list either way', async () => {
    replies.PsiCreateDemoTenant = () => Promise.reject(new Error('未知的调用: PsiCreateDemoTenant'))
    const wrapper = await launcher()
    await wrapper.get('[data-testid="btn-demo"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe('未知的调用: PsiCreateDemoTenant')
    expect(names().filter((n) => n === 'PsiListTenants')).toHaveLength(2)
  })

  it('opens the console address in the system browser, or shows why not', async () => {
    replies.PsiGetCloudDashboardURL = () => ({ success: true, message: '', data: 'https://cloud.example/ping?mode=master&token=t' })
    const wrapper = await launcher(true)
    await wrapper.get('[data-testid="btn-console"]').trigger('click')
    await flushPromises()
    expect(callMock).toHaveBeenCalledWith('BrowserOpenURL', 'https://cloud.example/ping?mode=master&token=t')

    replies.PsiGetCloudDashboardURL = () => ({ success: false, message: '' })
    await wrapper.get('[data-testid="btn-console"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe('无法获取管理后台地址')
  })
})
