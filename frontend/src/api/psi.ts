// The usual answer envelope of business operations and the texts screens
// take from it.

/** The usual envelope of business operations. */
export interface PsiResult<T> {
  success: boolean
  message: string
  data?: T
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
