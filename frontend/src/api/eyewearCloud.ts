// The eyewear module's requests to the cloud service: the lookup of medical
// device codes (UDI) and the text message that a processing order is ready
// for pickup. Both need a cloud login.
import { call } from './bridge'

export interface UDIQueryResult {
  success: boolean
  message: string
  /** The service's records as they came (a list, or its JSON text); absent when empty. */
  data?: unknown
  /** Always 0. */
  total: number
  /** "cloud" on success. */
  source: string
}

export interface NotifyResult {
  success: boolean
  message: string
}

export const queryUDI = (keyword: string, type: string): Promise<UDIQueryResult> =>
  call<UDIQueryResult>('PsiQueryUDI', keyword, type)
/** Sends the pickup notice in the merchant's name to the customer's phone. */
export const sendPickupNotify = (phone: string, customerName: string, orderNo: string): Promise<NotifyResult> =>
  call<NotifyResult>('PsiSendPickupNotify', phone, customerName, orderNo)
