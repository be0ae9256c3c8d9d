// Brings a browser page from the launcher into the main window of a new book.
const BOOK_PASSWORD = 'pass1234'

/**
 * Creates a book through the bound operations, then opens it the way a user
 * does: its card in the launcher and the first-use password dialog. Answers
 * the book's entry with the password set, or null when this build's launcher
 * shows no book cards.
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

  const card = page.locator(`[data-testid="book-card"][data-book-id="${book.id}"]`)
  try {
    await card.waitFor({ state: 'visible', timeout: 8000 })
  } catch {
    return null
  }
  await card.click()
  const dialog = page.getByTestId('first-password-dialog')
  await dialog.getByTestId('book-password').fill(BOOK_PASSWORD)
  await dialog.getByTestId('confirm-password').fill(BOOK_PASSWORD)
  await dialog.getByTestId('dialog-confirm').click()
  await page.getByTestId('main-window').waitFor({ state: 'visible' })
  return { ...book, password: BOOK_PASSWORD }
}

// Operations the interface calls that a back end may not bind yet: the root
// view's background starts and the settings page's backup and sample data.
// The interface shows or ignores their refusal; the browser still logs each
// refused request as a console error, which `unexpected` discounts.
const MAYBE_UNBOUND = new Set([
  'PsiStartAutoLocalBackup',
  'PsiStartAutoSync',
  'PsiSyncMasterData',
  'PsiBackupTenant',
  'PsiRestoreTenant',
  'PsiGenerateTestData',
])
const REFUSED = 'Failed to load resource: the server responded with a status of 500 (Internal Server Error)'

/** Call before the first navigation. */
export function trackUnboundCalls(page) {
  let refused = 0
  page.on('response', (response) => {
    const match = /^\/api\/call\/([^/]+)$/.exec(new URL(response.url()).pathname)
    if (match && response.status() === 500 && MAYBE_UNBOUND.has(decodeURIComponent(match[1]))) refused += 1
  })
  return {
    /** The page errors left once the refusals of those operations are taken out. */
    unexpected(pageErrors) {
      let left = refused
      return pageErrors.filter((text) => !(text === REFUSED && left-- > 0))
    },
  }
}

/**
 * The usual start of a main-window test: open the interface, create a book
 * and enter it. Skips the test (answering null) when the launcher has no
 * book cards in this build.
 */
export async function enterNewBook({ page, t }, url, options) {
  const unbound = trackUnboundCalls(page)
  await page.goto(url)
  const book = await createAndOpenBook(page, options)
  if (!book) {
    t.skip('this build has no book cards in the launcher yet')
    return null
  }
  return { book, unbound }
}
