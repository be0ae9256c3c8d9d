// The calls the first screen waits for: the start-up mode and the book list.
// They are sent as the page starts (see sendFirstCalls.ts), side by side and
// before the interface is evaluated and mounted, so that their answers are
// there, or on their way, when the root view and the launcher ask for them.
// Each answer is taken once, and only by the first screen: one left untaken
// is dropped once that screen is drawn (a launcher shown much later must not
// list the books as they were at start). Whoever asks later, or when none
// was sent (tests), calls again.
import { listTenants } from '../api/books'
import { getStartupMode, type StartupMode } from '../api/shell'

let startupMode: Promise<StartupMode> | null = null
let bookList: ReturnType<typeof listTenants> | null = null

/** Sends both calls; their failures wait for whoever takes the answer. */
export function sendFirstCalls(): void {
  startupMode = getStartupMode()
  bookList = listTenants()
  // Not reported as unhandled while nobody has taken them yet.
  startupMode.catch(() => undefined)
  bookList.catch(() => undefined)
}

/** The start-up mode: the answer sent for at start, once, else a new call. */
export function takeStartupMode(): Promise<StartupMode> {
  const sent = startupMode
  startupMode = null
  return sent ?? getStartupMode()
}

/** The book list: the answer sent for at start, once, else a new call. */
export function takeBookList(): ReturnType<typeof listTenants> {
  const sent = bookList
  bookList = null
  return sent ?? listTenants()
}

/**
 * Settles once the book list sent for at start has answered (or failed), or
 * after `patience` milliseconds, whichever comes first; at once when none is
 * on its way. It takes nothing: the launcher still takes the answer.
 */
export function bookListAnswered(patience: number): Promise<void> {
  const sent = bookList
  if (!sent) return Promise.resolve()
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, patience)
    const settle = (): void => {
      clearTimeout(timer)
      resolve()
    }
    sent.then(settle, settle)
  })
}

/** Drops the answers nobody took for the first screen. */
export function dropFirstCalls(): void {
  startupMode = null
  bookList = null
}
