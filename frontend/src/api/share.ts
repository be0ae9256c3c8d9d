// Sharing documents as cloud links, importing another merchant's shared
// sales order as a purchase order, and the merchant's own shares.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** The answer of a share: the link, its code and the owner's link. */
export interface ShareResult {
  success: boolean
  message: string
  url?: string
  code?: string
  owner_url?: string
}

/** One line of a shared order as the import shows it. */
export interface SharedOrderItem {
  product_name: string
  product_code: string
  unit: string
  quantity: number
  price: number
  amount: number
  remark: string
}

/** A shared document as the import dialog previews it. */
export interface SharedDocPreview {
  doc_type: string
  title: string
  merchant_name: string
  counterparty_name: string
  created_at: string
  order_no: string
  order_date: string
  total_amount: number
  total_qty: number
  remark: string
  items: SharedOrderItem[]
}

/** One of the merchant's shares, as the service lists it. */
export interface MyShare {
  id: number
  title: string
  created_at: string
  revoked_at?: string
  received_at?: string
  received_by_name?: string
  received_order_no?: string
  view_count?: number
  expires_at?: string
  [key: string]: unknown
}

/** What one retry run of the acknowledgement queue did. */
export interface ShareAckRetry {
  total: number
  success: number
  failed: number
}

export const shareSalesOrder = (id: number, passcode: string): Promise<ShareResult> =>
  call<ShareResult>('PsiShareSalesOrder', id, passcode)
export const sharePurchaseOrder = (id: number, passcode: string): Promise<ShareResult> =>
  call<ShareResult>('PsiSharePurchaseOrder', id, passcode)
export const shareBomQuote = (templateId: number, passcode: string): Promise<ShareResult> =>
  call<ShareResult>('PsiShareBomQuote', templateId, passcode)
export const shareAssemblyConfirm = (assemblyId: number, passcode: string): Promise<ShareResult> =>
  call<ShareResult>('PsiShareAssemblyConfirm', assemblyId, passcode)
export const shareStatement = (partyName: string, passcode: string): Promise<ShareResult> =>
  call<ShareResult>('PsiShareStatement', partyName, passcode)
export const revokeShare = (shareId: number): Promise<ShareResult> => call<ShareResult>('PsiRevokeShare', shareId)
export const previewShareImport = (code: string, passcode: string): Promise<PsiResult<SharedDocPreview>> =>
  call<PsiResult<SharedDocPreview>>('PsiPreviewShareImport', code, passcode)
export const importShareAsPurchase = (code: string, passcode: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiImportShareAsPurchase', code, passcode)
export const retryPendingShareAck = (): Promise<PsiResult<ShareAckRetry>> =>
  call<PsiResult<ShareAckRetry>>('PsiRetryPendingShareAck')
export const listMyShares = (): Promise<PsiResult<MyShare[]>> => call<PsiResult<MyShare[]>>('PsiListMyShares')
