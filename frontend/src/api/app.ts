import { call } from './bridge'

/** The usual envelope of business operations. */
export interface PsiResult<T> {
  success: boolean
  message: string
  data?: T
}

export interface StartupMode {
  /** The program was started as a stand-alone point-of-sale terminal. */
  is_pos_standalone: boolean
  tenant_id: number
  tenant?: Record<string, unknown>
}

export const getStartupMode = (): Promise<StartupMode> => call<StartupMode>('PsiGetStartupMode')
