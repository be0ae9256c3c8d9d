// Window and shell operations bound by the desktop host, and the start-up
// mode. orlu-psi-serve binds the same names, so these calls are safe from a
// browser as well.
import { call, serveAnswers } from './bridge'

export interface StartupMode {
  /** The program was started as a stand-alone point-of-sale terminal. */
  is_pos_standalone: boolean
  tenant_id: number
  tenant?: Record<string, unknown>
}

export const getStartupMode = (): Promise<StartupMode> => call<StartupMode>('PsiGetStartupMode')

/** Whether the till (or serve) behind this browser tab still answers; false once its process has ended. */
export const tillAnswers = (): Promise<boolean> => serveAnswers()

export const windowMinimise = (): Promise<void> => call<void>('WindowMinimise')
export const windowToggleMaximise = (): Promise<void> => call<void>('WindowToggleMaximise')
export const windowIsMaximised = (): Promise<boolean> => call<boolean>('WindowIsMaximised')
export const quit = (): Promise<void> => call<void>('Quit')
export const windowStartDrag = (): Promise<void> => call<void>('WindowStartDrag')
export const windowSetFullscreen = (on: boolean): Promise<void> => call<void>('WindowSetFullscreen', on)
export const windowSetAlwaysOnTop = (on: boolean): Promise<void> => call<void>('WindowSetAlwaysOnTop', on)
export const browserOpenURL = (url: string): Promise<void> => call<void>('BrowserOpenURL', url)
/** Gives the window this outer size and centres it on its screen. */
export const windowSetSizeCentred = (width: number, height: number): Promise<void> =>
  call<void>('WindowSetSizeCentred', width, height)
