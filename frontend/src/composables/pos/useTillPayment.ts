// How the sale is paid: the pay method, the stored-value card lines with the
// method for the rest, the totals with discounts, member prices and points,
// and the discount buttons.
import { computed, ref } from 'vue'
import { isCashType, type CardLine } from '../../views/pos/posCheckout'
import { computeTotals, money, numberOf, rateDiscount, roundDownDiscount } from '../../views/pos/posTotals'
import type { TillCart } from './useTillCart'
import type { TillLists } from './useTillLists'
import type { TillMember } from './useTillMember'

const emptyCard = (): CardLine => ({ card_no: '', pin: '', amount: '' })

export function useTillPayment(lists: TillLists, cart: TillCart, vip: TillMember, showNotice: (text: string) => void) {
  const { payMethods } = lists
  const { member } = vip
  const payMethod = ref('cash')
  const cardLines = ref<CardLine[]>([emptyCard()])
  const secondMethod = ref('')

  const cashType = computed(() => isCashType(payMethods.value, payMethod.value))

  const totals = computed(() =>
    computeTotals({
      lines: cart.cart.value,
      discountText: cart.discountText.value,
      member: member.value,
      usePoints: vip.usePoints.value,
      pointRule: lists.pointRule.value,
      receivedText: cart.receivedText.value,
      cashType: cashType.value,
      payingByCards: payMethod.value === 'stored_card',
      cardAmounts: cardLines.value.map((c) => numberOf(c.amount)),
    }),
  )

  function selectPay(value: string): void {
    if (value === 'balance' && !member.value) {
      showNotice('储值支付需先选择会员')
      return
    }
    payMethod.value = value
  }

  /** The first pay method when the chosen one is not among the loaded methods. */
  function keepKnownMethod(): void {
    if (!payMethods.value.some((m) => m.value === payMethod.value)) payMethod.value = payMethods.value[0]!.value
  }

  /** Cash instead of the member's balance, once there is no member to pay it. */
  function leaveBalance(): void {
    if (payMethod.value === 'balance') payMethod.value = 'cash'
  }

  function resetCards(): void {
    cardLines.value = [emptyCard()]
    secondMethod.value = ''
  }

  function roundDown(): void {
    const rest = roundDownDiscount(totals.value.subtotal)
    if (rest === null) {
      showNotice('总额无需抹零')
      return
    }
    cart.discountText.value = money(rest)
    showNotice(`已抹零 ¥${money(rest)}`)
  }

  function applyRate(rate: number): void {
    cart.discountText.value = money(rateDiscount(totals.value.subtotal, rate))
    showNotice(`已应用 ${(rate * 10).toFixed(1)} 折`)
  }

  return {
    payMethod,
    cardLines,
    secondMethod,
    cashType,
    totals,
    selectPay,
    keepKnownMethod,
    leaveBalance,
    resetCards,
    roundDown,
    applyRate,
  }
}

export type TillPayment = ReturnType<typeof useTillPayment>
