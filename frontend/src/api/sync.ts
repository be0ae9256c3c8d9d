// Synchronisation with the cloud service: the master data, the upload of
// business documents and the automatic synchronisation the root view starts.
import { call, callPlanned } from './bridge'
import type { PsiResult } from './psi'

/** One uploaded table in the upload status. */
export interface SyncTableStatus {
  table: string
  lastSyncedId: number
  /** Empty when the table was never uploaded. */
  syncedAt: string
  pending: number
}

export const startAutoSync = (): Promise<void> => call<void>('PsiStartAutoSync')
export const syncMasterData = (): Promise<unknown> => call('PsiSyncMasterData')
/** Uploads the next batch of changed documents. */
export const syncUpload = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiSyncUpload')
/** Resets the upload progress and sends every document again. */
export const syncFullReupload = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiSyncFullReupload')
/** Per table: how far it was uploaded and how many rows wait. */
export const syncStatus = (): Promise<PsiResult<SyncTableStatus[]>> =>
  call<PsiResult<SyncTableStatus[]>>('PsiSyncStatus')

/** A product record of the cloud master data. */
export interface CloudProduct {
  id: number | string
  code?: string
  name?: string
  spec?: string
  unit?: string
  barcode?: string
  cost_price?: number
  sale_price?: number
  track_stock?: number
  remark?: string
}

/** What the cloud master data knows of a barcode and a name. */
export interface CloudProductLookup {
  logged_in: boolean
  offline?: boolean
  barcode_match?: CloudProduct[]
  name_match?: CloudProduct[]
}

export const lookupCloudProduct = (barcode: string, name: string): Promise<PsiResult<CloudProductLookup>> =>
  callPlanned<PsiResult<CloudProductLookup>>('PsiLookupCloudProduct', barcode, name)
