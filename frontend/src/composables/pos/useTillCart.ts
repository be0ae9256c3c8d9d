// The cart of the sale and what belongs to it: the customer, the received
// cash, the discount, the remark, the salesmen and the chosen batches; with
// the price editor of a line.
import { nextTick, ref } from 'vue'
import { confirmed } from '../useConfirmedCall'
import type { Product } from '../../api/masterData'
import type { CheckoutLine } from '../../views/pos/posCheckout'
import { cents } from '../../views/pos/posTotals'

/** A cart line: one per product, amount = quantity × price. */
export type CartLine = CheckoutLine

export interface Salesman {
  member_id: number
  member_name: string
  share_percent: number
}

export function useTillCart(showNotice: (text: string) => void) {
  const cart = ref<CartLine[]>([])
  const customerId = ref(0)
  const salesmen = ref<Salesman[]>([])
  const batchOf = ref<Record<number, string>>({})
  const discountText = ref('')
  const receivedText = ref('')
  const remark = ref('')
  const editingPrice = ref<number | null>(null)
  const priceText = ref('')

  function addProduct(product: Product): void {
    if (!(Number(product.sale_price) > 0)) {
      showNotice('该商品未设置售价，请先到 商品管理 配置')
      return
    }
    const line = cart.value.find((l) => l.product_id === product.id)
    if (line) {
      setQuantity(line, line.quantity + 1)
      return
    }
    cart.value.push({
      product_id: product.id,
      product_name: product.name,
      product_code: product.code,
      unit: product.unit,
      quantity: 1,
      price: product.sale_price,
      amount: cents(product.sale_price),
      manual_price: false,
    })
  }

  function removeLine(line: CartLine): void {
    cart.value = cart.value.filter((l) => l !== line)
    const choices = { ...batchOf.value }
    delete choices[line.product_id]
    batchOf.value = choices
  }

  function setQuantity(line: CartLine, quantity: number): void {
    const whole = Math.trunc(Number(quantity) || 0)
    if (whole <= 0) {
      removeLine(line)
      return
    }
    line.quantity = whole
    line.amount = cents(whole * line.price)
  }

  function editPrice(index: number): void {
    editingPrice.value = index
    priceText.value = String(cart.value[index]?.price ?? '')
    void nextTick(() => {
      const input = document.querySelector<HTMLInputElement>('[data-testid="pos-price-editor"]')
      input?.focus()
      input?.select()
    })
  }

  function commitPrice(): void {
    const index = editingPrice.value
    if (index === null) return
    editingPrice.value = null
    const line = cart.value[index]
    const text = priceText.value.trim()
    const price = Number(text)
    if (!line || text === '' || !Number.isFinite(price) || price < 0) return
    line.price = price
    line.amount = cents(line.quantity * price)
    line.manual_price = true
  }

  async function clearCart(): Promise<void> {
    if (cart.value.length === 0) return
    if (!(await confirmed({ text: '确定清空购物车？', title: '清空' }))) return
    emptyCart()
  }

  /** The cart with what belongs to it: received cash, discount, remark, salesmen and batches. */
  function emptyCart(): void {
    cart.value = []
    receivedText.value = ''
    discountText.value = ''
    remark.value = ''
    salesmen.value = []
    batchOf.value = {}
  }

  return {
    cart,
    customerId,
    salesmen,
    batchOf,
    discountText,
    receivedText,
    remark,
    editingPrice,
    priceText,
    addProduct,
    removeLine,
    setQuantity,
    editPrice,
    commitPrice,
    clearCart,
    emptyCart,
  }
}

export type TillCart = ReturnType<typeof useTillCart>
