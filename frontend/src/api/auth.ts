// The cloud account operations as the interface uses them.
import { call } from './bridge'
import { attempt } from './attempt'
import { failureText, type PsiResult } from './psi'

/** The signed-in cloud account. */
export interface AccountUser {
  id: number
  phone: string
  email: string
  nick_name: string
  avatar_url?: string
  created_at?: string
}

/** The answer of the account operations (sign-in, registration, session check, logout). */
export interface AuthAnswer {
  success: boolean
  message: string
  user?: AccountUser
  token?: string
}

/** The operator context: who works in this window and what they may do. */
export interface CurrentMember {
  logged_in: boolean
  account_id: number
  member_id: number
  name: string
  is_owner: boolean
  perms: string[]
  data_scope: string
}

/** Signs the owner in with phone or e-mail and password. */
export const authLogin = (account: string, password: string): Promise<AuthAnswer> =>
  call<AuthAnswer>('AuthLogin', account, password)
/** Signs a member in under the owner's account. */
export const authMemberLogin = (ownerAccount: string, username: string, password: string): Promise<AuthAnswer> =>
  call<AuthAnswer>('AuthMemberLogin', ownerAccount, username, password)
export const authRegister = (phone: string, email: string, password: string): Promise<AuthAnswer> =>
  call<AuthAnswer>('AuthRegister', phone, email, password)
export const authCheckSession = (): Promise<AuthAnswer> => call<AuthAnswer>('AuthCheckSession')
export const authLogout = (): Promise<AuthAnswer> => call<AuthAnswer>('AuthLogout')
export const authCurrentMember = (): Promise<CurrentMember> => call<CurrentMember>('AuthCurrentMember')
/** Registers an owner account with a referral code (sent only when not empty). */
export const authRegisterWithReferral = (
  phone: string,
  email: string,
  password: string,
  referralCode: string,
): Promise<AuthAnswer> => call<AuthAnswer>('AuthRegisterWithReferral', phone, email, password, referralCode)

/** One member user of an account, as the member login lists them. */
export interface MemberBrief {
  id: number
  username: string
  nick_name: string
  is_owner: boolean
}

/** The members of the remembered owner account; `members` is null when the list was not filled. */
export const authListMembers = (): Promise<{ success: boolean; message: string; members: MemberBrief[] | null }> =>
  call<{ success: boolean; message: string; members: MemberBrief[] | null }>('AuthListMembers')

/** A member user with the role it plays, as the member administration shows it. */
export interface MemberFull {
  id: number
  username: string
  nick_name: string
  phone: string
  role_id: number
  role_name: string
  is_owner: boolean
  status: number
  last_login: string
}

/** A role of the account with its permission codes. */
export interface RoleFull {
  id: number
  account_id: number
  name: string
  perms: string[]
  data_scope: string
  built_in: boolean
}

/** The answer of the member and role writes: the service's success and message. */
export interface CloudActionAnswer {
  success: boolean
  message: string
}

export const memberCreate = (
  username: string,
  password: string,
  nickName: string,
  phone: string,
  roleId: number,
): Promise<CloudActionAnswer> => call<CloudActionAnswer>('PsiMemberCreate', username, password, nickName, phone, roleId)
/** Changes a member; `password` is sent only when not empty. */
export const memberUpdate = (
  memberId: number,
  nickName: string,
  phone: string,
  roleId: number,
  status: number,
  password: string,
): Promise<CloudActionAnswer> =>
  call<CloudActionAnswer>('PsiMemberUpdate', memberId, nickName, phone, roleId, status, password)
export const memberDelete = (memberId: number): Promise<CloudActionAnswer> =>
  call<CloudActionAnswer>('PsiMemberDelete', memberId)
export const roleList = (): Promise<{ success: boolean; message: string; roles: RoleFull[] | null }> =>
  call<{ success: boolean; message: string; roles: RoleFull[] | null }>('PsiRoleList')
/** Every permission code a role can hold. */
export const permCodes = (): Promise<{ success: boolean; message: string; codes: string[] | null }> =>
  call<{ success: boolean; message: string; codes: string[] | null }>('PsiPermCodes')
export const roleCreate = (name: string, perms: string[], dataScope: string): Promise<CloudActionAnswer> =>
  call<CloudActionAnswer>('PsiRoleCreate', name, perms, dataScope)
export const roleUpdate = (
  roleId: number,
  name: string,
  perms: string[],
  dataScope: string,
): Promise<CloudActionAnswer> => call<CloudActionAnswer>('PsiRoleUpdate', roleId, name, perms, dataScope)
export const roleDelete = (roleId: number): Promise<CloudActionAnswer> =>
  call<CloudActionAnswer>('PsiRoleDelete', roleId)

/** The account's referral information as the service gives it. */
export const getReferralInfo = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiGetReferralInfo')

const getCloudDashboardURL = (): Promise<PsiResult<string>> => call<PsiResult<string>>('PsiGetCloudDashboardURL')

/**
 * The console address of the signed-in account, or the failure text
 * (the answer's message, else "无法获取管理后台地址"; a rejected call likewise).
 */
export async function cloudDashboardURL(): Promise<{ url: string } | { error: string }> {
  const fallback = '无法获取管理后台地址'
  const result = await attempt(getCloudDashboardURL, [], fallback)
  if (!result.ok) return { error: result.error }
  const url = result.answer.data
  return typeof url === 'string' && url !== '' ? { url } : { error: failureText(result.answer, fallback) }
}
