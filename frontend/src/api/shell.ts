// Window and shell operations bound by the desktop host, and the start-up
// mode. orlu-psi-serve binds the same names, so these calls are safe from a
// browser as well.
import { call, inDesktopWindow, serveAnswers } from './bridge'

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

/** Only http and https addresses leave the program, as the desktop window's opener checks. */
const OPENABLE = /^https?:\/\/./i
const REFUSED = '只能打开 http 或 https 链接'

/**
 * Opens a web address: the desktop window hands it to the system's opener;
 * a browser opens it in a new tab, with no way back to this page (no opener,
 * no referrer). Call it from the click, or soon after (a browser lets a page
 * open a tab only for a moment after the user's click: an address fetched
 * first must come from a quick local call).
 */
export function browserOpenURL(url: string): Promise<void> {
  if (inDesktopWindow()) return call<void>('BrowserOpenURL', url)
  if (!OPENABLE.test(url)) return Promise.reject(new Error(REFUSED))
  window.open(url, '_blank', 'noopener,noreferrer')
  return Promise.resolve()
}

/** Gives the window this outer size and centres it on its screen. */
export const windowSetSizeCentred = (width: number, height: number): Promise<void> =>
  call<void>('WindowSetSizeCentred', width, height)
