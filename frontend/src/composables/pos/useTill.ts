// The till page's state and rules, made once by the page and shared with its
// parts (header, product grid, cart, member, payment, tools): each part is a
// composable of its own; the few rules that span parts are here.
import { computed, inject, nextTick, onMounted, provide, ref, type InjectionKey } from 'vue'
import { localDateTime } from '../../views/pos/posCheckout'
import { useClock } from '../useClock'
import { refSetter } from '../refSetter'
import { useNotice } from '../useNotice'
import { useTillBatches } from './useTillBatches'
import { useTillCart } from './useTillCart'
import { useTillCheckout } from './useTillCheckout'
import { useTillHeld } from './useTillHeld'
import { useTillKeys } from './useTillKeys'
import { useTillLists } from './useTillLists'
import { useTillMember } from './useTillMember'
import { useTillPayment } from './useTillPayment'
import { useTillQuickKeys } from './useTillQuickKeys'
import { useTillSalesmen } from './useTillSalesmen'
import { useTillShift } from './useTillShift'

const kNoticeMillis = 2200

/** The search field as the till focuses it: the input inside it. */
export interface SearchField {
  input?: HTMLInputElement
}

function createTill() {
  const { notice, showNotice } = useNotice(kNoticeMillis)
  const now = useClock()
  const clockText = computed(() => localDateTime(now.value))

  const searchInput = ref<SearchField | null>(null)
  const setSearchInput = refSetter(searchInput)
  function focusSearch(select = false): void {
    const input = searchInput.value?.input
    if (!input) return
    input.focus()
    if (select) input.select()
  }

  const lists = useTillLists()
  const tools = useTillShift(lists.cashier, showNotice, focusSearch)
  const cart = useTillCart(showNotice)
  const salesmen = useTillSalesmen(cart.salesmen, lists.staff)
  const batches = useTillBatches(lists, cart)
  const vip = useTillMember(showNotice)
  const payment = useTillPayment(lists, cart, vip, showNotice)

  /** No member: no points paying, and cash instead of the member's balance. */
  function clearMember(): void {
    vip.dropMember()
    payment.leaveBalance()
  }

  // The parts the rules below reach into; each takes what it needs.
  const parts = { lists, tools, cart, salesmen, batches, vip, payment, clearMember, showNotice, focusSearch }
  const held = useTillHeld(parts)
  const sale = useTillCheckout(parts)
  const helpOpen = ref(false)
  const quick = useTillQuickKeys({ ...parts, held, helpOpen })
  const keys = useTillKeys({ ...parts, held, sale, helpOpen, quickKeys: quick.quickKeys })

  /** The lists, then the shift; without an open shift the opening dialog. */
  async function loadAll(): Promise<void> {
    await lists.loadLists()
    payment.keepKnownMethod()
    await tools.loadShift()
    if (!tools.shift.value) tools.openOpening()
  }

  onMounted(() => {
    void loadAll()
    void lists.loadProducts()
    void nextTick(() => focusSearch())
  })

  return {
    notice,
    showNotice,
    clockText,
    setSearchInput,
    focusSearch,
    lists,
    tools,
    cart,
    salesmen,
    batches,
    vip,
    payment,
    clearMember,
    held,
    sale,
    helpOpen,
    quick,
    keys,
  }
}

export type Till = ReturnType<typeof createTill>

const tillKey: InjectionKey<Till> = Symbol('till')

/** Makes the till's state for the page and its parts. */
export function provideTill(): Till {
  const till = createTill()
  provide(tillKey, till)
  return till
}

/** The till's state, in a part of the till page. */
export function useTill(): Till {
  const till = inject(tillKey)
  if (!till) throw new Error('useTill outside the till page')
  return till
}
