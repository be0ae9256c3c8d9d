// The open book's industry as the main window needs it.
import { psi, type PsiResult } from './psi'
import type { ModuleMenuItem } from '../shell/menu'

export interface CurrentIndustry {
  industry_type: string
  industry_name: string
  industry_icon: string
  product_mode: string
  product_attrs: unknown[] | null
  /** The book's module menus followed by the add-ons' menus. */
  menus: ModuleMenuItem[]
}

export const getCurrentIndustry = (): Promise<PsiResult<CurrentIndustry>> => psi<CurrentIndustry>('PsiGetCurrentIndustry')
