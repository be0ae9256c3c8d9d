// Demonstration data: a demo book and generated test data in the open book.
import { call } from './bridge'
import type { PsiResult } from './psi'

export const createDemoTenant = (): Promise<PsiResult<unknown>> => call<PsiResult<unknown>>('PsiCreateDemoTenant')
export const generateTestData = (wipeFirst: boolean): Promise<PsiResult<unknown>> =>
  call<PsiResult<unknown>>('PsiGenerateTestData', wipeFirst)
