// The product and customer lists a digital page loads once, so its lists can
// show names for the ids the orders store.
import { ref } from 'vue'
import { listOrEmpty } from '../views/digital/pageCalls'
import { listCustomers, listProducts, type Partner, type Product } from '../api/masterData'

export function useDigitalNames() {
  const products = ref<Product[]>([])
  const customers = ref<Partner[]>([])

  // Without a list the names fall back to "-".
  async function loadProducts(): Promise<void> {
    products.value = await listOrEmpty(listProducts, [''])
  }

  async function loadCustomers(): Promise<void> {
    customers.value = await listOrEmpty(listCustomers, [''])
  }

  const productName = (id: number): string => products.value.find((p) => p.id === id)?.name ?? ''
  const customerName = (id: number): string => customers.value.find((c) => c.id === id)?.name ?? ''

  return { products, customers, loadProducts, loadCustomers, productName, customerName }
}
