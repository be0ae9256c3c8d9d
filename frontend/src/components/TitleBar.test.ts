import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import { createMemoryHistory, createRouter } from 'vue-router'
import * as shell from '../api/shell'
import * as auth from '../api/auth'
import * as backups from '../api/backups'
import * as books from '../api/books'
import * as sync from '../api/sync'
import { answerNothing } from '../testing/mockApi'
import TitleBar from './TitleBar.vue'
import App from '../App.vue'
import { useAppStore } from '../stores/app'

vi.mock('../api/shell')
vi.mock('../api/auth')
vi.mock('../api/backups')
vi.mock('../api/books')
vi.mock('../api/sync')

let maximised = false
beforeEach(() => {
  maximised = false
  vi.resetAllMocks()
  answerNothing(shell, auth, backups, books, sync)
  vi.mocked(shell.windowIsMaximised).mockImplementation(async () => maximised)
  vi.mocked(shell.windowToggleMaximise).mockImplementation(async () => {
    maximised = !maximised
  })
  vi.mocked(shell.getStartupMode).mockRejectedValue(new Error('后端未就绪'))
})

describe('title bar', () => {
  it.each([
    ['btn-minimise', shell.windowMinimise],
    ['btn-maximise', shell.windowToggleMaximise],
    ['btn-quit', shell.quit],
  ])('%s calls its operation and never starts a window drag', async (testId, operation) => {
    const bar = mount(TitleBar)
    await flushPromises()
    vi.clearAllMocks()

    const button = bar.get(`[data-testid="${testId}"]`)
    await button.trigger('mousedown', { button: 0 })
    await button.trigger('click')
    await flushPromises()

    expect(operation).toHaveBeenCalled()
    expect(shell.windowStartDrag).not.toHaveBeenCalled()
  })

  it('drags from the bar, toggles maximise on double-click and shows the restore icon', async () => {
    const bar = mount(TitleBar)
    await flushPromises()
    const maxButton = bar.get('[data-testid="btn-maximise"]')
    expect(maxButton.attributes('data-maximised')).toBe('false')
    expect(maxButton.find('.lucide-square').exists()).toBe(true)

    await bar.get('.title-bar__title').trigger('mousedown', { button: 0, detail: 1 })
    expect(shell.windowStartDrag).toHaveBeenCalled()

    await bar.get('[data-testid="title-bar"]').trigger('dblclick')
    await flushPromises()
    expect(shell.windowToggleMaximise).toHaveBeenCalledTimes(1)
    expect(maxButton.attributes('data-maximised')).toBe('true')
    expect(maxButton.find('.lucide-copy').exists()).toBe(true)
  })
})

describe('root view', () => {
  it('still renders when the startup mode cannot be read, and keeps the reason', async () => {
    const pinia = createPinia()
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/', component: { render: () => null } }],
    })
    router.push('/')
    await router.isReady()

    const root = mount(App, { global: { plugins: [pinia, router, ElementPlus] } })
    await flushPromises()

    expect(root.get('[data-testid="title-bar"]').text()).toContain('Orlu进销存')
    expect(shell.getStartupMode).toHaveBeenCalled()
    const store = useAppStore(pinia)
    expect(store.startupMode).toBeNull()
    expect(store.startupError).toBe('后端未就绪')
  })
})
