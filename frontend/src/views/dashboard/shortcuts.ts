// The dashboard's shortcut buttons and their remembered choice.

export interface Shortcut {
  key: string
  label: string
}

export const allShortcuts: Shortcut[] = [
  { key: 'purchase', label: '采购入库' },
  { key: 'sales', label: '销售出库' },
  { key: 'stock', label: '库存查询' },
  { key: 'partner', label: '友商' },
  { key: 'pos', label: '收银台' },
  { key: 'product', label: '商品档案' },
  { key: 'warehouse', label: '仓库管理' },
  { key: 'adjust', label: '库存盘点' },
  { key: 'transfer', label: '仓库调拨' },
  { key: 'report', label: '报表中心' },
  { key: 'account', label: '往来对账' },
  { key: 'stocklog', label: '库存流水' },
  { key: 'paymethod', label: '支付方式' },
]

export const SHORTCUTS_STORAGE_KEY = 'psi_dashboard_shortcuts'
export const defaultShortcuts = (): string[] => ['purchase', 'sales', 'stock', 'partner', 'pos']

/** The stored choice; the five defaults when it is missing or not a JSON list. */
export function parseShortcuts(stored: string | null): string[] {
  if (stored === null) return defaultShortcuts()
  try {
    const list: unknown = JSON.parse(stored)
    if (!Array.isArray(list)) return defaultShortcuts()
    return list.filter((key): key is string => typeof key === 'string')
  } catch {
    return defaultShortcuts()
  }
}

/** Adds the key when missing, removes it when present. */
export function toggleShortcut(chosen: string[], key: string): string[] {
  return chosen.includes(key) ? chosen.filter((k) => k !== key) : [...chosen, key]
}

export const shortcutLabel = (key: string): string => allShortcuts.find((s) => s.key === key)?.label ?? key
