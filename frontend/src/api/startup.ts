// The POS window and the data folder.
import { call } from './bridge'
import type { PsiResult } from './psi'

/** Starts the stand-alone POS window of a book. */
export const openPosWindow = (tenantId: number): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiOpenPosWindow', tenantId)
/** The folder holding the books (`data`). */
export const getDataDir = (): Promise<PsiResult<string>> => call<PsiResult<string>>('PsiGetDataDir')
/** Asks for a new folder and moves the books there; `data` is the new folder. */
export const migrateDataDir = (): Promise<PsiResult<string>> => call<PsiResult<string>>('PsiMigrateDataDir')
