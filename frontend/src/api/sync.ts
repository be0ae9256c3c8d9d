// Synchronisation with the cloud service: the master data, the upload of
// business documents and the automatic synchronisation the root view starts.
import { call } from './bridge'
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

/**
 * Runs one master-data synchronisation and pulls the cloud's warehouses,
 * locations, temperature devices and leases; the message tells the outcome.
 */
export const pullMasterData = (): Promise<PsiResult<null>> => call<PsiResult<null>>('PsiPullMasterData', [])

/** A cloud product as the service sends it. */
export interface CloudProduct {
  id?: number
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

/** Cloud products sharing a barcode or a name with a product being typed in. */
export interface CloudProductLookup {
  logged_in: boolean
  /** True when the service could not be reached. */
  offline?: boolean
  barcode_match?: CloudProduct[] | null
  name_match?: CloudProduct[] | null
}

export const lookupCloudProduct = (barcode: string, name: string): Promise<PsiResult<CloudProductLookup>> =>
  call<PsiResult<CloudProductLookup>>('PsiLookupCloudProduct', barcode, name)

/** The service's master-data versions, passed through unread. */
export const getMasterVersions = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiGetMasterVersions')
