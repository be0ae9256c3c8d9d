// The partner-contacts application as the order pages reach it.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** Pushes a bill (an order) to a contact of the partner-contacts application. */
export const crmBillPush = (
  toContactId: number,
  title: string,
  amount: string,
  currency: string,
  note: string,
  srcApp: string,
  srcId: string,
  idempotencyKey: string,
): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('CrmBillPush', toContactId, title, amount, currency, note, srcApp, srcId, idempotencyKey)
