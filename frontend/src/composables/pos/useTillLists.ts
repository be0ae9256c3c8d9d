// What the till loads to sell from: stores, categories, customers, the
// product search, pay methods, the points rule, the cashier, the commission
// staff and the batch settings.
import { reactive, ref, watch } from 'vue'
import { authCheckSession } from '../../api/auth'
import {
  listCustomers,
  listPayMethods,
  listProducts,
  listWarehouses,
  type Partner,
  type Product,
  type Warehouse,
} from '../../api/masterData'
import {
  getBatchConfig,
  listBatchProducts,
  listCategories,
  listCommissionStaff,
  vipPointRuleGet,
  type CommissionStaff,
  type ProductCategory,
} from '../../api/pos'
import type { PayChoice } from '../../views/pos/posCheckout'
import { kDefaultPointRule, type PointRule } from '../../views/pos/posTotals'
import { quiet } from './quiet'

const kDefaultPayMethods: PayChoice[] = [
  { value: 'cash', label: '现金', cash: true },
  { value: 'bank', label: '银行转账', cash: false },
  { value: 'wechat', label: '微信', cash: false },
  { value: 'alipay', label: '支付宝', cash: false },
]

export interface Cashier {
  id: number
  name: string
}

export function useTillLists() {
  const warehouses = ref<Warehouse[]>([])
  const warehouseId = ref<number | null>(null)
  const categories = ref<ProductCategory[]>([])
  const customers = ref<Partner[]>([])
  const search = ref('')
  const products = ref<Product[]>([])
  const payMethods = ref<PayChoice[]>(kDefaultPayMethods)
  const pointRule = ref<PointRule>({ ...kDefaultPointRule })
  const cashier = reactive<Cashier>({ id: 0, name: '收银员' })
  const staff = ref<CommissionStaff[]>([])
  const staffLoaded = ref(false)
  const manualBatches = ref(false)
  const batchManaged = ref<Set<number>>(new Set())

  // Only the answer to the newest search fills the grid.
  let productQuery = 0
  async function loadProducts(): Promise<void> {
    const query = ++productQuery
    const list = await quiet(() => listProducts(search.value.trim()))
    if (query === productQuery) products.value = list ?? []
  }
  watch(search, () => void loadProducts())

  async function loadCashier(): Promise<void> {
    try {
      const answer = await authCheckSession()
      const user = answer?.success ? answer.user : undefined
      if (!user) return
      cashier.id = Number(user.id) || 0
      cashier.name = user.nick_name || user.phone || user.email || '收银员'
    } catch {
      // not signed in: the walk-in cashier stays
    }
  }

  /** Every list but the products, one after the other; the pay methods last. */
  async function loadLists(): Promise<void> {
    const stores = await quiet(listWarehouses)
    warehouses.value = stores ?? []
    if (warehouses.value.length > 0 && warehouseId.value === null) warehouseId.value = warehouses.value[0]!.id
    categories.value = (await quiet(listCategories)) ?? []
    customers.value = (await quiet(() => listCustomers(''))) ?? []
    await loadCashier()
    const people = await quiet(listCommissionStaff)
    staff.value = people ?? []
    staffLoaded.value = people !== undefined
    const config = await quiet(getBatchConfig)
    manualBatches.value = config?.outbound_strategy === 'manual'
    const managed = (await quiet(listBatchProducts)) ?? []
    batchManaged.value = new Set(
      managed.filter((p) => p.status === 1 && p.batch_managed === 1).map((p) => p.product_id),
    )
    const rule = await quiet(vipPointRuleGet)
    if (rule && rule.points_per_yuan > 0) pointRule.value = rule
    const methods = await quiet(listPayMethods)
    const active = (methods ?? []).filter((m) => m.status === 1)
    if (active.length > 0) {
      payMethods.value = active.map((m) => ({
        value: m.code !== '' ? m.code : String(m.id),
        label: m.name,
        cash: m.is_cash === 1,
      }))
    }
  }

  return {
    warehouses,
    warehouseId,
    categories,
    customers,
    search,
    products,
    payMethods,
    pointRule,
    cashier,
    staff,
    staffLoaded,
    manualBatches,
    batchManaged,
    loadProducts,
    loadLists,
  }
}

export type TillLists = ReturnType<typeof useTillLists>
