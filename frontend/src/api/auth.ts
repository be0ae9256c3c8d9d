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
