// The rail of a module book at 1366×768: one 统计 entry holding the module's
// report before 库存流水, every entry shown whole, and in a shorter window a
// cue that more entries are below.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

const BOOKS = [
  { industry: 'eyewear', report: '行业报表' },
  { industry: 'digital', report: '调货对账' },
  { industry: 'warehousing', report: '仓储报表' },
]

/** Each rail entry's label, whether it lies inside the rail's visible part, and whether its text is cut. */
const railState = (page) =>
  page.getByTestId('entry-list').evaluate((list) => {
    const box = list.getBoundingClientRect()
    return [...list.querySelectorAll('.rail__entry')].map((entry) => {
      const r = entry.getBoundingClientRect()
      const label = entry.querySelector('.rail__label')
      return {
        label: label.textContent.trim(),
        shown: r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5,
        cut: label.scrollWidth > label.clientWidth + 1 || label.scrollHeight > label.clientHeight + 1,
      }
    })
  })

test(
  'module books at 1366×768: one 统计 entry, every rail entry shown whole; a short window scrolls with a cue',
  withPage(async ({ page, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    let pending
    for (const { industry, report } of BOOKS) {
      ;({ pending } = await enterNewBook(page, running.serve.url, { name: '书' + industry, industry }))
      await page.getByTestId('rail-dashboard').waitFor()
      await page.waitForFunction(() => document.querySelectorAll('.rail__entry').length > 8)
      const entries = await railState(page)
      const labels = entries.map((e) => e.label)
      assert.equal(labels.filter((l) => l === '统计').length, 1, `${industry}: ${labels}`)
      assert.deepEqual(labels.slice(-2), ['统计', '档案'], industry)
      assert.deepEqual(
        entries.filter((e) => !e.shown || e.cut),
        [],
        `${industry}: entries hidden or cut at 1366×768`,
      )
      assert.equal(await page.getByTestId('more-entries-down').count(), 0)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath(`rail-${industry}`), clip: { x: 0, y: 0, width: 320, height: 768 } })

      // The module's report leads the one 统计 group, before 库存流水.
      await page.locator('.rail__entry', { hasText: '统计' }).click()
      const items = await page.getByTestId('secondary-nav').locator('[data-testid^="nav-"]').allInnerTexts()
      const names = items.map((t) => t.trim()).filter((t) => t !== '')
      assert.equal(names[0], report, `${industry}: ${names}`)
      assert.deepEqual(names.slice(-4), ['库存流水', '往来对账', '资金流水', '报表中心'])
      await page.getByTestId('switch-book').click()
      await page.getByTestId('book-card').first().waitFor()
    }

    // Back in the eyewear book, in a shorter window: a cue shows more entries below and brings them up.
    await page.locator('[data-testid="book-card"]', { hasText: '书eyewear' }).click()
    await page.getByTestId('book-password').fill('pass1234')
    await page.locator('[data-testid="dialog-confirm"]:visible').click()
    await page.getByTestId('main-window').waitFor()
    await page.setViewportSize({ width: 1366, height: 560 })
    const more = page.getByTestId('more-entries-down')
    await more.waitFor()
    assert.equal((await railState(page)).at(-1).shown, false)
    const list = page.getByTestId('entry-list')
    const atEnd = (l) => l.scrollTop + l.clientHeight >= l.scrollHeight - 1
    for (let i = 0; i < 8 && !(await list.evaluate(atEnd)); i++) {
      const before = await list.evaluate((l) => l.scrollTop)
      await more.click({ timeout: 5000 }).catch(() => undefined)
      await list.evaluate(
        (l, b) =>
          new Promise((resolve) => {
            const check = () =>
              l.scrollTop !== b || l.scrollTop + l.clientHeight >= l.scrollHeight - 1
                ? resolve()
                : requestAnimationFrame(check)
            check()
          }),
        before,
      )
    }
    await page.waitForFunction(() => {
      const l = document.querySelector('[data-testid="entry-list"]')
      return l && l.scrollTop + l.clientHeight >= l.scrollHeight - 1
    })
    assert.equal((await railState(page)).at(-1).shown, true)
    await page.getByTestId('more-entries-up').waitFor()
    await page.locator('.rail__entry', { hasText: '档案' }).click()
    await page.getByTestId('secondary-nav').getByText('商品管理').waitFor()
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
