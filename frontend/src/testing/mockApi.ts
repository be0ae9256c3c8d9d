// Test support for screens whose api modules are replaced by `vi.mock(path)`.
import { vi } from 'vitest'

/**
 * Makes every mocked function of the given api modules answer a resolved
 * `undefined`, as an operation without an answer does; tests then give the
 * operations they care about their own answers.
 */
export function answerNothing(...modules: object[]): void {
  for (const module of modules) {
    for (const fn of Object.values(module)) {
      if (vi.isMockFunction(fn)) fn.mockResolvedValue(undefined)
    }
  }
}

/** Makes every mocked function of the given api modules reject, naming itself: a screen calls nothing the test did not expect. */
export function refuseUnexpected(...modules: object[]): void {
  for (const module of modules) {
    for (const [name, fn] of Object.entries(module)) {
      if (vi.isMockFunction(fn)) fn.mockImplementation(() => Promise.reject(new Error(`unexpected call ${name}`)))
    }
  }
}

/** Gives a mocked api function its answers (plain values or promises). */
export function stub<A extends unknown[], R>(
  operation: (...args: A) => Promise<R>,
  reply: (...args: A) => unknown,
): void {
  vi.mocked(operation).mockImplementation(async (...args: A) => (await reply(...args)) as R)
}
