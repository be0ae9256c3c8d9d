// The open pages of the main window as tabs. The dashboard tab is always
// first and never closes. Every operation returns a new state.

export const DASHBOARD_KEY = 'dashboard'

export interface PageTab {
  key: string
  label: string
}

export interface TabState {
  tabs: PageTab[]
  active: string
}

export function initialTabs(dashboardLabel = '工作台'): TabState {
  return { tabs: [{ key: DASHBOARD_KEY, label: dashboardLabel }], active: DASHBOARD_KEY }
}

/** Activates the key's tab, appending one with the label when it is not open. */
export function openTab(state: TabState, key: string, label: string): TabState {
  if (state.tabs.some((tab) => tab.key === key)) return { tabs: state.tabs, active: key }
  return { tabs: [...state.tabs, { key, label }], active: key }
}

export function activateTab(state: TabState, key: string): TabState {
  return state.tabs.some((tab) => tab.key === key) ? { tabs: state.tabs, active: key } : state
}

/**
 * Keeps the tabs `keep` accepts (the dashboard always). When the active tab
 * goes, the tab that takes its place becomes active, or the new last tab.
 */
function keepTabs(state: TabState, keep: (tab: PageTab, index: number) => boolean): TabState {
  const tabs = state.tabs.filter((tab, index) => tab.key === DASHBOARD_KEY || keep(tab, index))
  if (tabs.some((tab) => tab.key === state.active)) return { tabs, active: state.active }
  const was = state.tabs.findIndex((tab) => tab.key === state.active)
  const place = Math.min(Math.max(was, 0), tabs.length - 1)
  return { tabs, active: tabs[place]!.key }
}

function indexOf(state: TabState, key: string): number {
  return state.tabs.findIndex((tab) => tab.key === key)
}

export function closeTab(state: TabState, key: string): TabState {
  return keepTabs(state, (tab) => tab.key !== key)
}

/** Keeps the dashboard and this tab. */
export function closeOthers(state: TabState, key: string): TabState {
  return keepTabs(state, (tab) => tab.key === key)
}

/** Keeps the dashboard and the tabs from this one on. */
export function closeLeft(state: TabState, key: string): TabState {
  const at = indexOf(state, key)
  return at < 0 ? state : keepTabs(state, (_tab, index) => index >= at)
}

/** Keeps the tabs up to this one. */
export function closeRight(state: TabState, key: string): TabState {
  const at = indexOf(state, key)
  return at < 0 ? state : keepTabs(state, (_tab, index) => index <= at)
}

/** Only the dashboard stays. */
export function closeAll(state: TabState): TabState {
  return keepTabs(state, () => false)
}

export type TabCommand = 'close' | 'others' | 'left' | 'right' | 'all'

/** Which context-menu commands would close anything for the tab. */
export function tabCommandsEnabled(state: TabState, key: string): Record<TabCommand, boolean> {
  const at = indexOf(state, key)
  const closable = (index: number) => state.tabs[index]!.key !== DASHBOARD_KEY
  const anyClosable = (from: number, to: number) => {
    for (let i = from; i < to; i++) if (i !== at && closable(i)) return true
    return false
  }
  return {
    close: at >= 0 && closable(at),
    others: at >= 0 && anyClosable(0, state.tabs.length),
    left: at > 0 && anyClosable(0, at),
    right: at >= 0 && anyClosable(at + 1, state.tabs.length),
    all: state.tabs.some((tab) => tab.key !== DASHBOARD_KEY),
  }
}

export function applyTabCommand(state: TabState, command: TabCommand, key: string): TabState {
  switch (command) {
    case 'close':
      return closeTab(state, key)
    case 'others':
      return closeOthers(state, key)
    case 'left':
      return closeLeft(state, key)
    case 'right':
      return closeRight(state, key)
    case 'all':
      return closeAll(state)
  }
}
