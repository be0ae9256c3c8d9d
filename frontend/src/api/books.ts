// The account books: the list, creation, opening, renaming, deletion, the
// company profile and the book password.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** An account book's entry as the book operations give it (keys left out when empty). */
export interface TenantEntry {
  id: number
  code: string
  name: string
  db_file: string
  industry_type: string
  created_at: string
  last_opened: string
  password_hash?: string
  owner_account_id?: number
  owner_nickname?: string
  claimed_at?: string
  encrypted?: boolean
  is_trial?: boolean
  missing?: boolean
}

/** The book list and the account it was made for (claim marks). */
export interface TenantList {
  tenants: TenantEntry[]
  current_account_id: number
}

export interface CreateTenantRequest {
  company_name: string
  industry_type: string
}

/** The company profile kept in the open book. */
export interface CompanyInfo {
  company_name: string
  legal_person: string
  contact: string
  phone: string
  email: string
  license_no: string
  tax_no: string
  bank_name: string
  bank_account: string
  address: string
  remark: string
}

export const listTenants = (): Promise<PsiResult<TenantList>> => call<PsiResult<TenantList>>('PsiListTenants')
export const createTenant = (request: CreateTenantRequest): Promise<PsiResult<TenantEntry>> =>
  call<PsiResult<TenantEntry>>('PsiCreateTenant', request)
export const openTenant = (id: number, password: string): Promise<PsiResult<TenantEntry>> =>
  call<PsiResult<TenantEntry>>('PsiOpenTenant', id, password)
export const currentTenant = (): Promise<PsiResult<TenantEntry>> => call<PsiResult<TenantEntry>>('PsiCurrentTenant')
export const renameTenant = (id: number, name: string): Promise<PsiResult<TenantEntry>> =>
  call<PsiResult<TenantEntry>>('PsiRenameTenant', id, name)
export const deleteTenant = (id: number): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiDeleteTenant', id)

/** Whether the open sealed book's encrypted file could not be brought up to date lately, and why. */
export interface SealBackStatus {
  failing: boolean
  message: string
}
export const sealBackStatus = (): Promise<PsiResult<SealBackStatus>> =>
  call<PsiResult<SealBackStatus>>('PsiSealBackStatus')

export const getCompanyInfo = (): Promise<PsiResult<Partial<CompanyInfo>>> =>
  call<PsiResult<Partial<CompanyInfo>>>('PsiGetCompanyInfo')
export const saveCompanyInfo = (info: CompanyInfo): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiSaveCompanyInfo', info)

/** Sets the open book's password; `current` is '' when it has none yet. */
export const setTenantPassword = (current: string, next: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiSetTenantPassword', current, next)
export const removeTenantPassword = (current: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiRemoveTenantPassword', current)
export const verifyTenantPassword = (id: number, password: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiVerifyTenantPassword', id, password)
export const checkTenantHasPassword = (id: number): Promise<PsiResult<boolean>> =>
  call<PsiResult<boolean>>('PsiCheckTenantHasPassword', id)

/** Claims a book for the signed-in account. */
export const claimTenant = (id: number, password: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiClaimTenant', id, password)
/** Gives up the signed-in account's claim on a book. */
export const releaseTenantClaim = (id: number, password: string): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiReleaseTenantClaim', id, password)

/** The signed-in cloud account (`account_id` 0 when nobody is signed in). */
export interface CurrentAccount {
  account_id: number
  nickname?: string
  phone?: string
}
export const getCurrentAccountID = (): Promise<PsiResult<CurrentAccount>> =>
  call<PsiResult<CurrentAccount>>('PsiGetCurrentAccountID')

/**
 * Clears a password remembered for the book (none is remembered any more);
 * the password and the wish to remember it are not used.
 */
export const saveRememberedPassword = (id: number, password: string, remember: boolean): Promise<PsiResult<null>> =>
  call<PsiResult<null>>('PsiSaveRememberedPassword', id, password, remember)
/** A remembered password: always the empty text. */
export const getRememberedPassword = (id: number): Promise<PsiResult<string>> =>
  call<PsiResult<string>>('PsiGetRememberedPassword', id)
