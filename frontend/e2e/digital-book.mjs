// Helpers of the digital-products browser tests: bound calls, a digital book
// with sample data, pickers, confirmations and the stock the stock page shows.
import assert from 'node:assert/strict'
import { industry, localDate, psi } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

export { industry, localDate, psi }

export async function openPage(page, key, testId) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(testId).waitFor({ state: 'visible' })
}

/** A digital book with the sample products, orders and stock. */
export async function digitalBook(page, serve, name) {
  const { book } = await enterNewBook(page, serve.url, { name, industry: 'digital' })
  const made = await psi(page, 'PsiGenerateTestData', false)
  assert.equal(made.success, true, made.message)
  return book
}

/** Picks a record in an entity picker or searchable select by typing its name. */
export async function pick(page, input, name) {
  await input.click()
  await input.fill(name)
  const testid = await input.getAttribute('data-testid')
  const list = page.locator(`[data-testid="${testid}-list"]`)
  await list.locator('.suggest__row', { hasText: name }).first().click()
}

export async function confirmBox(page, text) {
  const box = page.locator('.el-message-box')
  await box.waitFor({ state: 'visible' })
  assert.match(await box.innerText(), new RegExp(text))
  await box.locator('.el-button--primary').click()
  await box.waitFor({ state: 'hidden' })
}

/** Stock of products in the default warehouse (id 1) by product id. */
export async function stockOf(page) {
  const rows = (await psi(page, 'PsiListStock', '')).data ?? []
  const held = new Map(rows.filter((r) => r.warehouse_id === 1).map((r) => [r.product_id, r.quantity]))
  return { get: (id) => held.get(id) ?? 0 }
}

/** Waits until the stock page shows `quantity` for a product in the default warehouse. */
export async function stockShown(page, name, quantity) {
  await openPage(page, 'stock', 'stock-query')
  await page.waitForFunction(
    ([n, q]) =>
      [...document.querySelectorAll('[data-testid="stock-row"]')]
        .map((r) => [...r.querySelectorAll('td')].map((td) => td.innerText.trim()))
        .some((c) => c[1] === n && c[4] === '默认仓库' && Number(c[5]) === q),
    [name, quantity],
  )
}
