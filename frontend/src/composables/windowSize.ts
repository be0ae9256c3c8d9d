// Remembers the main window's size across runs in local storage.
import { windowSetSizeCentred } from '../api/shell'

export const WINDOW_SIZE_KEY = 'psi_win_size'
const MIN_WIDTH = 800
const MIN_HEIGHT = 560
const SAVE_DELAY_MS = 400

export interface WindowSize {
  w: number
  h: number
}

const bigEnough = (w: unknown, h: unknown): boolean =>
  typeof w === 'number' && typeof h === 'number' && w >= MIN_WIDTH && h >= MIN_HEIGHT

/** The stored size when it is at least 800 × 560, else null. */
export function savedWindowSize(storage: Storage = window.localStorage): WindowSize | null {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(WINDOW_SIZE_KEY) ?? 'null')
    if (!parsed || typeof parsed !== 'object') return null
    const { w, h } = parsed as Record<string, unknown>
    return bigEnough(w, h) ? { w: w as number, h: h as number } : null
  } catch {
    return null
  }
}

/** Gives the window the stored size, centred; nothing when none is stored. */
export function restoreWindowSize(storage: Storage = window.localStorage): void {
  const size = savedWindowSize(storage)
  if (size) windowSetSizeCentred(size.w, size.h).catch(() => undefined)
}

/**
 * Stores the window's size 400 ms after the last resize event, when it is at
 * least 800 × 560. Answers the function that stops listening.
 */
export function rememberWindowSize(storage: Storage = window.localStorage): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined
  const store = (): void => {
    const w = window.innerWidth
    const h = window.innerHeight
    if (!bigEnough(w, h)) return
    try {
      storage.setItem(WINDOW_SIZE_KEY, JSON.stringify({ w, h }))
    } catch {
      // storage full or unavailable: the size is simply not remembered
    }
  }
  const onResize = (): void => {
    clearTimeout(timer)
    timer = setTimeout(store, SAVE_DELAY_MS)
  }
  window.addEventListener('resize', onResize)
  return () => {
    clearTimeout(timer)
    window.removeEventListener('resize', onResize)
  }
}
