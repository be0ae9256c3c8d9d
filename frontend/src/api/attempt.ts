// One bound call that answers the usual envelope, reduced to what a screen
// shows: the answer on success, else the text of the failure.
import { failureText, isCancelled, thrownText, type PsiResult } from './psi'

export type Attempt<T> =
  { ok: true; answer: PsiResult<T> } | { ok: false; error: string; cancelled: boolean; thrown: boolean }

/**
 * Calls the api function `operation` with `args`. A failed answer gives its
 * message or `fallback`; a rejected call gives its own text or `fallback` and
 * is marked `thrown`. `cancelled` tells a file dialog closed without choosing
 * ("已取消").
 */
export async function attempt<A extends unknown[], T>(
  operation: (...args: A) => Promise<PsiResult<T>>,
  args: A,
  fallback: string,
): Promise<Attempt<T>> {
  try {
    const answer = await operation(...args)
    if (answer?.success) return { ok: true, answer }
    return { ok: false, error: failureText(answer, fallback), cancelled: isCancelled(answer), thrown: false }
  } catch (error) {
    return { ok: false, error: thrownText(error, fallback), cancelled: false, thrown: true }
  }
}
