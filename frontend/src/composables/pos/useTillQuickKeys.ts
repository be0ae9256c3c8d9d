// The quick-key panel beside the grid: whether it is shown (kept in local
// storage) and the till actions its keys run.
import { ref, watch, type Ref } from 'vue'
import { kQuickVisibleKey, planQuickAction, readVisible, writeSetting } from '../../views/pos/posQuickKeys'
import { refSetter } from '../refSetter'
import type { TillCart } from './useTillCart'
import type { TillHeld } from './useTillHeld'
import type { QuickKeysPanel } from './useTillKeys'
import type { TillMember } from './useTillMember'
import type { TillPayment } from './useTillPayment'
import type { TillShift } from './useTillShift'

export interface QuickKeysContext {
  tools: TillShift
  cart: TillCart
  vip: TillMember
  payment: TillPayment
  held: TillHeld
  helpOpen: Ref<boolean>
  showNotice: (text: string) => void
}

export function useTillQuickKeys({ tools, cart, vip, payment, held, helpOpen, showNotice }: QuickKeysContext) {
  const quickKeysVisible = ref(readVisible(localStorage))
  const quickKeys = ref<QuickKeysPanel | null>(null)
  watch(quickKeysVisible, (shown) => writeSetting(localStorage, kQuickVisibleKey, shown ? '1' : '0'))

  function runQuickAction(action: string): void {
    const plan = planQuickAction(action, tools.shift.value !== null)
    if ('notice' in plan && !('needsShift' in plan)) {
      showNotice(plan.notice)
      return
    }
    if ('needsShift' in plan) {
      if (plan.notice) showNotice(plan.notice)
      tools.openOpening()
      return
    }
    switch (plan.run) {
      case 'cash_drawer_open':
        void tools.openDrawer()
        return
      case 'shift_panel':
        void tools.openShiftPanel()
        return
      case 'customer':
        vip.openMemberDialog()
        return
      case 'hold':
        held.holdCart()
        return
      case 'recall':
        held.heldListOpen.value = true
        return
      case 'round_down':
        payment.roundDown()
        return
      case 'cash_in':
        tools.cashInOpen.value = true
        return
      case 'cash_out':
        tools.cashOutOpen.value = true
        return
      case 'close_shift':
        void tools.openClosing()
        return
      case 'clear_cart':
        void cart.clearCart()
        return
      case 'help':
        helpOpen.value = true
        return
      default:
        showNotice(`未知动作：${plan.run}`)
    }
  }

  return { quickKeysVisible, quickKeys, setQuickKeys: refSetter(quickKeys), runQuickAction }
}

export type TillQuickKeys = ReturnType<typeof useTillQuickKeys>
