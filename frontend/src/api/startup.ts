// The POS window and the data folder.
import { call } from './bridge'
import type { PsiResult } from './psi'

/**
 * Starts the stand-alone POS window of a book. In the browser version the
 * answer's `data.url` is the address of the book's till, to open in a tab.
 */
export const openPosWindow = (tenantId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiOpenPosWindow', tenantId)

/** The till's address in an answer of openPosWindow, or '' (the desktop version opens a window itself). */
export function tillAddress(data: unknown): string {
  const url = data && typeof data === 'object' ? (data as { url?: unknown }).url : undefined
  return typeof url === 'string' && /^http:\/\/127\.0\.0\.1:\d+\//.test(url) ? url : ''
}
/** The folder holding the books (`data`). */
export const getDataDir = (): Promise<PsiResult<string>> => call<PsiResult<string>>('PsiGetDataDir')
/** Asks for a new folder and moves the books there; `data` is the new folder. */
export const migrateDataDir = (): Promise<PsiResult<string>> => call<PsiResult<string>>('PsiMigrateDataDir')

/** The folder of the program's log files. */
export const getLogDir = (): Promise<string> => call<string>('PsiLogDir')
