// Every page of a general, an eyewear, a digital and a warehousing book at
// 1366×768 shows dates, times, choices, check boxes and numbers as the
// component library's controls: no page holds the browser's own date or time
// input, select, check box, number input or suggestion list.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { enterNewBook } from './open-book.mjs'
import { openRailPage, pageRoot, railPageKeys } from './rail-pages.mjs'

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
        await openRailPage(page, key)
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
