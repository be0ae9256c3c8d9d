import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as auth from '../api/auth'
import * as books from '../api/books'
import type { TenantEntry } from '../api/books'
import * as industry from '../api/industry'
import * as shell from '../api/shell'
import * as startup from '../api/startup'
import * as updates from '../api/updates'
import { answerNothing, stub } from '../testing/mockApi'
import MainWindow from './MainWindow.vue'

vi.mock('../api/auth')
vi.mock('../api/books')
vi.mock('../api/industry')
vi.mock('../api/shell')
vi.mock('../api/startup')
vi.mock('../api/updates')

const BOOK: TenantEntry = {
  id: 3,
  code: 'T003',
  name: '星河商贸',
  db_file: 'psi_3.db',
  industry_type: 'general',
  created_at: '',
  last_opened: '',
}

beforeEach(() => {
  window.sessionStorage.clear()
  window.localStorage.clear()
  vi.resetAllMocks()
  answerNothing(auth, books, industry, shell, startup, updates)
  stub(updates.checkUpdate, () => ({
    success: true,
    message: '',
    data: { current: '1.1.0', latest: '1.1.0', notes: '', pub_date: '', url: '', has_update: false },
  }))
  stub(industry.getCurrentIndustry, () => ({
    success: true,
    message: '',
    data: {
      industry_type: 'general',
      industry_name: '通用',
      industry_icon: 'Package',
      product_mode: 'flat',
      product_attrs: null,
      menus: [
        { key: 'batch_stock', label: '批次库存', icon: 'Boxes', group: '批次效期', sort: 75 },
        { key: 'batch_recall', label: '批次召回', icon: 'Boxes', group: '批次效期', sort: 76 },
      ],
    },
  }))
  stub(updates.listBanners, () => [])
  stub(auth.authCurrentMember, () => ({ logged_in: false }))
})

let wrapper: VueWrapper | undefined
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

async function mountWindow() {
  const pinia = createPinia()
  setActivePinia(pinia)
  wrapper = mount(MainWindow, {
    props: { book: BOOK },
    global: { plugins: [pinia, ElementPlus] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

const tabKeys = (w: VueWrapper) =>
  w
    .findAll('[data-testid^="tab-"]')
    .map((tab) => tab.attributes('data-testid'))
    .filter((id) => id && !id.startsWith('tab-close-') && id !== 'tab-bar')

describe('main window', () => {
  it('shows the book initial, merged rail entries and only the dashboard tab', async () => {
    const w = await mountWindow()
    expect(w.get('[data-testid="rail-book"]').text()).toBe('星')
    const rail = w.findAll('[data-testid^="rail-"]').map((b) => b.attributes('data-testid'))
    expect(rail).toEqual([
      'rail-book',
      'rail-dashboard',
      'rail-partner',
      'rail-pos',
      'rail-batch_stock',
      'rail-stocklog',
      'rail-product',
    ])
    expect(tabKeys(w)).toEqual(['tab-dashboard'])
  })

  it('opens pages on "psi-open-page", announces every active tab and keeps unknown keys on the dashboard', async () => {
    const w = await mountWindow()
    const seen: unknown[] = []
    const listen = (event: Event) => seen.push((event as CustomEvent).detail)
    window.addEventListener('psi-tab-activated', listen)
    try {
      window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'batch_stock' }))
      await flushPromises()
      window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'batch_recall' }))
      await flushPromises()
      window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'no_such_page' }))
      await flushPromises()
    } finally {
      window.removeEventListener('psi-tab-activated', listen)
    }
    expect(tabKeys(w)).toEqual(['tab-dashboard', 'tab-batch_stock', 'tab-batch_recall'])
    expect(w.get('[data-testid="tab-batch_recall"]').text()).toContain('批次召回')
    expect(seen).toEqual(['batch_stock', 'batch_recall', 'dashboard'])
    const placeholder = w.get('[data-testid="page-batch_recall"]')
    expect(placeholder.text()).toContain('页面开发中')
    expect(placeholder.text()).toContain('功能模块「batch_recall」即将上线')
  })

  it('starts the POS window for the book without a tab and alerts the fallback text on failure', async () => {
    stub(startup.openPosWindow, () => ({ success: false, message: '' }))
    const w = await mountWindow()
    await w.get('[data-testid="rail-pos"]').trigger('click')
    await w.get('[data-testid="nav-pos"]').trigger('click')
    await flushPromises()
    expect(startup.openPosWindow).toHaveBeenCalledWith(3)
    expect(tabKeys(w)).toEqual(['tab-dashboard'])
    expect(document.body.textContent).toContain('启动 POS 窗口失败')
  })

  it('shows the partner page in place of the tabs until another page opens', async () => {
    const w = await mountWindow()
    await w.get('[data-testid="rail-partner"]').trigger('click')
    expect(w.get('[data-testid="partner-area"]').isVisible()).toBe(true)
    expect(w.get('[data-testid="tab-bar"]').isVisible()).toBe(false)
    await w.get('[data-testid="rail-dashboard"]').trigger('click')
    expect(w.get('[data-testid="partner-area"]').isVisible()).toBe(false)
    expect(w.get('[data-testid="tab-bar"]').isVisible()).toBe(true)
  })

  it('shows the update strip until it is closed for this version', async () => {
    stub(updates.checkUpdate, () => ({
      success: true,
      message: '',
      data: {
        current: '1.1.0',
        latest: '1.2.0',
        notes: '修复若干问题',
        pub_date: '',
        url: 'https://example.test/d',
        has_update: true,
      },
    }))
    let w = await mountWindow()
    expect(w.get('[data-testid="update-strip"]').text()).toContain('发现新版本 v1.2.0：修复若干问题')
    await w.get('[data-testid="update-dismiss"]').trigger('click')
    expect(w.find('[data-testid="update-strip"]').exists()).toBe(false)
    expect(window.sessionStorage.getItem('psi_update_dismissed')).toBe('1.2.0')
    w.unmount()
    w = await mountWindow()
    expect(w.find('[data-testid="update-strip"]').exists()).toBe(false)
  })
})
