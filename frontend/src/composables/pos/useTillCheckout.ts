// The checkout: the sale as one input, its checks, the calls that save and
// pay it, the receipt, and the empty screen for the next sale.
import { computed, nextTick, ref } from 'vue'
import { posRegisterPayment } from '../../api/finance'
import { deleteSalesOrder, saveSalesOrder } from '../../api/orders'
import { posRecordSale, posRecordVipSale } from '../../api/pos'
import { vipCardPosPay, vipCardPosReverse, vipPosPay } from '../../api/wallet'
import {
  checkCheckout,
  localDateTime,
  makeReceipt,
  runCheckout,
  type CheckoutInput,
  type CheckoutOps,
  type PosReceipt,
} from '../../views/pos/posCheckout'
import { money } from '../../views/pos/posTotals'
import { refSetter } from '../refSetter'
import type { TillBatches } from './useTillBatches'
import type { TillCart } from './useTillCart'
import type { TillLists } from './useTillLists'
import type { TillMember } from './useTillMember'
import type { TillPayment } from './useTillPayment'
import type { TillSalesmen } from './useTillSalesmen'
import type { TillShift } from './useTillShift'

const checkoutOps: CheckoutOps = {
  saveOrder: saveSalesOrder,
  deleteOrder: deleteSalesOrder,
  cardPay: vipCardPosPay,
  cardReverse: vipCardPosReverse,
  vipPay: vipPosPay,
  recordVipSale: posRecordVipSale,
  registerPayment: posRegisterPayment,
  recordSale: posRecordSale,
}

/** What takes the focus when the checkout asks for the received cash. */
export interface ReceivedField {
  focusReceived: () => void
}

export interface CheckoutContext {
  lists: TillLists
  tools: TillShift
  cart: TillCart
  salesmen: TillSalesmen
  batches: TillBatches
  vip: TillMember
  payment: TillPayment
  clearMember: () => void
  showNotice: (text: string) => void
  focusSearch: () => void
}

export function useTillCheckout(till: CheckoutContext) {
  const { lists, tools, cart, vip, payment, showNotice } = till
  const checkingOut = ref(false)
  const receipt = ref<PosReceipt | null>(null)
  const paymentArea = ref<ReceivedField | null>(null)

  const checkoutLabel = computed(() => {
    if (checkingOut.value) return '保存中...'
    if (!tools.shift.value) return '请先开班 / 启用钱箱'
    return `结算 ¥${money(payment.totals.value.due)}`
  })
  const checkoutDisabled = computed(
    () => checkingOut.value || (tools.shift.value !== null && cart.cart.value.length === 0),
  )

  function checkoutInput(): CheckoutInput {
    const store = lists.warehouses.value.find((w) => w.id === lists.warehouseId.value)
    const customer = lists.customers.value.find((c) => c.id === cart.customerId.value)
    const today = localDateTime(new Date()).slice(0, 10)
    const member = vip.member.value
    return {
      shiftId: tools.shift.value ? tools.shift.value.id : null,
      lines: cart.cart.value.map((l) => ({ ...l })),
      warehouseId: lists.warehouseId.value,
      warehouseName: store?.name ?? '',
      salesmen: cart.salesmen.value.map((s) => ({ ...s })),
      sharesOff: till.salesmen.sharesOff.value,
      payMethod: payment.payMethod.value,
      methods: lists.payMethods.value,
      member: member ? { ...member } : null,
      totals: { ...payment.totals.value },
      cardLines: payment.cardLines.value.map((c) => ({ ...c })),
      secondMethod: payment.secondMethod.value,
      receivedText: cart.receivedText.value,
      customerId: cart.customerId.value,
      customerName: customer?.name ?? '',
      remark: cart.remark.value,
      batches: till.batches.chosenBatches(),
      cashierName: lists.cashier.name,
      today,
    }
  }

  /** Empties the screen for the next sale. */
  function resetSale(): void {
    cart.emptyCart()
    cart.customerId.value = 0
    till.clearMember()
    payment.resetCards()
  }

  async function checkout(): Promise<void> {
    if (checkingOut.value) return
    const input = checkoutInput()
    const refusal = checkCheckout(input)
    if (refusal) {
      showNotice(refusal.message)
      if (refusal.action === 'opening') tools.openOpening()
      if (refusal.action === 'focusReceived') void nextTick(() => paymentArea.value?.focusReceived())
      return
    }
    checkingOut.value = true
    try {
      const outcome = await runCheckout(input, checkoutOps)
      if (!outcome.done) {
        showNotice(outcome.notice)
        return
      }
      const member = vip.member.value
      if (outcome.memberState && member) {
        member.balance = outcome.memberState.balance
        member.points = outcome.memberState.points
      }
      if (outcome.shift) {
        tools.shift.value = outcome.shift
        await tools.loadCashLogs()
      }
      if (outcome.reloadShift) await tools.loadShift()
      if (outcome.warnings.length > 0) showNotice(outcome.warnings.join('；'))
      receipt.value = makeReceipt(input, outcome.order, outcome.paymentWarning, new Date())
      resetSale()
    } finally {
      checkingOut.value = false
    }
  }

  function closeReceipt(): void {
    receipt.value = null
    void nextTick(() => till.focusSearch())
  }

  return {
    checkingOut,
    receipt,
    setPaymentArea: refSetter(paymentArea),
    checkoutLabel,
    checkoutDisabled,
    checkout,
    closeReceipt,
  }
}

export type TillCheckout = ReturnType<typeof useTillCheckout>
