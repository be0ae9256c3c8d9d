// The cloud account operations as the interface uses them.
import { call } from './bridge'
import { attempt } from './attempt'
import { failureText } from './psi'
import type { AccountUser } from '../stores/account'

/** The answer of the account operations (sign-in, registration, session check, logout). */
export interface AuthAnswer {
  success: boolean
  message: string
  user?: AccountUser
  token?: string
}

export const authCheckSession = (): Promise<AuthAnswer> => call<AuthAnswer>('AuthCheckSession')

/**
 * The console address of the signed-in account, or the failure text
 * (the answer's message, else "无法获取管理后台地址"; a rejected call likewise).
 */
export async function cloudDashboardURL(): Promise<{ url: string } | { error: string }> {
  const fallback = '无法获取管理后台地址'
  const result = await attempt<string>('PsiGetCloudDashboardURL', [], fallback)
  if (!result.ok) return { error: result.error }
  const url = result.answer.data
  return typeof url === 'string' && url !== '' ? { url } : { error: failureText(result.answer, fallback) }
}
