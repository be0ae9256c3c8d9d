// Held orders ("挂单" / "取单"): carts parked in local storage with their
// customer, member, discount, remark, salesmen and batches.
import { nextTick, ref } from 'vue'
import { heldOrderName, readHeldOrders, writeHeldOrders, type HeldOrder } from '../../views/pos/posHeldOrders'
import type { TillCart } from './useTillCart'
import type { TillLists } from './useTillLists'
import type { PosMember, TillMember } from './useTillMember'

export interface HeldContext {
  lists: TillLists
  cart: TillCart
  vip: TillMember
  clearMember: () => void
  showNotice: (text: string) => void
  focusSearch: () => void
}

export function useTillHeld({ lists, cart, vip, clearMember, showNotice, focusSearch }: HeldContext) {
  const heldOrders = ref<HeldOrder<PosMember>[]>(readHeldOrders<PosMember>(localStorage))
  const heldListOpen = ref(false)

  function saveHeld(list: HeldOrder<PosMember>[]): void {
    heldOrders.value = list
    writeHeldOrders(localStorage, list)
  }

  /** "挂单": parks the cart with its customer, member, salesmen and batches, and empties the screen. */
  function holdCart(): void {
    if (cart.cart.value.length === 0) {
      showNotice('购物车为空，无需挂单')
      return
    }
    const customerId = cart.customerId.value
    const customer = lists.customers.value.find((c) => c.id === customerId)
    const name = heldOrderName(customerId > 0 ? (customer?.name ?? '') : '', heldOrders.value.length)
    const now = Date.now()
    const record: HeldOrder<PosMember> = {
      id: String(now),
      name,
      cart: cart.cart.value.map((l) => ({ ...l })),
      customerId,
      discountAmount: cart.discountText.value,
      orderRemark: cart.remark.value,
      salesmen: cart.salesmen.value.map((s) => ({ ...s })),
      cartBatches: Object.fromEntries(Object.entries(cart.batchOf.value)),
      vipMember: vip.member.value ? { ...vip.member.value } : null,
      ts: now,
    }
    saveHeld([record, ...heldOrders.value])
    cart.emptyCart()
    cart.customerId.value = 0
    clearMember()
    showNotice(`已挂单：${name}`)
    void nextTick(() => focusSearch())
  }

  /** "取单": the parked cart back on the screen, and out of the list. */
  function takeHeld(order: HeldOrder<PosMember>): void {
    cart.emptyCart()
    cart.cart.value = order.cart.map((l) => ({ ...l }))
    cart.customerId.value = order.customerId
    cart.discountText.value = order.discountAmount
    cart.remark.value = order.orderRemark
    cart.salesmen.value = order.salesmen.map((s) => ({ ...s }))
    cart.batchOf.value = Object.fromEntries(Object.entries(order.cartBatches).map(([k, v]) => [Number(k), String(v)]))
    clearMember()
    vip.member.value = order.vipMember ? { ...order.vipMember } : null
    saveHeld(heldOrders.value.filter((o) => o.id !== order.id))
    heldListOpen.value = false
  }

  function removeHeld(order: HeldOrder<PosMember>): void {
    saveHeld(heldOrders.value.filter((o) => o.id !== order.id))
  }

  return { heldOrders, heldListOpen, holdCart, takeHeld, removeHeld }
}

export type TillHeld = ReturnType<typeof useTillHeld>
