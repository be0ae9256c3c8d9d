// The right-click menu of a page: its entries, where it opens and the page's
// open/close state.
import { ref, type Component, type Ref } from 'vue'

export interface MenuItem {
  label: string
  icon?: Component
  action?: () => void
  disabled?: boolean
  children?: MenuEntry[]
  testid?: string
}

export interface MenuSeparator {
  separator: true
}

export type MenuEntry = MenuItem | MenuSeparator

export const isSeparator = (entry: MenuEntry): entry is MenuSeparator => 'separator' in entry

/** The margin the menu keeps from the window's edges. */
export const MENU_MARGIN = 8

/**
 * Where a box of the given size opens for a pointer at `at`: at the pointer,
 * moved back inside the window (with the margin) where it would overflow.
 */
export function menuPlacement(
  at: { x: number; y: number },
  size: { width: number; height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  const clamp = (pos: number, extent: number, limit: number) =>
    Math.max(MENU_MARGIN, Math.min(pos, limit - extent - MENU_MARGIN))
  return { left: clamp(at.x, size.width, view.width), top: clamp(at.y, size.height, view.height) }
}

/** A page's menu state: open at the pointer of a right click, closed by the menu. */
export function usePageMenu(): {
  menu: Ref<{ x: number; y: number } | null>
  openMenu: (event: MouseEvent) => void
  closeMenu: () => void
} {
  const menu = ref<{ x: number; y: number } | null>(null)
  return {
    menu,
    openMenu: (event: MouseEvent) => {
      event.preventDefault()
      menu.value = { x: event.clientX, y: event.clientY }
    },
    closeMenu: () => {
      menu.value = null
    },
  }
}
