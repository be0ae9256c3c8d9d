// Payments of orders, receivables and payables, partner funds, the fund-flow
// ledger and the trade records of a partner.
import { call } from './bridge'
import type { PsiResult } from './psi'

export type PaymentBizType = 'purchase' | 'sales'

/** One payment of an order. */
export interface PaymentRecord {
  id: number
  biz_type: PaymentBizType
  order_id: number
  /** Not stored; empty in lists. */
  order_no: string
  /** Not stored; empty in lists. */
  party_name: string
  amount: number
  pay_method: string
  pay_date: string
  remark: string
  created_at: string
}

export interface PaymentLine {
  pay_method: string
  amount: number
}

/** Several payments of one order in one step. */
export interface CombinedPayment {
  biz_type: PaymentBizType
  order_id: number
  pay_date: string
  remark: string
  lines: PaymentLine[]
}

/** One order of the receivables or payables list. */
export interface ReceivableItem {
  biz_type: PaymentBizType
  order_id: number
  order_no: string
  party_name: string
  order_date: string
  total_amount: number
  paid_amount: number
  unpaid_amount: number
  /** 0 unpaid, 1 partly paid. */
  payment_status: number
}

/** Money passed to or from a partner without an order. */
export interface PartnerFundRecord {
  id: number
  partner_id: number
  direction: 'in' | 'out'
  amount: number
  pay_method: string
  purpose: string
  fund_date: string
  remark: string
  operator_name: string
  created_at: string
}

export interface FundFlowQuery {
  search: string
  /** "in", "out", or anything else for both. */
  direction: string
  start_date: string
  end_date: string
  /** 0 for all partners. */
  partner_id: number
}

/** One movement of money in the ledger. */
export interface FundFlow {
  id: number
  source: 'order' | 'partner'
  biz_type: 'purchase' | 'sales' | 'fund'
  order_id: number
  order_no: string
  partner_id: number
  partner_name: string
  direction: 'in' | 'out'
  amount: number
  pay_method: string
  purpose: string
  flow_date: string
  remark: string
  operator_name: string
  created_at: string
}

export interface FundFlowResult {
  list: FundFlow[]
  total_in: number
  total_out: number
}

/** One purchase or sales order of a partner. */
export interface PartnerTradeRecord {
  kind: 'purchase' | 'sale'
  order_id: number
  order_no: string
  order_date: string
  total_amount: number
  paid_amount: number
  audit_status: number
  payment_status: number
  created_at: string
}

export const addPayment = (record: Partial<PaymentRecord>): Promise<PsiResult<PaymentRecord>> =>
  call<PsiResult<PaymentRecord>>('PsiAddPayment', record)
export const addCombinedPayment = (payment: CombinedPayment): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiAddCombinedPayment', payment)
export const posRegisterPayment = (orderId: number, lines: PaymentLine[]): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiPosRegisterPayment', orderId, lines)
export const deletePayment = (id: number): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiDeletePayment', id)
export const listPayments = (bizType: PaymentBizType, orderId: number): Promise<PsiResult<PaymentRecord[]>> =>
  call<PsiResult<PaymentRecord[]>>('PsiListPayments', bizType, orderId)
export const listReceivables = (): Promise<PsiResult<ReceivableItem[]>> =>
  call<PsiResult<ReceivableItem[]>>('PsiListReceivables')
export const listPayables = (): Promise<PsiResult<ReceivableItem[]>> =>
  call<PsiResult<ReceivableItem[]>>('PsiListPayables')

export const addPartnerFund = (record: Partial<PartnerFundRecord>): Promise<PsiResult<PartnerFundRecord>> =>
  call<PsiResult<PartnerFundRecord>>('PsiAddPartnerFund', record)
export const listPartnerFunds = (partnerId: number): Promise<PsiResult<PartnerFundRecord[]>> =>
  call<PsiResult<PartnerFundRecord[]>>('PsiListPartnerFunds', partnerId)
export const deletePartnerFund = (id: number): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiDeletePartnerFund', id)
export const listFundFlows = (query: FundFlowQuery): Promise<PsiResult<FundFlowResult>> =>
  call<PsiResult<FundFlowResult>>('PsiListFundFlows', query)

export const partnerTradeRecords = (partnerId: number): Promise<PsiResult<PartnerTradeRecord[]>> =>
  call<PsiResult<PartnerTradeRecord[]>>('PsiPartnerTradeRecords', partnerId)
