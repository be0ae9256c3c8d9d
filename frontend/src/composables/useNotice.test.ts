import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { useNotice, type Notice } from './useNotice'

describe('useNotice', () => {
  afterEach(() => {
    vi.useRealTimers()
  })

  function mounted(millis: number): { notice: Notice; unmount: () => void } {
    let notice: Notice | undefined
    const wrapper = mount(
      defineComponent({
        setup() {
          notice = useNotice(millis)
          return () => h('div')
        },
      }),
    )
    return { notice: notice!, unmount: () => wrapper.unmount() }
  }

  it('clears a notice after its time, a newer one waiting its own time in full', () => {
    vi.useFakeTimers()
    const { notice, unmount } = mounted(2200)
    notice.showNotice('第一条')
    vi.advanceTimersByTime(2000)
    expect(notice.notice.value).toBe('第一条')
    notice.showNotice('第二条')
    vi.advanceTimersByTime(2000)
    expect(notice.notice.value).toBe('第二条')
    vi.advanceTimersByTime(200)
    expect(notice.notice.value).toBe('')
    unmount()
  })

  it('stops waiting once its component is gone', () => {
    vi.useFakeTimers()
    const { notice, unmount } = mounted(2200)
    notice.showNotice('留下')
    unmount()
    expect(vi.getTimerCount()).toBe(0)
    expect(notice.notice.value).toBe('留下')
  })
})
