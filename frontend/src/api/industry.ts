// The industries a book can be made for, and the open book's industry as the
// main window needs it.
import { call } from './bridge'
import type { PsiResult } from './psi'
import type { ModuleMenuItem } from '../shell/menu'

export interface IndustryInfo {
  type: string
  name: string
  description: string
  icon: string
}

export interface CurrentIndustry {
  industry_type: string
  industry_name: string
  industry_icon: string
  product_mode: string
  product_attrs: unknown[] | null
  /** The book's module menus followed by the add-ons' menus. */
  menus: ModuleMenuItem[]
}

export const listIndustries = (): Promise<PsiResult<IndustryInfo[]>> =>
  call<PsiResult<IndustryInfo[]>>('PsiListIndustries')
export const getCurrentIndustry = (): Promise<PsiResult<CurrentIndustry>> =>
  call<PsiResult<CurrentIndustry>>('PsiGetCurrentIndustry')

/** Runs a module action of the open book; `params` is sent as JSON text. */
export const industryCall = <T = unknown>(action: string, params: object = {}): Promise<PsiResult<T>> =>
  call<PsiResult<T>>('PsiIndustryCall', action, JSON.stringify(params))
