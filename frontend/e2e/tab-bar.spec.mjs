import { test } from 'node:test'
import assert from 'node:assert/strict'
import { artifactPath, serveForTests, withPage } from './harness.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

const TABS = 20

const activeTab = (page) =>
  page.locator('[data-testid="tab-bar"] .tab--active').evaluate((tab) => tab.dataset.testid.slice(4))
const tabKeys = (page) =>
  page
    .locator('[data-testid="tab-bar"] > [data-testid^="tab-"]')
    .evaluateAll((tabs) => tabs.map((tab) => tab.dataset.testid.slice(4)))

/** Waits until the tab of `key` is the active one and lies whole inside the visible part of the tab strip. */
async function activeInView(page, key, when) {
  try {
    await page.waitForFunction((wanted) => {
      const strip = document.querySelector('[data-testid="tab-bar"]')
      const tab = strip?.querySelector('.tab--active')
      if (!tab || tab.dataset.testid !== `tab-${wanted}`) return false
      const s = strip.getBoundingClientRect()
      const t = tab.getBoundingClientRect()
      return t.left >= s.left - 0.5 && t.right <= s.right + 0.5
    }, key)
  } catch (error) {
    throw new Error(`${when}: the tab ${key} is not active and whole in view (${error.message})`)
  }
}

/** Waits until the arrow of `side` ("left" or "right") is usable or not. */
const arrowUsable = (page, side, usable) =>
  page.waitForFunction(
    ([id, want]) => document.querySelector(`[data-testid="${id}"]`)?.disabled === !want,
    [`tab-scroll-${side}`, usable],
  )

const stripScroll = (page) => page.getByTestId('tab-bar').evaluate((strip) => strip.scrollLeft)

test(
  'at 1366×768 the active tab stays in view through 20 tabs; wheel, arrows and the context menu',
  withPage(async ({ page, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const { pending } = await enterNewBook(page, running.serve.url, { name: '标签页测试' })

    // Open pages from the menu, group by group, until 20 tabs besides the dashboard are open.
    const opened = []
    const groups = await page
      .locator('[data-testid="entry-list"] > [data-testid^="rail-"]')
      .evaluateAll((entries) => entries.map((entry) => entry.dataset.testid))
    for (const group of groups) {
      if (opened.length === TABS) break
      await page.getByTestId(group).click()
      if (!(await page.getByTestId('secondary-nav').isVisible())) continue
      const keys = await page
        .getByTestId('secondary-nav')
        .locator('[data-testid^="nav-"]')
        .evaluateAll((items) => items.map((item) => item.dataset.testid.slice(4)))
      for (const key of keys) {
        if (opened.length === TABS || key === 'pos' || key === 'partner' || opened.includes(key)) continue
        await page.getByTestId(`nav-${key}`).click()
        opened.push(key)
        await activeInView(page, key, `opening tab ${opened.length}`)
      }
    }
    assert.equal(opened.length, TABS, `the menu offers only ${opened.length} pages: ${opened.join(',')}`)
    assert.deepEqual(await tabKeys(page), ['dashboard', ...opened])

    // The tabs overflow: both arrows show, the left one usable, the right one at its end.
    await page.getByTestId('tab-scroll-left').waitFor({ state: 'visible' })
    await arrowUsable(page, 'left', true)
    await arrowUsable(page, 'right', false)
    await page.screenshot({ path: artifactPath('tab-bar-overflow') })

    // Choosing the first pages again from elsewhere brings their tabs back into view.
    for (const key of [opened[0], opened[10], opened[1], opened[19]]) {
      await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
      await activeInView(page, key, `choosing ${key}`)
    }

    // The wheel scrolls the strip; the arrows scroll it back.
    const strip = await page.getByTestId('tab-bar').boundingBox()
    const before = await stripScroll(page)
    await page.mouse.move(strip.x + strip.width / 2, strip.y + strip.height / 2)
    await page.mouse.wheel(0, -400)
    await page.waitForFunction((was) => document.querySelector('[data-testid="tab-bar"]').scrollLeft < was, before)
    const wheeled = await stripScroll(page)
    await page.getByTestId('tab-scroll-right').click()
    await page.waitForFunction((was) => document.querySelector('[data-testid="tab-bar"]').scrollLeft > was, wheeled)

    // A tab cut by the strip's edge, clicked on its visible part, scrolls whole into view.
    await page.mouse.move(strip.x + strip.width / 2, strip.y + strip.height / 2)
    await page.mouse.wheel(0, -100_000)
    await page.waitForFunction(() => document.querySelector('[data-testid="tab-bar"]').scrollLeft <= 1)
    await arrowUsable(page, 'left', false)
    const cut = await page.getByTestId('tab-bar').evaluate((el) => {
      const s = el.getBoundingClientRect()
      for (const tab of el.querySelectorAll('.tab')) {
        const t = tab.getBoundingClientRect()
        if (t.left < s.right - 4 && t.right > s.right) {
          return { key: tab.dataset.testid.slice(4), x: (t.left + s.right) / 2, y: t.top + t.height / 2 }
        }
      }
      return null
    })
    assert.ok(cut, 'no tab is cut by the right edge of the strip')
    await page.mouse.click(cut.x, cut.y)
    await activeInView(page, cut.key, `clicking the cut tab ${cut.key}`)

    // The context menu's entries still close tabs; with few tabs the arrows go.
    const kept = await activeTab(page)
    await page.getByTestId(`tab-${kept}`).click({ button: 'right' })
    await page.getByTestId('tab-menu-others').click()
    assert.deepEqual(await tabKeys(page), ['dashboard', kept])
    await page.getByTestId('tab-scroll-left').waitFor({ state: 'detached' })
    assert.equal(await page.getByTestId('tab-scroll-right').count(), 0)
    await page.getByTestId(`tab-${kept}`).click({ button: 'right' })
    await page.getByTestId('tab-menu-all').click()
    assert.deepEqual(await tabKeys(page), ['dashboard'])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
