import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { windowSetSizeCentred } from '../api/shell'
import { WINDOW_SIZE_KEY, rememberWindowSize, restoreWindowSize, savedWindowSize } from './windowSize'

vi.mock('../api/shell', () => ({ windowSetSizeCentred: vi.fn(async () => undefined) }))
const resizeMock = vi.mocked(windowSetSizeCentred)

function resizeTo(w: number, h: number): void {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: w })
  Object.defineProperty(window, 'innerHeight', { configurable: true, value: h })
  window.dispatchEvent(new Event('resize'))
}

beforeEach(() => {
  window.localStorage.clear()
  resizeMock.mockClear()
})
afterEach(() => {
  vi.useRealTimers()
})

describe('window size memory', () => {
  it.each([
    ['{"w":1024,"h":700}', { w: 1024, h: 700 }],
    ['{"w":800,"h":560}', { w: 800, h: 560 }],
    ['{"w":700,"h":900}', null],
    ['{"w":1024,"h":559}', null],
    ['{"w":"1024","h":700}', null],
    ['not json', null],
    [null, null],
  ])('stored %s restores %o', (stored, expected) => {
    if (stored !== null) window.localStorage.setItem(WINDOW_SIZE_KEY, stored)
    expect(savedWindowSize()).toEqual(expected)
    restoreWindowSize()
    if (expected) expect(resizeMock).toHaveBeenCalledWith(expected.w, expected.h)
    else expect(resizeMock).not.toHaveBeenCalled()
  })

  it('stores the size 400 ms after the last resize, and only when it is big enough', () => {
    vi.useFakeTimers()
    const stop = rememberWindowSize()
    resizeTo(1000, 700)
    vi.advanceTimersByTime(300)
    resizeTo(1100, 720)
    vi.advanceTimersByTime(399)
    expect(window.localStorage.getItem(WINDOW_SIZE_KEY)).toBeNull()
    vi.advanceTimersByTime(1)
    expect(JSON.parse(window.localStorage.getItem(WINDOW_SIZE_KEY)!)).toEqual({ w: 1100, h: 720 })

    resizeTo(790, 900)
    vi.advanceTimersByTime(400)
    expect(JSON.parse(window.localStorage.getItem(WINDOW_SIZE_KEY)!)).toEqual({ w: 1100, h: 720 })

    stop()
    resizeTo(1200, 800)
    vi.advanceTimersByTime(400)
    expect(JSON.parse(window.localStorage.getItem(WINDOW_SIZE_KEY)!)).toEqual({ w: 1100, h: 720 })
  })
})
