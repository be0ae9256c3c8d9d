import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as auth from '../api/auth'
import * as backups from '../api/backups'
import * as books from '../api/books'
import type { TenantEntry } from '../api/books'
import * as sampleData from '../api/sampleData'
import * as shell from '../api/shell'
import { answerNothing } from '../testing/mockApi'
import AccountBookLauncher from './AccountBookLauncher.vue'
import { useAccountStore } from '../stores/account'

vi.mock('../api/auth')
vi.mock('../api/backups')
vi.mock('../api/books')
vi.mock('../api/sampleData')
vi.mock('../api/shell')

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

beforeEach(() => {
  vi.resetAllMocks()
  answerNothing(auth, backups, books, sampleData, shell)
  document.body.innerHTML = ''
  tenants = []
  vi.mocked(books.listTenants).mockImplementation(async () => ({
    success: true,
    message: '',
    data: { tenants, current_account_id: 7 },
  }))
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

describe('launcher', () => {
  it('shows the listing failure, or "加载失败"', async () => {
    vi.mocked(books.listTenants).mockResolvedValue({ success: false, message: '' })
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
    vi.mocked(books.releaseTenantClaim).mockResolvedValue({ success: true, message: '账套已释放并解密' })
    const wrapper = await launcher(true)
    expect(card(wrapper, '我的店').text()).toContain('已认领')

    await card(wrapper, '无密码').get('[data-testid="book-claim"]').trigger('click')
    expect(errorLine()).toBe('请先为该账套设置密码，再进行认领')
    expect(books.claimTenant).not.toHaveBeenCalled()

    await card(wrapper, '我的店').get('[data-testid="book-release"]').trigger('click')
    await flushPromises()
    expect(books.releaseTenantClaim).toHaveBeenCalledWith(2, '')
    expect(books.listTenants).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['a cancelled choice shows nothing', async () => ({ success: false, message: '已取消' }), ''],
    ['a refusal shows its message', async () => ({ success: false, message: '备份文件无效' }), '备份文件无效'],
    [
      'a refused upload shows its reason',
      () => Promise.reject(new Error('上传的文件过大（最大 1 GB）')),
      '上传的文件过大（最大 1 GB）',
    ],
    ['a rejected call without a reason shows "还原失败"', () => Promise.reject(new Error('')), '还原失败'],
  ])('restoring: %s', async (_what, reply, expected) => {
    vi.mocked(backups.restoreAsNewTenant).mockImplementation(reply)
    const wrapper = await launcher()
    await wrapper.get('[data-testid="btn-restore"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe(expected)
  })

  it('shows the loading line before the first cards only, so a second reading moves no card', async () => {
    let answer: (value: Awaited<ReturnType<typeof books.listTenants>>) => void = () => undefined
    vi.mocked(books.listTenants).mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    const pinia = createPinia()
    const wrapper = mount(AccountBookLauncher, { global: { plugins: [pinia, ElementPlus] }, attachTo: document.body })
    await flushPromises()
    expect(wrapper.find('[data-testid="launcher-loading"]').exists()).toBe(true)
    answer({ success: true, message: '', data: { tenants: [entry(1, '星河商贸')], current_account_id: 0 } })
    await flushPromises()
    expect(wrapper.find('[data-testid="launcher-loading"]').exists()).toBe(false)

    // Signing in reads the list again; the cards stay where they are meanwhile.
    vi.mocked(books.listTenants).mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    useAccountStore(pinia).user = { id: 7, phone: '13800000000', email: '', nick_name: '老王' }
    await flushPromises()
    expect(books.listTenants).toHaveBeenCalledTimes(2)
    expect(wrapper.find('[data-testid="launcher-loading"]').exists()).toBe(false)
    expect(card(wrapper, '星河商贸').exists()).toBe(true)
    answer({ success: true, message: '', data: { tenants: [entry(1, '星河商贸')], current_account_id: 7 } })
    await flushPromises()
  })

  it('shows why the demo book could not be made, and reloads the list either way', async () => {
    vi.mocked(sampleData.createDemoTenant).mockRejectedValue(new Error('演示数据模板缺失'))
    const wrapper = await launcher()
    await wrapper.get('[data-testid="btn-demo"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe('演示数据模板缺失')
    expect(books.listTenants).toHaveBeenCalledTimes(2)
  })

  it('opens the console address in the system browser, or shows why not', async () => {
    vi.mocked(auth.cloudDashboardURL).mockResolvedValue({ url: 'https://cloud.example/ping?mode=master&token=t' })
    const wrapper = await launcher(true)
    await wrapper.get('[data-testid="btn-console"]').trigger('click')
    await flushPromises()
    expect(shell.browserOpenURL).toHaveBeenCalledWith('https://cloud.example/ping?mode=master&token=t')

    vi.mocked(auth.cloudDashboardURL).mockResolvedValue({ error: '无法获取管理后台地址' })
    await wrapper.get('[data-testid="btn-console"]').trigger('click')
    await flushPromises()
    expect(errorLine()).toBe('无法获取管理后台地址')
  })
})
