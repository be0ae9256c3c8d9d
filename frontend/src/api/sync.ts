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
