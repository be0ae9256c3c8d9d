import { test } from 'node:test'
import assert from 'node:assert/strict'
import { artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud()
const input = (page, id) => page.locator(`[data-testid="${id}"] input, input[data-testid="${id}"]`).first()

test(
  'a new user: book from the launcher, first password, main window, rename, back to the launcher',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '南门五金' })
    assert.match(await page.getByTestId('title-bar').innerText(), /— 南门五金/)

    // The dashboard tab stays; another page opens beside it.
    await page.getByTestId('rail-product').click()
    await page.getByTestId('nav-product').click()
    await page.getByTestId('tab-product').waitFor()
    assert.equal(await page.getByTestId('tab-close-dashboard').count(), 0)

    // Rename in the settings page.
    await page.getByTestId('account-button').click()
    await page.getByTestId('account-settings').click()
    await page.getByTestId('settings-page').waitFor({ state: 'visible' })
    await page.getByTestId('book-name-edit').click()
    await input(page, 'book-name-input').fill('南门五金总店')
    await input(page, 'book-name-input').press('Enter')
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="title-bar"]')?.textContent?.includes('— 南门五金总店'),
    )

    // Back at the launcher the card carries the new name and the lock badge.
    await page.getByTestId('switch-book').click()
    const card = page.locator(`[data-testid="book-card"][data-book-id="${book.id}"]`)
    await card.waitFor({ state: 'visible' })
    assert.equal(await card.getByTestId('book-name').innerText(), '南门五金总店')
    assert.equal(await card.getByTestId('badge-lock').count(), 1)
    assert.doesNotMatch(await page.getByTestId('title-bar').innerText(), /—/)
    await page.screenshot({ path: artifactPath('first-run-back-at-launcher') })
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
