import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import { createMemoryHistory, createRouter } from 'vue-router'
import { call } from '../api/bridge'
import TitleBar from './TitleBar.vue'
import App from '../App.vue'
import { useAppStore } from '../stores/app'

vi.mock('../api/bridge', () => ({ call: vi.fn() }))
const callMock = vi.mocked(call)

let maximised = false
beforeEach(() => {
  maximised = false
  callMock.mockReset()
  callMock.mockImplementation(async (name: string) => {
    if (name === 'WindowIsMaximised') return maximised
    if (name === 'WindowToggleMaximise') maximised = !maximised
    if (name === 'PsiGetStartupMode') throw new Error('后端未就绪')
    return null
  })
})

const names = () => callMock.mock.calls.map(([name]) => name)

describe('title bar', () => {
  it.each([
    ['btn-minimise', 'WindowMinimise'],
    ['btn-maximise', 'WindowToggleMaximise'],
    ['btn-quit', 'Quit'],
  ])('%s calls %s and never starts a window drag', async (testId, operation) => {
    const bar = mount(TitleBar)
    await flushPromises()
    callMock.mockClear()

    const button = bar.get(`[data-testid="${testId}"]`)
    await button.trigger('mousedown', { button: 0 })
    await button.trigger('click')
    await flushPromises()

    expect(names()).toContain(operation)
    expect(names()).not.toContain('WindowStartDrag')
  })

  it('drags from the bar, toggles maximise on double-click and shows the restore icon', async () => {
    const bar = mount(TitleBar)
    await flushPromises()
    const maxButton = bar.get('[data-testid="btn-maximise"]')
    expect(maxButton.attributes('data-maximised')).toBe('false')
    expect(maxButton.find('.lucide-square').exists()).toBe(true)

    await bar.get('.title-bar__title').trigger('mousedown', { button: 0, detail: 1 })
    expect(names()).toContain('WindowStartDrag')

    await bar.get('[data-testid="title-bar"]').trigger('dblclick')
    await flushPromises()
    expect(names().filter((n) => n === 'WindowToggleMaximise')).toHaveLength(1)
    expect(maxButton.attributes('data-maximised')).toBe('true')
    expect(maxButton.find('.lucide-copy').exists()).toBe(true)
  })
})

describe('root view', () => {
  it('still renders when the startup mode cannot be read, and keeps the reason', async () => {
    const pinia = createPinia()
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
    router.push('/')
    await router.isReady()

    const root = mount(App, { global: { plugins: [pinia, router, ElementPlus] } })
    await flushPromises()

    expect(root.get('[data-testid="title-bar"]').text()).toContain('Orlu进销存')
    expect(names()).toContain('PsiGetStartupMode')
    const store = useAppStore(pinia)
    expect(store.startupMode).toBeNull()
    expect(store.startupError).toBe('后端未就绪')
  })
})
