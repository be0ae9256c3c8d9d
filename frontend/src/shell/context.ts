// What the main window offers the pages inside it: the open book, opening
// another page, and telling the window that the book's entry changed.
import { inject, provide, type InjectionKey, type Ref } from 'vue'
import type { TenantEntry } from '../api/books'

export interface ShellContext {
  /** The open book's registry entry. */
  book: Readonly<Ref<TenantEntry>>
  /** Opens (or activates) the page of a menu key, as the window event "psi-open-page" does. */
  openPage(key: string): void
  /** Hands a changed entry of the open book (after a rename) up to the root view. */
  bookChanged(entry: TenantEntry): void
}

const shellKey: InjectionKey<ShellContext> = Symbol('shell')

export function provideShell(context: ShellContext): void {
  provide(shellKey, context)
}

export function useShell(): ShellContext {
  const context = inject(shellKey)
  if (!context) throw new Error('useShell() outside the main window')
  return context
}

/** The window events the pages use to talk to the window. */
export const OPEN_PAGE_EVENT = 'psi-open-page'
export const TAB_ACTIVATED_EVENT = 'psi-tab-activated'

/** Asks the main window to open a page (usable from anywhere). */
export function requestOpenPage(key: string): void {
  window.dispatchEvent(new CustomEvent<string>(OPEN_PAGE_EVENT, { detail: key }))
}
