// Encrypted backups of the open book at the cloud service. Every call needs
// a cloud login.
import { call } from './bridge'
import type { PsiResult } from './psi'

export interface CloudBackupItem {
  id: number
  tenant_name: string
  file_size: number
  checksum: string
  remark: string
  created_at: string
}

export interface CloudBackupStatus {
  count: number
  used_bytes: number
}

/** Encrypts a snapshot of the open book with the pass phrase and uploads it. */
export const cloudBackup = (passPhrase: string, remark: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiCloudBackup', passPhrase, remark)
export const listCloudBackups = (): Promise<PsiResult<CloudBackupItem[] | null>> =>
  call<PsiResult<CloudBackupItem[] | null>>('PsiCloudBackupList')
export const cloudBackupStatus = (): Promise<PsiResult<CloudBackupStatus | null>> =>
  call<PsiResult<CloudBackupStatus | null>>('PsiCloudBackupStatus')
/** Saves the encrypted file where the user chooses; "已取消" when the chooser is closed. */
export const downloadCloudBackup = (id: number, fileName = ''): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiCloudBackupDownload', id, fileName)
/** Replaces the open book with the decrypted backup. */
export const restoreCloudBackup = (id: number, passPhrase: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiCloudRestore', id, passPhrase)
export const deleteCloudBackup = (id: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiCloudBackupDelete', id)
