// Every page of a general, an eyewear, a digital and a warehousing book at
// 1366×768 shows dates, times, choices, check boxes and numbers as the
// component library's controls: no page holds the browser's own date or time
// input, select, check box, number input or suggestion list.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

const INDUSTRIES = ['general', 'eyewear', 'digital', 'warehousing']

/**
 * The browser's own controls; the library's check boxes and switches hide a
 * native input of their own, and its number box draws a number input inside
 * its own frame.
 */
const NATIVE = [
  'select',
  'datalist',
  'input[list]',
  'input[type="number"]:not(.el-input-number input)',
  'input[type="date"]',
  'input[type="datetime-local"]',
  'input[type="month"]',
  'input[type="week"]',
  'input[type="time"]',
  'input[type="checkbox"]:not(.el-checkbox__original):not(.el-switch__input)',
].join(', ')

/** The shown root of the page of `key`: its tab's page, or the partner area. */
const pageRoot = (key) =>
  key === 'partner' ? '[data-testid="partner-area"]:visible' : `[data-testid="page-${key}"]:visible`

/** The keys of every page the rail offers, opening each group in turn; the till opens a window of its own. */
async function railPageKeys(page) {
  const keys = []
  for (const entry of await page.getByTestId('entry-list').locator('.rail__entry').all()) {
    const id = (await entry.getAttribute('data-testid')).slice('rail-'.length)
    await entry.click()
    // A group shows its items beside the rail, the first of them keyed as the entry; a single entry opens its page.
    const root = pageRoot(id)
    await page.locator(`[data-testid="nav-${id}"], ${root}`).first().waitFor()
    if ((await page.getByTestId(`nav-${id}`).count()) === 0) {
      keys.push(id)
      continue
    }
    for (const item of await page.getByTestId('secondary-nav').locator('[data-testid^="nav-"]').all())
      keys.push((await item.getAttribute('data-testid')).slice('nav-'.length))
  }
  return keys.filter((key) => key !== 'pos')
}

test(
  'every page of the four kinds of book shows no native date, time, select, check box, number or suggestion control',
  withPage(async ({ page, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const found = []
    let opened = 0
    let pending
    for (const industry of INDUSTRIES) {
      ;({ pending } = await enterNewBook(page, running.serve.url, { name: '控件' + industry, industry }))
      await page.getByTestId('rail-dashboard').waitFor()
      await page.waitForFunction(() => document.querySelectorAll('.rail__entry').length > 8)
      for (const key of await railPageKeys(page)) {
        await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
        // A page's component loads on first opening: wait until it has drawn its root.
        await page
          .locator(`${pageRoot(key)} > *`)
          .first()
          .waitFor()
        opened++
        const natives = await page
          .locator(pageRoot(key))
          .evaluate(
            (shown, selector) => [...shown.querySelectorAll(selector)].map((e) => e.outerHTML.slice(0, 120)),
            NATIVE,
          )
        if (natives.length > 0) found.push({ industry, key, natives })
      }
    }
    assert.ok(opened > 60, `only ${opened} pages opened`)
    assert.deepEqual(found, [])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
