// What the main window remembers: the width of the secondary navigation
// panel (kept across runs) and the update whose strip was closed (for this
// run only).
import type { UpdateInfo } from '../api/updates'

export const SECONDARY_WIDTH_KEY = 'psi_secondary_w'
export const SECONDARY_MIN = 150
export const SECONDARY_MAX = 420
export const SECONDARY_DEFAULT = 200

export const UPDATE_DISMISSED_KEY = 'psi_update_dismissed'

export function clampSecondaryWidth(width: number): number {
  return Math.round(Math.min(SECONDARY_MAX, Math.max(SECONDARY_MIN, width)))
}

function readItem(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key)
  } catch {
    return null
  }
}

function writeItem(storage: () => Storage, key: string, value: string): void {
  try {
    storage().setItem(key, value)
  } catch {
    // storage unavailable: nothing is remembered
  }
}

const local = () => window.localStorage
const session = () => window.sessionStorage

export function loadSecondaryWidth(): number {
  const stored = Number(readItem(local, SECONDARY_WIDTH_KEY) ?? '')
  return Number.isFinite(stored) && stored > 0 ? clampSecondaryWidth(stored) : SECONDARY_DEFAULT
}

export function saveSecondaryWidth(width: number): void {
  writeItem(local, SECONDARY_WIDTH_KEY, String(clampSecondaryWidth(width)))
}

/** The update strip shows for an update whose version the user has not closed in this run. */
export function updateToShow(info: UpdateInfo | undefined | null): UpdateInfo | null {
  if (!info?.has_update || !info.latest) return null
  return readItem(session, UPDATE_DISMISSED_KEY) === info.latest ? null : info
}

export function dismissUpdate(latest: string): void {
  writeItem(session, UPDATE_DISMISSED_KEY, latest)
}
