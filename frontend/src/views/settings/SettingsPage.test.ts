import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, ref } from 'vue'
import ElementPlus from 'element-plus'
import { createPinia } from 'pinia'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import * as backups from '../../api/backups'
import * as books from '../../api/books'
import type { TenantEntry } from '../../api/books'
import * as sampleData from '../../api/sampleData'
import * as shell from '../../api/shell'
import * as startup from '../../api/startup'
import * as updates from '../../api/updates'
import { refuseUnexpected, stub } from '../../testing/mockApi'
import { provideShell } from '../../shell/context'
import SettingsPage from './SettingsPage.vue'

vi.mock('../../api/backups')
vi.mock('../../api/books')
vi.mock('../../api/sampleData')
vi.mock('../../api/shell')
vi.mock('../../api/startup')
vi.mock('../../api/updates')

const BOOK: TenantEntry = {
  id: 5,
  code: '005',
  name: '东风五金',
  db_file: '005_东风五金.db',
  industry_type: 'general',
  created_at: '2026-12-01T09:30:15+08:00',
  last_opened: '',
}

const ok = (message = '', data?: unknown) => ({ success: true, message, data })
const fail = (message: string) => ({ success: false, message })

beforeEach(() => {
  vi.resetAllMocks()
  refuseUnexpected(backups, books, sampleData, shell, startup, updates)
  stub(books.currentTenant, () => ok('', BOOK))
  stub(books.getCompanyInfo, () => ok('', {}))
  stub(books.checkTenantHasPassword, () => ok('', false))
  stub(startup.getDataDir, () => ok('', '/data/orlu'))
})

let wrapper: VueWrapper | undefined
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.useRealTimers()
})

async function mountPage() {
  const changed: TenantEntry[] = []
  const Host = defineComponent({
    setup() {
      provideShell({ book: ref(BOOK), openPage: () => undefined, bookChanged: (entry) => changed.push(entry) })
      return () => h(SettingsPage)
    },
  })
  wrapper = mount(Host, {
    global: { plugins: [[ElementPlus, { locale: zhCn }], createPinia()] },
    attachTo: document.body,
  })
  await flushPromises()
  return { w: wrapper, changed }
}

const noticeText = (w: VueWrapper) => w.find('[data-testid="settings-notice-text"]').text()

async function clickMessageBoxConfirm() {
  await flushPromises()
  const button = [...document.querySelectorAll('.el-message-box button')].find((b) => b.textContent?.trim() === '确定')
  expect(button, 'confirmation dialog').toBeTruthy()
  ;(button as HTMLButtonElement).click()
  await flushPromises()
}

describe('book information', () => {
  it('shows the stored times cut to seconds and "-" when empty', async () => {
    const { w } = await mountPage()
    const info = w.get('[data-testid="book-info"]').text()
    expect(info).toContain('#5')
    expect(info).toContain('2026-12-01 09:30:15')
    expect(info).toMatch(/最后打开-/)
  })

  it('renames: blank refused, unchanged closes, new name passed up', async () => {
    const renamed = { ...BOOK, name: '东风五金二店', db_file: '005_东风五金二店.db' }
    stub(books.renameTenant, () => ok('重命名成功', renamed))
    const { w, changed } = await mountPage()
    const edit = async (text: string) => {
      if (!w.find('[data-testid="book-name-input"]').exists())
        await w.get('[data-testid="book-name-edit"]').trigger('click')
      const input = w.get('input[data-testid="book-name-input"]')
      await input.setValue(text)
      await input.trigger('keydown', { key: 'Enter' })
      await flushPromises()
    }
    await edit('   ')
    expect(noticeText(w)).toBe('账套名称不能为空')
    await edit(' 东风五金 ')
    expect(w.find('[data-testid="book-name-input"]').exists()).toBe(false)
    expect(books.renameTenant).not.toHaveBeenCalled()

    stub(books.currentTenant, () => ok('', renamed))
    await edit('东风五金二店')
    expect(vi.mocked(books.renameTenant).mock.calls).toEqual([[5, '东风五金二店']])
    expect(noticeText(w)).toBe('账套已重命名')
    expect(changed).toEqual([renamed])
    expect(w.get('[data-testid="settings-book-name"]').text()).toBe('东风五金二店')
  })
})

describe('result banner', () => {
  it('closes itself after 3.5 seconds or with ×', async () => {
    stub(books.saveCompanyInfo, () => ok(''))
    const { w } = await mountPage()
    vi.useFakeTimers()
    await w.get('[data-testid="company-save"]').trigger('click')
    await flushPromises()
    expect(noticeText(w)).toBe('企业信息已保存')
    vi.advanceTimersByTime(3400)
    await flushPromises()
    expect(w.find('[data-testid="settings-notice"]').exists()).toBe(true)
    vi.advanceTimersByTime(200)
    await flushPromises()
    expect(w.find('[data-testid="settings-notice"]').exists()).toBe(false)

    stub(books.saveCompanyInfo, () => fail(''))
    await w.get('[data-testid="company-save"]').trigger('click')
    await flushPromises()
    expect(noticeText(w)).toBe('保存失败')
    await w.get('[data-testid="settings-notice-close"]').trigger('click')
    expect(w.find('[data-testid="settings-notice"]').exists()).toBe(false)
  })
})

describe('restore', () => {
  it('backs up first: a cancelled save stays in step one silently, then restores and reloads', async () => {
    let backupRuns = 0
    stub(backups.backupTenant, () => (++backupRuns === 1 ? fail('已取消') : ok('备份成功: /tmp/x.db')))
    let release!: () => void
    stub(
      backups.restoreTenant,
      () => new Promise((resolve) => (release = () => resolve(ok('恢复成功，数据已替换为备份版本')))),
    )
    const reload = vi.spyOn(window.location, 'reload').mockImplementation(() => undefined)
    const { w } = await mountPage()

    await w.get('[data-testid="restore-open"]').trigger('click')
    await w.get('[data-testid="restore-backup"]').trigger('click')
    await flushPromises()
    expect(w.find('[data-testid="restore-step-1"]').exists()).toBe(true)
    expect(w.find('[data-testid="settings-notice"]').exists()).toBe(false)

    await w.get('[data-testid="restore-backup"]').trigger('click')
    await flushPromises()
    expect(noticeText(w)).toBe('备份完成，现在可以还原')
    expect(w.find('[data-testid="restore-step-2"]').exists()).toBe(true)

    vi.useFakeTimers()
    await w.get('[data-testid="restore-run"]').trigger('click')
    await flushPromises()
    // Every button of the page waits while the restore runs.
    expect(w.get('[data-testid="restore-run"]').text()).toBe('还原中...')
    const buttons = w.findAll('button').filter((b) => !b.classes().includes('settings__notice-close'))
    expect(buttons.length).toBeGreaterThan(8)
    expect(buttons.every((b) => b.attributes('disabled') !== undefined)).toBe(true)
    release()
    await flushPromises()
    expect(noticeText(w)).toBe('恢复成功，数据已替换为备份版本，3秒后将刷新…')
    expect(w.find('[data-testid="restore-step-2"]').exists()).toBe(false)
    vi.advanceTimersByTime(2900)
    expect(reload).not.toHaveBeenCalled()
    vi.advanceTimersByTime(200)
    expect(reload).toHaveBeenCalledOnce()
  })
})

describe('sample data', () => {
  it('asks before wiping when the first run fails, then reports the second run', async () => {
    stub(sampleData.generateTestData, (wipe) =>
      wipe
        ? ok('已生成测试数据：16 个商品 / 6 个客户 / 5 个供应商 / 6 张采购单 / 12 张销售单')
        : fail('当前账套已有业务数据'),
    )
    const { w } = await mountPage()
    await w.get('[data-testid="testdata-run"]').trigger('click')
    await flushPromises()
    const box = document.querySelector('.el-message-box')?.textContent ?? ''
    expect(box).toContain('当前账套已有业务数据')
    expect(box).toContain('⚠️ 点击「确定」将清空当前账套全部业务数据')
    expect(box).toContain('此操作不可撤销，建议先备份。继续吗？')
    await clickMessageBoxConfirm()
    expect(vi.mocked(sampleData.generateTestData).mock.calls).toEqual([[false], [true]])
    expect(noticeText(w)).toMatch(/^已生成测试数据：16 个商品/)
  })

  it('shows the fallback when the wiping run fails without a message', async () => {
    stub(sampleData.generateTestData, () => fail(''))
    const { w } = await mountPage()
    await w.get('[data-testid="testdata-run"]').trigger('click')
    await clickMessageBoxConfirm()
    expect(noticeText(w)).toBe('生成测试数据失败')
  })
})

describe('update check', () => {
  it.each([
    {
      answer: ok('', { current: '1.1.0', latest: '1.2.0', notes: '新增报表\n修复问题', url: 'u', has_update: true }),
      want: /发现新版本 v1\.2\.0\s*新增报表/,
    },
    {
      answer: ok('', { current: '1.1.0', latest: '1.1.0', notes: '', url: '', has_update: false }),
      want: /^已是最新版本$/,
    },
    { answer: fail(''), want: /^检查更新失败，请确认网络连接后重试$/ },
  ])('shows $want', async ({ answer, want }) => {
    stub(updates.checkUpdate, () => answer)
    const { w } = await mountPage()
    await w.get('[data-testid="update-check"]').trigger('click')
    await flushPromises()
    expect(w.get('[data-testid="update-result"]').text()).toMatch(want)
  })
})
