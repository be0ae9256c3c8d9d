// Shared by the sections of the settings page: one result banner, and one
// flag that disables every button of the page while an operation runs.
import { inject, onMounted, provide, watch, type InjectionKey, type Ref } from 'vue'
import type { TenantEntry } from '../api/books'

export type NoticeKind = 'success' | 'error'

export interface SettingsContext {
  busy: Readonly<Ref<boolean>>
  notify(kind: NoticeKind, text: string): void
  /** Runs an operation with every button of the page disabled. */
  run<T>(task: () => Promise<T>): Promise<T>
}

const settingsKey: InjectionKey<SettingsContext> = Symbol('settings')

export function provideSettings(context: SettingsContext): void {
  provide(settingsKey, context)
}

export function useSettings(): SettingsContext {
  const context = inject(settingsKey)
  if (!context) throw new Error('useSettings() outside the settings page')
  return context
}

/** The suffix of results after which the whole interface reloads. */
export const RELOAD_NOTE = '，3秒后将刷新…'

export function reloadSoon(delayMs = 3000): void {
  window.setTimeout(() => window.location.reload(), delayMs)
}

/** A stored time as "YYYY-MM-DD HH:MM:SS", "-" when empty. */
export function shownTime(stored: string | undefined): string {
  return stored ? stored.replace('T', ' ').slice(0, 19) : '-'
}

/** Reads a section's data once it is shown and again whenever another book is opened. */
export function loadForOpenBook(book: Readonly<Ref<TenantEntry>>, load: () => Promise<void>): void {
  watch(
    () => book.value.id,
    () => void load(),
  )
  onMounted(() => void load())
}
