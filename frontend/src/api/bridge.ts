// The one way the interface reaches the back end: call a bound operation by
// name. Only the typed functions of the modules beside this one call it, each
// as `call<Answer>('Name', arg1, arg2)` with the name written out: the
// interface's contract test reads those calls and checks them against the
// operations the back end binds. Inside the desktop window the call goes through the WebKit script
// message handler "psi"; in an ordinary browser (orlu-psi-serve) it is an
// HTTP POST to /api/call/<name> carrying the session token.

interface PsiMessageHandler {
  postMessage(message: { name: string; args: unknown[] }): Promise<unknown>
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { psi?: PsiMessageHandler } }
  }
}

const TOKEN_KEY = 'psi-token'

/**
 * The session token handed out by orlu-psi-serve in the address it prints
 * (`/?token=...`). A token in the query wins and is remembered for the tab, so
 * hash navigation and reloads without the query keep working. Read once per
 * page: the tab's storage is reached only when the query has none, and a
 * token from the query is stored after the call that first needs it has left.
 */
let token: string | null = null

export function sessionToken(): string {
  if (token !== null) return token
  const fromQuery = new URLSearchParams(window.location.search).get('token')
  if (fromQuery) {
    token = fromQuery
    setTimeout(() => {
      try {
        window.sessionStorage.setItem(TOKEN_KEY, fromQuery)
      } catch {
        // Storage can be unavailable (privacy modes): a reload keeps its query.
      }
    }, 0)
    return token
  }
  try {
    token = window.sessionStorage.getItem(TOKEN_KEY) ?? ''
  } catch {
    token = ''
  }
  return token
}

function parseAnswer<T>(name: string, text: string): T {
  if (text === '') return undefined as T
  try {
    return JSON.parse(text) as T
  } catch {
    throw new Error(`${name}: malformed answer`)
  }
}

function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message
  if (typeof reason === 'string') return reason
  if (reason && typeof reason === 'object' && 'message' in reason) {
    return String((reason as { message: unknown }).message)
  }
  return String(reason)
}

async function callDesktop<T>(handler: PsiMessageHandler, name: string, args: unknown[]): Promise<T> {
  let answer: unknown
  try {
    answer = await handler.postMessage({ name, args })
  } catch (reason) {
    throw new Error(reasonText(reason))
  }
  if (typeof answer !== 'string') return answer as T
  return parseAnswer<T>(name, answer)
}

function errorText(status: number, body: string): string {
  try {
    const parsed: unknown = JSON.parse(body)
    if (parsed && typeof parsed === 'object' && typeof (parsed as { error?: unknown }).error === 'string') {
      return (parsed as { error: string }).error
    }
  } catch {
    // not JSON: fall through to the raw text
  }
  return body.trim() !== '' ? body : `HTTP ${status}`
}

const unansweredListeners = new Set<() => void>()

/**
 * Runs `listener` whenever a call gets no answer at all from orlu-psi-serve
 * (the request itself failed, as when the serve has ended); answers the
 * function that stops it.
 */
export function onCallUnanswered(listener: () => void): () => void {
  unansweredListeners.add(listener)
  return () => unansweredListeners.delete(listener)
}

/** Whether the orlu-psi-serve of this page still answers (any answer counts). */
export async function serveAnswers(): Promise<boolean> {
  try {
    await fetch('/', { method: 'HEAD', cache: 'no-store' })
    return true
  } catch {
    return false
  }
}

/**
 * A chooser an operation asks the page for (orlu-psi-serve has no native
 * dialogs): the browser's file chooser for "open", a folder of the serving
 * machine typed into the page for "folder". A typed folder the serve refused
 * comes back with the reason (`error`) and what was typed (`value`); files
 * it refused (of a kind the dialog does not take), with the reason.
 */
export interface PageChooser {
  kind: 'open' | 'folder'
  multiple: boolean
  title: string
  default_name: string
  filters: { name: string; pattern: string }[]
  error?: string
  value?: string
}

/** The page's answer: cancelled, the ids of the files uploaded, or a typed folder. */
export type PageChooserAnswer = { cancelled: true } | { uploads: string[] } | { path: string }

type ChooserAnswerer = (chooser: PageChooser) => Promise<PageChooserAnswer>
type DownloadStarter = (id: string) => void
/** Told when a call that asked for choosers has its answer (or failed). */
export type PageChoosersDone = () => void

let answerChooser: ChooserAnswerer = () => Promise.resolve({ cancelled: true })
let startDownload: DownloadStarter = () => undefined
let choosersDone: PageChoosersDone = () => undefined

/**
 * Installs what answers the operations' choosers in a browser and what
 * downloads the file an operation saved (see api/browserFiles.ts).
 */
export function handleBrowserFiles(
  answerer: ChooserAnswerer,
  downloader: DownloadStarter,
  done: PageChoosersDone,
): void {
  answerChooser = answerer
  startDownload = downloader
  choosersDone = done
}

// The most choosers one call asks in a row (a typed folder refused again and again).
const MOST_CHOOSERS = 100

async function callHttp<T>(name: string, args: unknown[]): Promise<T> {
  const text = JSON.stringify(args)
  // The page's answer to the chooser the operation asked for: the same call
  // runs again carrying it.
  let answer: PageChooserAnswer | null = null
  let asked = false
  try {
    for (let round = 0; ; round++) {
      let response: Response
      let body: string
      try {
        const headers: Record<string, string> = { 'Content-Type': 'application/json', 'X-Psi-Token': sessionToken() }
        if (answer) headers['X-Psi-Dialog'] = encodeURIComponent(JSON.stringify(answer))
        response = await fetch('/api/call/' + encodeURIComponent(name), { method: 'POST', headers, body: text })
        body = await response.text()
      } catch (reason) {
        for (const listener of unansweredListeners) listener()
        throw new Error(`${name}: ${reasonText(reason)}`)
      }
      if (response.status === 202 && round < MOST_CHOOSERS) {
        asked = true
        answer = await answerChooser((JSON.parse(body) as { dialog: PageChooser }).dialog)
        continue
      }
      if (response.status !== 200) throw new Error(errorText(response.status, body))
      const download = response.headers.get('X-Psi-Download')
      if (download) startDownload(download)
      return parseAnswer<T>(name, body)
    }
  } finally {
    if (asked) choosersDone()
  }
}

/** Whether the interface runs in the desktop window (else in a browser, served by orlu-psi-serve). */
export const inDesktopWindow = (): boolean => Boolean(window.webkit?.messageHandlers?.psi)

export function call<T = unknown>(name: string, ...args: unknown[]): Promise<T> {
  const handler = window.webkit?.messageHandlers?.psi
  return handler ? callDesktop<T>(handler, name, args) : callHttp<T>(name, args)
}
