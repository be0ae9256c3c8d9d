// The quick-key panel's slots: the actions it offers, what is stored in the
// page's local storage, and the rules for loading, padding and editing them.
import type { Product } from '../../api/masterData'

export const kQuickKeysKey = 'psi_pos_quick_keys_v1'
export const kQuickColumnsKey = 'psi_pos_quick_keys_cols'
export const kQuickVisibleKey = 'psi_pos_quick_keys_visible'
export const kChooserLimit = 200

export interface QuickAction {
  key: string
  name: string
  /** lucide icon name */
  icon: string
  color: string
}

/** The actions a slot can run; the first six are the default panel. */
export const kQuickActions: QuickAction[] = [
  { key: 'cash_drawer_open', name: '开钱箱', icon: 'Wallet', color: '#dcfce7' },
  { key: 'shift_panel', name: '班次管理', icon: 'ListChecks', color: '#d1fae5' },
  { key: 'customer', name: '选会员', icon: 'User', color: '#dbeafe' },
  { key: 'hold', name: '挂单', icon: 'Bookmark', color: '#fef3c7' },
  { key: 'recall', name: '取单', icon: 'BookmarkCheck', color: '#e0e7ff' },
  { key: 'round_down', name: '抹零', icon: 'Calculator', color: '#fef9c3' },
  { key: 'cash_in', name: '存款', icon: 'ArrowDownCircle', color: '#cffafe' },
  { key: 'cash_out', name: '取款', icon: 'ArrowUpCircle', color: '#ffedd5' },
  { key: 'close_shift', name: '交班', icon: 'ClipboardCheck', color: '#fee2e2' },
  { key: 'clear_cart', name: '清空', icon: 'Trash2', color: '#fee2e2' },
  { key: 'help', name: '帮助', icon: 'HelpCircle', color: '#f3e8ff' },
]

export const kPalette = [
  '#ffffff',
  '#fee2e2',
  '#ffedd5',
  '#fef3c7',
  '#fef9c3',
  '#dcfce7',
  '#cffafe',
  '#dbeafe',
  '#e0e7ff',
  '#f3e8ff',
  '#fce7f3',
]

export interface ActionSlot {
  type: 'action'
  action: string
  name: string
  icon: string
  color: string
}

export interface ProductSlot {
  product_id: number
  name: string
  code: string
  price: number
  unit: string
  color?: string
}

export type QuickSlot = ActionSlot | ProductSlot | null

export const isActionSlot = (slot: QuickSlot): slot is ActionSlot => slot !== null && 'type' in slot
export const isProductSlot = (slot: QuickSlot): slot is ProductSlot => slot !== null && !('type' in slot)

export const actionSlot = (a: QuickAction): ActionSlot => ({
  type: 'action',
  action: a.key,
  name: a.name,
  icon: a.icon,
  color: a.color,
})

export const productSlot = (p: Pick<Product, 'id' | 'name' | 'code' | 'sale_price' | 'unit'>): ProductSlot => ({
  product_id: p.id,
  name: p.name,
  code: p.code,
  price: Number(p.sale_price) || 0,
  unit: p.unit,
})

/** The panel when nothing is stored: the six default actions and two empty slots. */
export const defaultSlots = (): QuickSlot[] => [...kQuickActions.slice(0, 6).map(actionSlot), null, null]

/** The fewest slots the panel holds for a column setting. */
export const minimumSlots = (columns: number): number => (columns === 1 ? 8 : 6 * columns)

/** The slots padded with empty ones up to the minimum of the column setting. */
export function padSlots(slots: QuickSlot[], columns: number): QuickSlot[] {
  const missing = minimumSlots(columns) - slots.length
  return missing > 0 ? [...slots, ...Array<QuickSlot>(missing).fill(null)] : slots
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

function slotOf(value: unknown): QuickSlot {
  if (!isRecord(value)) return null
  if (value.type === 'action') {
    const action = String(value.action ?? '')
    return {
      type: 'action',
      // the older key of the drawer action
      action: action === 'cash_drawer' ? 'cash_drawer_open' : action,
      name: String(value.name ?? ''),
      icon: String(value.icon ?? ''),
      color: String(value.color ?? ''),
    }
  }
  const id = Number(value.product_id)
  if (!(id > 0)) return null
  const slot: ProductSlot = {
    product_id: id,
    name: String(value.name ?? ''),
    code: String(value.code ?? ''),
    price: Number(value.price) || 0,
    unit: String(value.unit ?? ''),
  }
  if (typeof value.color === 'string' && value.color !== '') slot.color = value.color
  return slot
}

/** The stored slots; nothing stored or anything unreadable gives the default panel. */
export function readSlots(storage: Storage): QuickSlot[] {
  try {
    const text = storage.getItem(kQuickKeysKey)
    if (text === null) return defaultSlots()
    const parsed: unknown = JSON.parse(text)
    return Array.isArray(parsed) ? parsed.map(slotOf) : defaultSlots()
  } catch {
    return defaultSlots()
  }
}

/** The column setting "1", "2" or "3"; anything else is 1. */
export function readColumns(storage: Storage): number {
  try {
    const text = storage.getItem(kQuickColumnsKey)
    return text === '1' || text === '2' || text === '3' ? Number(text) : 1
  } catch {
    return 1
  }
}

/** Whether the panel is shown: only a stored "0" hides it. */
export function readVisible(storage: Storage): boolean {
  try {
    return storage.getItem(kQuickVisibleKey) !== '0'
  } catch {
    return true
  }
}

/** Writes the slots back whole; storage errors are ignored. */
export function writeSlots(storage: Storage, slots: QuickSlot[]): void {
  writeSetting(storage, kQuickKeysKey, JSON.stringify(slots))
}

/** Writes one setting ("psi_pos_quick_keys_cols", "psi_pos_quick_keys_visible"); storage errors are ignored. */
export function writeSetting(storage: Storage, key: string, value: string): void {
  try {
    storage.setItem(key, value)
  } catch {
    // storage errors are ignored
  }
}

/** What a quick-key action needs before it runs. */
export type QuickPlan = { run: string } | { needsShift: true; notice: string | null } | { notice: string }

const kNeedShiftNotice = new Set(['cash_drawer_open', 'cash_in', 'cash_out', 'close_shift'])

/**
 * The plan for an action key: the drawer and the cash dialogs need an open
 * shift ("请先开班" and the opening dialog), the shift panel opens the opening
 * dialog without one, and an unknown key is refused.
 */
export function planQuickAction(action: string, shiftOpen: boolean): QuickPlan {
  if (!kQuickActions.some((a) => a.key === action)) return { notice: `未知动作：${action}` }
  if (!shiftOpen && kNeedShiftNotice.has(action)) return { needsShift: true, notice: '请先开班' }
  if (!shiftOpen && action === 'shift_panel') return { needsShift: true, notice: null }
  return { run: action }
}

/** The next colour of the palette after a slot's colour, wrapping; an unknown colour starts the cycle. */
export function nextColour(colour: string | undefined): string {
  const at = kPalette.indexOf((colour ?? '').toLowerCase())
  return kPalette[(at + 1) % kPalette.length]!
}

/** A product slot brought up to date with its product, or the same slot when name and price match. */
export function refreshedSlot(slot: ProductSlot, product: Product): ProductSlot {
  if (slot.name === product.name && slot.price === Number(product.sale_price)) return slot
  return { ...slot, name: product.name, price: Number(product.sale_price) || 0, code: product.code, unit: product.unit }
}

export const usedActions = (slots: QuickSlot[]): Set<string> => new Set(slots.filter(isActionSlot).map((s) => s.action))
export const usedProducts = (slots: QuickSlot[]): Set<number> =>
  new Set(slots.filter(isProductSlot).map((s) => s.product_id))

/** The chooser's products: active ones whose name, code or barcode holds the text, at most 200. */
export function chooserProducts(products: Product[], text: string): { list: Product[]; footer: string } {
  const needle = text.trim().toLowerCase()
  const found = products.filter(
    (p) =>
      p.status !== 0 &&
      (needle === '' || [p.name, p.code, p.barcode].some((f) => (f ?? '').toLowerCase().includes(needle))),
  )
  const list = found.slice(0, kChooserLimit)
  const footer =
    list.length === kChooserLimit ? `仅显示前 ${kChooserLimit} 项，请缩小搜索范围` : `共 ${list.length} 项商品`
  return { list, footer }
}
