import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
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

/** Makes the page look like the desktop window, whose bridge is WebKit's script handler. */
function inDesktop(): void {
  window.webkit = { messageHandlers: { psi: { postMessage: async () => '' } } }
}

afterEach(() => {
  delete window.webkit
})

describe('title bar', () => {
  it('in a browser shows the title only: no window buttons, no drag, no maximise', async () => {
    const bar = mount(TitleBar, { props: { bookName: '东街店' } })
    await flushPromises()

    expect(bar.find('.title-bar__controls').exists()).toBe(false)
    expect(bar.find('button').exists()).toBe(false)
    expect(bar.text()).toContain('Orlu进销存')
    await bar.get('.title-bar__title').trigger('mousedown', { button: 0, detail: 1 })
    await bar.get('[data-testid="title-bar"]').trigger('dblclick')
    await flushPromises()
    expect(shell.windowStartDrag).not.toHaveBeenCalled()
    expect(shell.windowToggleMaximise).not.toHaveBeenCalled()
    expect(shell.windowIsMaximised).not.toHaveBeenCalled()
  })

  it.each([
    ['btn-minimise', shell.windowMinimise],
    ['btn-maximise', shell.windowToggleMaximise],
    ['btn-quit', shell.quit],
  ])('%s calls its operation and never starts a window drag', async (testId, operation) => {
    inDesktop()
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
    inDesktop()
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

describe('title bar tooltips', () => {
  /** The shown tooltips' texts: a hidden tooltip stays in the page with display none. */
  const shownTips = () =>
    [...document.querySelectorAll<HTMLElement>('.el-popper')]
      .filter((tip) => tip.style.display !== 'none')
      .map((tip) => tip.textContent?.trim())

  async function hovered(bar: ReturnType<typeof mount>, testId: string, text: string) {
    await bar.get(`[data-testid="${testId}"]`).trigger('mouseenter')
    await vi.waitFor(() => expect(shownTips()).toEqual([text]), { timeout: 5000 })
  }

  it.each([
    ['btn-maximise', '最大化'],
    ['btn-minimise', '最小化'],
  ])("%s's tooltip goes when the button is pressed, the pointer still on it", async (testId, text) => {
    inDesktop()
    const bar = mount(TitleBar, { attachTo: document.body })
    await flushPromises()
    await hovered(bar, testId, text)

    await bar.get(`[data-testid="${testId}"]`).trigger('click')
    await flushPromises()
    await vi.waitFor(() => expect(shownTips()).toEqual([]), { timeout: 5000 })
    bar.unmount()
  })

  describe('after a press or a click on the page', () => {
    type Step = 'enter' | 'leave' | 'press' | 'page-click' | 'wait'
    const actions: Record<Step, (bar: ReturnType<typeof mount>) => Promise<void>> = {
      enter: (bar) => bar.get('[data-testid="btn-maximise"]').trigger('mouseenter'),
      leave: (bar) => bar.get('[data-testid="btn-maximise"]').trigger('mouseleave'),
      press: async (bar) => {
        const button = bar.get('[data-testid="btn-maximise"]')
        await button.trigger('mousedown', { button: 0 })
        await button.trigger('mouseup', { button: 0 })
        await button.trigger('click')
      },
      'page-click': async () => {
        document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }))
        document.body.dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }))
      },
      // Well past the tooltip's delay.
      wait: async () => {
        await vi.advanceTimersByTimeAsync(2000)
      },
    }

    let bar: ReturnType<typeof mount> | undefined
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    })
    afterEach(() => {
      bar?.unmount()
      bar = undefined
      vi.useRealTimers()
    })

    it.each<[string, Step[], string[]]>([
      ['a quick press before the delay shows none', ['enter', 'press', 'wait'], []],
      ['a quick press, then the pointer leaves', ['enter', 'press', 'leave', 'wait'], []],
      ['a click on the page before the delay', ['enter', 'page-click', 'wait'], []],
      ['the pressed button under a still pointer', ['enter', 'wait', 'press', 'wait'], []],
      ['the pointer back on the pressed button', ['enter', 'press', 'leave', 'enter', 'wait'], ['向下还原']],
      ['the pointer resting, unpressed', ['enter', 'wait'], ['最大化']],
    ])('%s', async (_name, steps, shown) => {
      inDesktop()
      const mounted = mount(TitleBar, { attachTo: document.body })
      bar = mounted
      await flushPromises()
      for (const step of steps) {
        await actions[step](mounted)
        await flushPromises()
      }
      expect(shownTips()).toEqual(shown)
    })
  })

  it('a tooltip goes when the window is maximised from the bar', async () => {
    inDesktop()
    const bar = mount(TitleBar, { attachTo: document.body })
    await flushPromises()
    await hovered(bar, 'btn-quit', '关闭')

    await bar.get('[data-testid="title-bar"]').trigger('dblclick')
    await flushPromises()
    expect(bar.get('[data-testid="btn-maximise"]').attributes('data-maximised')).toBe('true')
    await vi.waitFor(() => expect(shownTips()).toEqual([]), { timeout: 5000 })
    bar.unmount()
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
