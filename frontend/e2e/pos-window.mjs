// Helpers shared by the browser tests of the POS window: the bound-call
// shortcut, a POS window's serve for a new book, and the screen's fields and
// short notices.
import assert from 'node:assert/strict'
import { noticeShown, startServe } from './harness.mjs'

export const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])

/** A new book named `company` in the data folder, made through the interface, and a POS window's serve for it. */
export async function startPosWindow(page, dataDir, company) {
  const first = await startServe({ dataDir })
  let book
  try {
    await page.goto(first.url)
    await page.waitForFunction(() => typeof window.__psiCall === 'function')
    const made = await psi(page, 'PsiCreateTenant', { company_name: company, industry_type: 'general' })
    book = made.data
    assert.ok(book?.id, JSON.stringify(made))
  } finally {
    await first.stop()
  }
  return startServe({ dataDir, args: [`--psi-pos=${book.id}`] })
}

/** The text field of an Element Plus input, whichever element carries the test id. */
export const field = (page, id) => page.locator(`input[data-testid="${id}"], [data-testid="${id}"] input`)

export const notice = (page) => page.getByTestId('pos-notice')

export async function expectNotice(page, text) {
  await noticeShown(page, 'pos-notice', text)
}
