// Words and sums of the lease and lease-bill pages: fee modes with their
// quantity labels, scope, cycle and status words, a new lease, the amount
// per period, bill totals and the proposed receipt.
import type { PayMethod } from '../../api/masterData'
import type { Lease, LeaseBill } from '../../api/warehousing'
import { money, quantityText, roundTo } from '../../components/orders/lineArithmetic'
import { decimalValue } from '../master/decimalText'
import { payMethodOptions } from '../stock/payMethodOptions'
import { wordOf } from './pickPutaway'

export interface FeeMode {
  code: string
  /** The mode's word, with its unit. */
  label: string
  /** The label of the billed quantity. */
  qtyLabel: string
}

export const FLAT_FEE = 'flat'

export const FEE_MODES: readonly FeeMode[] = [
  { code: 'by_area', label: '按面积(元/㎡)', qtyLabel: '面积(㎡)' },
  { code: 'by_pallet', label: '按托盘(元/托)', qtyLabel: '托盘数' },
  { code: 'by_volume', label: '按体积(元/m³)', qtyLabel: '体积(m³)' },
  { code: 'by_day', label: '按天(元/天)', qtyLabel: '天数' },
  { code: 'by_month', label: '按月(元/月)', qtyLabel: '月数' },
  { code: FLAT_FEE, label: '固定包干', qtyLabel: '数量' },
]

const feeModeOf = (code: string): FeeMode | undefined => FEE_MODES.find((m) => m.code === code)

/** The word of a fee mode; an unknown code is shown as it is. */
export const feeModeLabel = (code: string): string => feeModeOf(code)?.label ?? code

/** The label of the billed quantity under a fee mode. */
export const feeQtyLabel = (code: string): string => feeModeOf(code)?.qtyLabel ?? '数量'

export const WHOLE_SCOPE = 'whole'

export const SCOPE_WORDS: Readonly<Record<string, string>> = {
  location: '库位',
  area: '区域',
  [WHOLE_SCOPE]: '整仓',
}

export const CYCLE_WORDS: Readonly<Record<string, string>> = {
  monthly: '按月',
  quarterly: '按季',
  once: '一次性',
}

export const LEASE_STATUS_WORDS: Readonly<Record<string, string>> = {
  active: '生效中',
  expired: '已到期',
  terminated: '已终止',
}

export const BILL_STATUS_WORDS: readonly string[] = ['未收', '部分收款', '已收']

export const cycleWord = (cycle: string): string => wordOf(CYCLE_WORDS, cycle)
export const leaseStatusWord = (status: string): string => wordOf(LEASE_STATUS_WORDS, status)
export const billStatusWord = (status: number): string => BILL_STATUS_WORDS[status] ?? String(status)
/** The colour class of a bill's status. */
export const billStatusTone = (status: number): string => ['unpaid', 'partly', 'paid'][status] ?? ''

/** What a lease rents: the whole warehouse, else the node's name. */
export const scopeText = (lease: Pick<Lease, 'scope_type' | 'location_name'>): string =>
  lease.scope_type === WHOLE_SCOPE ? SCOPE_WORDS[WHOLE_SCOPE] : lease.location_name

/** The amount of one period: rate × billed quantity. */
export const periodAmount = (rate: number, qty: number): number => (Number(rate) || 0) * (Number(qty) || 0)

/** "rate × quantity = amount" of a lease. */
export const rateText = (lease: Pick<Lease, 'rate' | 'bill_qty'>): string =>
  `${money(lease.rate)} × ${quantityText(lease.bill_qty)} = ${money(periodAmount(lease.rate, lease.bill_qty))}`

/** The term of a lease or a bill's period. */
export const termText = (start: string, end: string): string => (start || end ? `${start} ~ ${end}` : '')

/** A new lease of a warehouse. */
export function blankLease(warehouseId: number): Lease {
  return {
    id: 0,
    lease_no: '',
    partner_id: 0,
    partner_name: '',
    warehouse_id: warehouseId,
    scope_type: 'location',
    location_id: 0,
    location_name: '',
    start_date: '',
    end_date: '',
    fee_mode: 'by_month',
    rate: 0,
    bill_qty: 1,
    deposit: 0,
    billing_cycle: 'monthly',
    status: 'active',
    remark: '',
    created_at: '',
  }
}

/** The lease editor's numbers as typed. */
export interface LeaseNumbers {
  rate: string
  bill_qty: string
  deposit: string
}

export const numbersOf = (lease: Lease): LeaseNumbers => ({
  rate: quantityText(lease.rate),
  bill_qty: quantityText(lease.bill_qty),
  deposit: quantityText(lease.deposit),
})

export const NO_PARTNER = '请选择承租客户'

/** The lease to send: the typed numbers read, a flat fee billed once, no node for the whole warehouse. */
export function leaseToSave(lease: Lease, numbers: LeaseNumbers): Lease {
  const flat = lease.fee_mode === FLAT_FEE
  const whole = lease.scope_type === WHOLE_SCOPE
  return {
    ...lease,
    rate: decimalValue(numbers.rate),
    bill_qty: flat ? 1 : decimalValue(numbers.bill_qty),
    deposit: decimalValue(numbers.deposit),
    location_id: whole ? 0 : lease.location_id,
  }
}

/** Why a lease cannot be sent ('' when it can). */
export const leaseProblem = (lease: Pick<Lease, 'partner_id'>): string => (lease.partner_id > 0 ? '' : NO_PARTNER)

export interface BillTotals {
  amount: number
  paid: number
  unpaid: number
}

/** Sums of the listed bills. */
export function billTotals(bills: readonly Pick<LeaseBill, 'amount' | 'paid_amount'>[]): BillTotals {
  let amount = 0
  let paid = 0
  for (const b of bills) {
    amount += Number(b.amount) || 0
    paid += Number(b.paid_amount) || 0
  }
  return { amount, paid, unpaid: amount - paid }
}

/** What is still owed on a bill, to the cent, never below 0. */
export const outstanding = (bill: Pick<LeaseBill, 'amount' | 'paid_amount'>): number =>
  Math.max(0, roundTo((Number(bill.amount) || 0) - (Number(bill.paid_amount) || 0), 2))

/** The pay method a receipt starts with: the first active one, else "bank". */
export const defaultPayMethod = (methods: PayMethod[]): string =>
  methods.some((m) => m.status === 1) ? payMethodOptions(methods)[0].value : 'bank'

export const NO_RECEIPT_AMOUNT = '请输入收款金额'

/** The typed receipt amount, or null when it is empty or not above 0. */
export function receiptAmount(typed: string): number | null {
  if (typed.trim() === '') return null
  const value = decimalValue(typed)
  return value > 0 ? value : null
}
