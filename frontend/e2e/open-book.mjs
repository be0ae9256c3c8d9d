// Brings a browser page from the launcher into the main window of a new book.

const BOOK_PASSWORD = 'pass1234'

/**
 * Creates a book through the bound operations, then opens it the way a user
 * does: its card in the launcher and the first-use password dialog. Answers
 * the book's entry with the password set.
 */
export async function createAndOpenBook(page, { name = '星河商贸', industry = 'general' } = {}) {
  await page.waitForFunction(() => typeof window.__psiCall === 'function')
  const created = await page.evaluate(
    ([company_name, industry_type]) => window.__psiCall('PsiCreateTenant', { company_name, industry_type }),
    [name, industry],
  )
  if (!created?.success) throw new Error(`PsiCreateTenant failed: ${created?.message}`)
  const book = created.data
  await page.reload()
  return { ...book, ...(await openFirstTime(page, book.id)) }
}

/**
 * Opens a book that has no password yet from its card in the launcher: the
 * first-use password dialog sets one. Answers the book's id and password.
 */
export async function openFirstTime(page, id) {
  await page.locator(`[data-testid="book-card"][data-book-id="${id}"]`).click()
  const dialog = page.getByTestId('first-password-dialog')
  await dialog.getByTestId('book-password').fill(BOOK_PASSWORD)
  await dialog.getByTestId('confirm-password').fill(BOOK_PASSWORD)
  await dialog.getByTestId('dialog-confirm').click()
  await page.getByTestId('main-window').waitFor({ state: 'visible' })
  return { id, password: BOOK_PASSWORD }
}

/**
 * The usual start of a main-window test: open the interface, create a book
 * and enter it. Every call the page makes is bound, so no refused request is
 * discounted: `pending.unexpected(pageErrors)` answers the errors as they are.
 */
export async function enterNewBook(page, url, options) {
  await page.goto(url)
  const book = await createAndOpenBook(page, options)
  return { book, pending: { unexpected: (pageErrors) => pageErrors } }
}

/**
 * After the interface reloaded: waits for the main window, or enters the
 * book again from its launcher card with its password.
 */
export async function reenterBook(page, book) {
  const card = page.locator(`[data-testid="book-card"][data-book-id="${book.id}"]`)
  await Promise.race([
    page.getByTestId('main-window').waitFor({ state: 'visible' }),
    card.waitFor({ state: 'visible' }),
  ])
  if (await page.getByTestId('main-window').isVisible()) return
  await card.click()
  await page.getByTestId('book-password').fill(book.password)
  await page.locator('[data-testid="dialog-confirm"]:visible').click()
  await page.getByTestId('main-window').waitFor({ state: 'visible' })
}
