// The till's keys: function keys for searching, paying, rounding, holding
// and checking out; Escape closing the topmost dialog; and the help listing
// them. Registered on the window in the capture phase while the page is mounted.
import { computed, onBeforeUnmount, onMounted, type Ref } from 'vue'
import type { PayChoice } from '../../views/pos/posCheckout'
import type { TillCart } from './useTillCart'
import type { TillCheckout } from './useTillCheckout'
import type { TillHeld } from './useTillHeld'
import type { TillLists } from './useTillLists'
import type { TillMember } from './useTillMember'
import type { TillPayment } from './useTillPayment'
import type { TillShift } from './useTillShift'

/** What the keys need of the quick-key panel while it is shown. */
export interface QuickKeysPanel {
  chooserOpen: boolean
  editing: boolean
  closeChooser: () => void
  stopEditing: () => void
}

/** The help's lines: each key and what it does, F3 to F6 named after the first four pay methods. */
export function helpLinesFor(methods: PayChoice[]): string[][] {
  return [
    ['F1', '显示快捷键帮助'],
    ['F2', '聚焦扫码 / 搜索框'],
    ...methods.slice(0, 4).map((m, i) => [`F${i + 3}`, `切换至 ${m.label} 支付`]),
    ['F7', '切换至 储值 支付（需先选会员）'],
    ['End', '打开钱箱（班次管理 / 存取款 / 交班）'],
    ['F8', '一键抹零'],
    ['F9', '挂单（保存当前购物车）'],
    ['F10', '取单（查看已挂单列表）'],
    ['F12', '结算（保存订单）'],
    ['Enter', '默认结算；搜索框有内容时优先精确匹配条码/编码入车'],
  ]
}

function inEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  const tag = target.tagName
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable
}

export interface KeysContext {
  lists: TillLists
  tools: TillShift
  cart: TillCart
  vip: TillMember
  payment: TillPayment
  held: TillHeld
  sale: TillCheckout
  helpOpen: Ref<boolean>
  quickKeys: Ref<QuickKeysPanel | null>
  focusSearch: (select?: boolean) => void
}

export function useTillKeys(till: KeysContext) {
  const { tools, cart, payment, held, sale, helpOpen, quickKeys } = till

  /** The dialogs Escape closes, in this order; the receipt goes before all of them. */
  const escapeOrder: { open: () => boolean; close: () => void }[] = [
    { open: () => quickKeys.value?.chooserOpen === true, close: () => quickKeys.value?.closeChooser() },
    { open: () => tools.cashInOpen.value, close: () => (tools.cashInOpen.value = false) },
    { open: () => tools.cashOutOpen.value, close: () => (tools.cashOutOpen.value = false) },
    { open: () => tools.closingOpen.value, close: () => (tools.closingOpen.value = false) },
    { open: () => tools.historyOpen.value, close: () => (tools.historyOpen.value = false) },
    { open: () => tools.shiftPanelOpen.value, close: () => (tools.shiftPanelOpen.value = false) },
    { open: () => tools.openingOpen.value, close: () => (tools.openingOpen.value = false) },
    { open: () => helpOpen.value, close: () => (helpOpen.value = false) },
    { open: () => held.heldListOpen.value, close: () => (held.heldListOpen.value = false) },
    { open: () => quickKeys.value?.editing === true, close: () => quickKeys.value?.stopEditing() },
    { open: () => cart.editingPrice.value !== null, close: () => (cart.editingPrice.value = null) },
  ]

  /** The dialogs that block the screen's own keys. */
  const anyDialogOpen = computed(
    () =>
      tools.openingOpen.value ||
      till.vip.memberDialogOpen.value ||
      tools.shiftPanelOpen.value ||
      tools.cashInOpen.value ||
      tools.cashOutOpen.value ||
      tools.closingOpen.value ||
      tools.historyOpen.value ||
      quickKeys.value?.chooserOpen === true,
  )

  function onKey(event: KeyboardEvent): void {
    const key = event.key
    if (sale.receipt.value) {
      // The receipt takes Enter and Escape; every other key is ignored.
      if (key === 'Enter' || key === 'Escape') {
        event.preventDefault()
        event.stopPropagation()
        sale.closeReceipt()
      }
      return
    }
    if (key === 'Escape') {
      const first = escapeOrder.find((d) => d.open())
      if (first) {
        event.preventDefault()
        event.stopPropagation()
        first.close()
      }
      return
    }
    if (key === 'F1') {
      event.preventDefault()
      helpOpen.value = true
      return
    }
    if (key === 'End') {
      event.preventDefault()
      void tools.openShiftPanel()
      return
    }
    if (anyDialogOpen.value) return
    const pay = ['F3', 'F4', 'F5', 'F6'].indexOf(key)
    if (pay >= 0) {
      event.preventDefault()
      const method = till.lists.payMethods.value[pay]
      if (method) payment.selectPay(method.value)
      return
    }
    switch (key) {
      case 'F2':
        event.preventDefault()
        till.focusSearch(true)
        return
      case 'F7':
        event.preventDefault()
        payment.selectPay('balance')
        return
      case 'F8':
        event.preventDefault()
        payment.roundDown()
        return
      case 'F9':
        event.preventDefault()
        held.holdCart()
        return
      case 'F10':
        event.preventDefault()
        held.heldListOpen.value = true
        return
      case 'F12':
        event.preventDefault()
        void sale.checkout()
        return
      case 'Enter':
        if (helpOpen.value || held.heldListOpen.value || inEditable(event.target)) return
        event.preventDefault()
        void sale.checkout()
        return
      default:
    }
  }

  onMounted(() => window.addEventListener('keydown', onKey, true))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKey, true))

  return { anyDialogOpen }
}

export type TillKeys = ReturnType<typeof useTillKeys>
