// The member wallet and the stored-value cards as the till uses them: a
// member's balance and points, the booking of a till payment, and the
// charge of stored-value cards with its reversal. The service keeps the
// money; these calls need a signed-in cloud account.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** The wallet state the service answers for every movement. */
export interface VipCloudState {
  member_cloud_id: number
  balance: number
  points: number
  duplicate: boolean
}

/** A member's wallet with the cached movements; `online` when the service answered. */
export interface VipSummary {
  online: boolean
  balance: number
  points: number
  balance_logs: unknown[]
  point_logs: unknown[]
}

/** The booking of a till payment. */
export interface VipPosPayAnswer {
  state: VipCloudState
  points_earned: number
}

/** One stored-value card of a till payment. */
export interface VipCardPayLine {
  card_no: string
  pin: string
  amount: number
}

export const vipSummary = (memberId: number): Promise<PsiResult<VipSummary>> =>
  call<PsiResult<VipSummary>>('PsiVipSummary', memberId)

/** Books the stored value and points a sale used and the points it earns on `earnAmount`. */
export const vipPosPay = (
  memberId: number,
  orderId: number,
  balanceUsed: number,
  pointsUsed: number,
  earnAmount: number,
): Promise<PsiResult<VipPosPayAnswer>> =>
  call<PsiResult<VipPosPayAnswer>>('PsiVipPosPay', memberId, orderId, balanceUsed, pointsUsed, earnAmount)

/** Charges the cards one by one; at a refusal the cards already charged are given back. */
export const vipCardPosPay = (orderId: number, lines: VipCardPayLine[]): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiVipCardPosPay', orderId, lines)

/** Gives back the cards charged for a sale that did not complete. */
export const vipCardPosReverse = (orderId: number, lines: VipCardPayLine[]): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiVipCardPosReverse', orderId, lines)

/** One cached wallet movement (balance rows carry `amount`/`balance_after`, point rows `points`/`points_after`). */
export interface VipWalletLog {
  id: number
  cloud_id: number
  biz_type: string
  amount?: number
  balance_after?: number
  points?: number
  points_after?: number
  order_no: string
  remark: string
  created_at: string
}

/** Pays in stored value and a gift; `payMethod` is a pay-method code. */
export const vipRecharge = (
  memberId: number,
  amount: number,
  gift: number,
  payMethod: string,
  remark: string,
): Promise<PsiResult<VipCloudState>> =>
  call<PsiResult<VipCloudState>>('PsiVipRecharge', memberId, amount, gift, payMethod, remark)

/** Changes the balance and the points by hand (negative values deduct). */
export const vipAdjust = (
  memberId: number,
  balanceChange: number,
  pointsChange: number,
  remark: string,
): Promise<PsiResult<VipCloudState>> =>
  call<PsiResult<VipCloudState>>('PsiVipAdjust', memberId, balanceChange, pointsChange, remark)
/** Takes `amount` from the stored value ("扣款成功"). */
export const vipDeduct = (memberId: number, amount: number, remark: string): Promise<PsiResult<VipCloudState>> =>
  call<PsiResult<VipCloudState>>('PsiVipDeduct', memberId, amount, remark)
/** Reverses one entry of the balance or points log ("红冲成功"); `logKind` names the log. */
export const vipReversal = (memberId: number, logKind: string, logId: number): Promise<PsiResult<VipCloudState>> =>
  call<PsiResult<VipCloudState>>('PsiVipReversal', memberId, logKind, logId)

// ------------------------------------------------------------ compliance

export interface VipComplianceStatus {
  accepted: boolean
  doc_version?: string
  offline?: boolean
}

export const vipComplianceStatus = (): Promise<PsiResult<VipComplianceStatus>> =>
  call<PsiResult<VipComplianceStatus>>('PsiVipComplianceStatus')

export const vipComplianceAccept = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiVipComplianceAccept')

// ------------------------------------------------------------ stored-value cards

/** A card as the service lists it. */
export interface VipCard {
  card_no: string
  batch_no: string
  face_value: number
  balance: number
  status: string
  has_password: boolean
  expire_at: string
  issued_at: string
  remark: string
}

/** One movement of a card's ledger. */
export interface VipCardLog {
  id: number
  created_at: string
  biz_type: string
  amount: number
  balance_after: number
  remark: string
  order_no: string
}

export interface VipCardSummary {
  state: { balance: number; status: string; gift_total: number; refundable: number }
  logs: VipCardLog[]
}

/** A new or exported batch with its printing list in `csv`; PINs are in `cards`. */
export interface VipCardBatch {
  batch_no: string
  cards: { card_no: string; pin: string; balance: number; face_value?: number }[]
  csv: string
}

export const vipCardList = (batchNo: string, status: string): Promise<PsiResult<VipCard[]>> =>
  call<PsiResult<VipCard[]>>('PsiVipCardList', batchNo, status)

export const vipCardSummary = (cardNo: string): Promise<PsiResult<VipCardSummary>> =>
  call<PsiResult<VipCardSummary>>('PsiVipCardSummary', cardNo)

export const vipCardBatchIssue = (
  count: number,
  amount: number,
  validDays: number,
  cardLen: number,
  startNo: string,
  remark: string,
): Promise<PsiResult<VipCardBatch>> =>
  call<PsiResult<VipCardBatch>>('PsiVipCardBatchIssue', count, amount, validDays, cardLen, startNo, remark)

export const vipCardSell = (
  cardNo: string,
  amount: number,
  password: string,
  payMethod: string,
  remark: string,
): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiVipCardSell', cardNo, amount, password, payMethod, remark)

/** Sells the cards at `amount` each; a negative amount sells each at its face value. */
export const vipCardBatchSell = (
  cardNos: string[],
  amount: number,
  password: string,
  payMethod: string,
  remark: string,
): Promise<PsiResult<{ cards: unknown[]; duplicate: boolean }>> =>
  call<PsiResult<{ cards: unknown[]; duplicate: boolean }>>(
    'PsiVipCardBatchSell',
    cardNos,
    amount,
    password,
    payMethod,
    remark,
  )

export const vipCardRecharge = (
  cardNo: string,
  amount: number,
  gift: number,
  payMethod: string,
  remark: string,
): Promise<PsiResult<{ balance?: number; refundable?: number }>> =>
  call<PsiResult<{ balance?: number; refundable?: number }>>(
    'PsiVipCardRecharge',
    cardNo,
    amount,
    gift,
    payMethod,
    remark,
  )

export const vipCardSetStatus = (cardNo: string, status: string, remark: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiVipCardSetStatus', cardNo, status, remark)

export const vipCardExportBatch = (batchNo: string): Promise<PsiResult<VipCardBatch>> =>
  call<PsiResult<VipCardBatch>>('PsiVipCardExportBatch', batchNo)

export const vipCardRefund = (cardNo: string, reason: string): Promise<PsiResult<{ refund_amount?: number }>> =>
  call<PsiResult<{ refund_amount?: number }>>('PsiVipCardRefund', cardNo, reason)
