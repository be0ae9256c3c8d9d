import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import ContextMenu from './ContextMenu.vue'
import { menuPlacement, type MenuEntry } from './contextMenu'

describe('menuPlacement', () => {
  const view = { width: 800, height: 600 }
  const size = { width: 160, height: 200 }
  it.each([
    ['at the pointer when it fits', { x: 100, y: 100 }, { left: 100, top: 100 }],
    ['moved left at the right edge', { x: 780, y: 100 }, { left: 800 - 160 - 8, top: 100 }],
    ['moved up at the bottom edge', { x: 100, y: 590 }, { left: 100, top: 600 - 200 - 8 }],
    ['kept off the top-left corner', { x: 2, y: 3 }, { left: 8, top: 8 }],
  ])('%s', (_, at, expected) => {
    expect(menuPlacement(at, size, view)).toEqual(expected)
  })
  it('keeps the margin when the menu is taller than the window', () => {
    expect(menuPlacement({ x: 10, y: 300 }, { width: 100, height: 900 }, view).top).toBe(8)
  })
})

describe('ContextMenu', () => {
  function open(items: MenuEntry[]) {
    return mount(ContextMenu, { props: { x: 10, y: 10, items }, attachTo: document.body })
  }
  const rows = () => [...document.querySelectorAll<HTMLElement>('[data-testid="context-menu"] .context-menu__item')]

  it('runs an enabled entry and closes; a disabled or parent entry does neither', async () => {
    const refresh = vi.fn()
    const disabled = vi.fn()
    const child = vi.fn()
    const wrapper = open([
      { label: '刷新', action: refresh },
      { separator: true },
      { label: '导出CSV', action: disabled, disabled: true },
      { label: '设置分类', children: [{ label: '饮料', action: child }] },
    ])
    expect(rows().map((r) => r.textContent?.trim())).toEqual(['刷新', '导出CSV', '设置分类'])
    rows()[1].click()
    rows()[2].click()
    expect(disabled).not.toHaveBeenCalled()
    expect(wrapper.emitted('close')).toBeUndefined()
    rows()[2].dispatchEvent(new MouseEvent('mouseenter'))
    await wrapper.vm.$nextTick()
    const sub = document.querySelector<HTMLElement>('.context-menu--sub .context-menu__item')
    sub?.click()
    expect(child).toHaveBeenCalledOnce()
    rows()[0].click()
    expect(refresh).toHaveBeenCalledOnce()
    expect(wrapper.emitted('close')).toHaveLength(2)
    wrapper.unmount()
  })

  it.each([
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a press outside', () => document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))],
    ['a resize', () => window.dispatchEvent(new Event('resize'))],
  ])('closes on %s', (_, act) => {
    const wrapper = open([{ label: '刷新' }])
    act()
    expect(wrapper.emitted('close')).toHaveLength(1)
    wrapper.unmount()
  })
})
