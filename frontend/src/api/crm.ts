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

/** What the application answers to a ping; `loggedIn` (or `logged_in`) tells whether someone is signed in. */
export interface CrmPingData {
  loggedIn?: boolean
  logged_in?: boolean
  [key: string]: unknown
}

/** A friend of the signed-in user in the partner-contacts application. */
export interface CrmFriend {
  server_id?: number
  name?: string
  company?: string
  phone?: string
  address?: string
  note?: string
  ref_merchant_id?: number
}

export const crmPing = (): Promise<PsiResult<CrmPingData>> => call<PsiResult<CrmPingData>>('CrmPing')
export const crmFindFriends = (): Promise<PsiResult<{ items?: CrmFriend[] }>> =>
  call<PsiResult<{ items?: CrmFriend[] }>>('CrmFindFriends')
export const crmContactCreate = (
  name: string,
  company: string,
  phone: string,
  address: string,
  note: string,
  tags: string[],
): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('CrmContactCreate', name, company, phone, address, note, tags)

/** Whether the partner-contacts application answers on this machine. */
export const crmConnected = (): Promise<boolean> => call<boolean>('CrmConnected')
/** The contacts whose fields contain `keyword`, at most `limit` of them. */
export const crmListContacts = (keyword: string, limit: number): Promise<PsiResult<{ items?: CrmFriend[] }>> =>
  call<PsiResult<{ items?: CrmFriend[] }>>('CrmListContacts', keyword, limit)
export const crmContactUpdate = (
  id: number,
  name: string,
  company: string,
  phone: string,
  address: string,
  note: string,
  tags: string[],
): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('CrmContactUpdate', id, name, company, phone, address, note, tags)
/** Shows a notification in the partner-contacts application. */
export const crmNotify = (title: string, body: string, level: string, action: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('CrmNotify', title, body, level, action)
/** A share link of a pushed bill, valid `ttlHours` hours, optionally behind a pass code. */
export const crmShareCreate = (billId: number, ttlHours: number, passcode: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('CrmShareCreate', billId, ttlHours, passcode)
