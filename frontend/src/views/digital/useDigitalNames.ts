// The product and customer lists a digital page loads once, so its lists can
// show names for the ids the orders store.
import { ref } from 'vue'
import { listCustomers, listProducts, type Partner, type Product } from '../../api/masterData'

export function useDigitalNames() {
  const products = ref<Product[]>([])
  const customers = ref<Partner[]>([])

  async function loadProducts(): Promise<void> {
    try {
      const answer = await listProducts('')
      if (answer.success) products.value = answer.data ?? []
    } catch {
      // names fall back to "-"
    }
  }

  async function loadCustomers(): Promise<void> {
    try {
      const answer = await listCustomers('')
      if (answer.success) customers.value = answer.data ?? []
    } catch {
      // names fall back to "-"
    }
  }

  const productName = (id: number): string => products.value.find((p) => p.id === id)?.name ?? ''
  const customerName = (id: number): string => customers.value.find((c) => c.id === id)?.name ?? ''

  return { products, customers, loadProducts, loadCustomers, productName, customerName }
}
