// Backups of the open book: to a chosen file, restoring over it or as a new
// book, and the automatic local backups.
import { call } from './bridge'
import type { TenantEntry } from './books'
import type { PsiResult } from './psi'

/** Asks for a target file and backs the open book up there. */
export const backupTenant = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiBackupTenant')
/** Asks for a backup file and replaces the open book's data with it. */
export const restoreTenant = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiRestoreTenant')
/** Asks for a backup file and adds it as a new book. */
export const restoreAsNewTenant = (): Promise<PsiResult<TenantEntry>> =>
  call<PsiResult<TenantEntry>>('PsiRestoreAsNewTenant')
export const startAutoLocalBackup = (): Promise<void> => call<void>('PsiStartAutoLocalBackup')
