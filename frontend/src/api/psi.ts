// Helpers shared by the screens for calling bound operations that answer the
// usual { success, message, data } envelope.
import { call } from './bridge'
import type { PsiResult } from './app'

export type { PsiResult }

/** Call an operation that answers an envelope. A rejected call still throws. */
export function psi<T = unknown>(name: string, ...args: unknown[]): Promise<PsiResult<T>> {
  return call<PsiResult<T>>(name, ...args)
}

/** The text to show for a failed answer: its message, else the screen's fallback. */
export function failureText(answer: { message?: string } | null | undefined, fallback: string): string {
  const text = answer?.message ?? ''
  return text.trim() !== '' ? text : fallback
}

/** The text of a thrown failure, else the fallback. */
export function thrownText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message
  if (typeof error === 'string' && error.trim() !== '') return error
  return fallback
}

/** True when a file or folder dialog was closed without choosing. */
export function isCancelled(answer: { message?: string } | null | undefined): boolean {
  return answer?.message === '已取消'
}
