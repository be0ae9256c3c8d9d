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
