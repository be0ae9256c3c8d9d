import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, openedTab, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud({
  manifest: {
    version: 'v1.2.0',
    notes: '修复若干问题',
    pub_date: '2026-12-01',
    platforms: { 'linux-x86_64': { url: 'https://example.test/orlu-1.2.0.tar.gz' } },
  },
  banners: [
    {
      id: 1,
      position: 'psi_dashboard',
      title: '新品推荐',
      image_url: '{origin}/banner.svg',
      link_url: 'https://example.test/promo',
      sort: 1,
    },
  ],
})

const tabKeys = (page) =>
  page
    .locator('[data-testid="tab-bar"] > [data-testid^="tab-"]')
    .evaluateAll((tabs) => tabs.map((tab) => tab.dataset.testid.slice(4)))
const activeTab = (page) =>
  page.locator('[data-testid="tab-bar"] .tab--active').evaluate((tab) => tab.dataset.testid.slice(4))
test(
  'the main window: rail, update strip, banner, tabs and the pages they open',
  withPage(async ({ page, context, pageErrors }) => {
    // The pages the links lead to.
    await context.route('https://example.test/**', (route) =>
      route.fulfill({ contentType: 'text/html; charset=utf-8', body: '<title>外部页面</title>' }),
    )
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })

    // Rail: the book's initial with its name and code, the merged entries of a general book.
    await page.getByTestId('rail-book').hover()
    await page.getByText(`星河商贸（编号 ${book.code}）`).waitFor({ state: 'visible' })
    assert.equal(await page.getByTestId('rail-book').innerText(), '星')
    const rail = await page
      .locator('[data-testid="rail"] [data-testid^="rail-"]')
      .evaluateAll((els) => els.map((el) => el.dataset.testid))
    assert.deepEqual(rail.slice(0, 5), ['rail-book', 'rail-dashboard', 'rail-partner', 'rail-pos', 'rail-batch_stock'])
    assert.ok(rail.includes('rail-stocklog') && rail.includes('rail-product'), rail.join(','))
    assert.equal(Math.round((await page.getByTestId('rail').boundingBox()).width), 58)

    // Update strip and the service's banner.
    assert.match(await page.getByTestId('update-strip').innerText(), /发现新版本 v1\.2\.0：修复若干问题/)
    const image = page.getByTestId('dashboard-banner-image')
    await image.waitFor({ state: 'visible' })
    await page.waitForFunction(() => document.querySelector('[data-testid="dashboard-banner-image"]')?.naturalWidth > 0)
    await page.mouse.move(700, 500)
    await page.getByText(`星河商贸（编号 ${book.code}）`).waitFor({ state: 'hidden' })
    await page.screenshot({ path: artifactPath('main-window') })
    // The banner's link and the new version's download open in new tabs of the browser.
    assert.equal(await openedTab(context, () => image.click()), 'https://example.test/promo')
    assert.equal(
      await openedTab(context, () => page.getByTestId('update-download').click()),
      'https://example.test/orlu-1.2.0.tar.gz',
    )
    await page.getByTestId('update-dismiss').click()
    assert.equal(await page.getByTestId('update-strip').count(), 0)
    assert.equal(await page.evaluate(() => sessionStorage.getItem('psi_update_dismissed')), '1.2.0')

    // A group shows its items beside the rail; items open as tabs, announced on every change.
    await page.evaluate(() => {
      window.__seenTabs = []
      window.addEventListener('psi-tab-activated', (event) => window.__seenTabs.push(event.detail))
    })
    await page.getByTestId('rail-pos').click()
    assert.match(await page.getByTestId('secondary-nav').innerText(), /业务[\s\S]*采购入库[\s\S]*仓库调拨/)
    for (const key of ['purchase', 'sales', 'stock', 'adjust']) await page.getByTestId(`nav-${key}`).click()
    await page.getByTestId('nav-sales').click()
    assert.deepEqual(await tabKeys(page), ['dashboard', 'purchase', 'sales', 'stock', 'adjust'])
    assert.equal(await activeTab(page), 'sales')
    assert.deepEqual(await page.evaluate(() => window.__seenTabs), ['purchase', 'sales', 'stock', 'adjust', 'sales'])
    await page.getByTestId('orders-sales').waitFor({ state: 'visible' })

    // Context menu: impossible entries are greyed.
    const enabled = async () => {
      const items = await page
        .locator('[data-testid^="tab-menu-"]')
        .evaluateAll((els) =>
          els.map((el) => [el.dataset.testid.slice(9), el.getAttribute('aria-disabled') !== 'true']),
        )
      return Object.fromEntries(items)
    }
    await page.getByTestId('tab-dashboard').click({ button: 'right' })
    assert.deepEqual(await enabled(), { close: false, others: true, left: false, right: true, all: true })
    await page.keyboard.press('Escape')
    await page.getByTestId('tab-purchase').click({ button: 'right' })
    assert.deepEqual(await enabled(), { close: true, others: true, left: false, right: true, all: true })
    await page.screenshot({ path: artifactPath('tab-context-menu') })
    await page.keyboard.press('Escape')
    await page.getByTestId('tab-stock').click({ button: 'right' })
    assert.deepEqual(await enabled(), { close: true, others: true, left: true, right: true, all: true })
    await page.getByTestId('tab-menu-right').click()
    assert.deepEqual(await tabKeys(page), ['dashboard', 'purchase', 'sales', 'stock'])
    await page.getByTestId('tab-sales').click({ button: 'right' })
    await page.getByTestId('tab-menu-others').click()
    assert.deepEqual(await tabKeys(page), ['dashboard', 'sales'])
    assert.equal(await activeTab(page), 'sales')
    // Closing the only tab besides the dashboard activates the dashboard.
    await page.getByTestId('tab-close-sales').click()
    assert.deepEqual(await tabKeys(page), ['dashboard'])
    assert.equal(await activeTab(page), 'dashboard')

    // A module entry opens its module page (the placeholder of an entry
    // without a page is covered by the main window's unit test: every entry
    // of a general book has its page now).
    await page.locator('[data-testid^="rail-"]', { hasText: '仓储管理' }).click()
    const moduleNav = page.getByTestId('secondary-nav').locator('[data-testid^="nav-"]').first()
    const moduleKey = (await moduleNav.getAttribute('data-testid')).slice(4)
    await moduleNav.click()
    const modulePage = page.getByTestId(`page-${moduleKey}`)
    await modulePage.getByText('生成拣货单').waitFor()
    assert.doesNotMatch(await modulePage.innerText(), /即将上线/)

    // Collapsing and dragging the secondary panel.
    await page.getByTestId('secondary-collapse').click()
    await page.getByTestId('secondary-expand').click()
    const edge = await page.getByTestId('secondary-resize').boundingBox()
    const panel = await page.getByTestId('secondary-nav').boundingBox()
    await page.mouse.move(edge.x + edge.width / 2, edge.y + 200)
    await page.mouse.down()
    await page.mouse.move(edge.x + 80, edge.y + 220, { steps: 5 })
    await page.mouse.move(edge.x + 900, edge.y + 220, { steps: 5 })
    await page.mouse.up()
    assert.equal(await page.evaluate(() => localStorage.getItem('psi_secondary_w')), '420')
    assert.equal(Math.round((await page.getByTestId('secondary-nav').boundingBox()).width), 420)
    assert.ok(panel.width < 420)

    // Pages open one another through the window event; tabs keep their pages alive.
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'stocklog' })))
    assert.equal(await activeTab(page), 'stocklog')
    assert.equal(await page.getByTestId(`page-${moduleKey}`).count(), 1)

    // The partner entry replaces the tab area.
    await page.getByTestId('rail-partner').click()
    assert.ok(await page.getByTestId('partner-area').isVisible())
    assert.ok(!(await page.getByTestId('tab-bar').isVisible()))

    // Account popup when nobody is signed in; 设置 opens the settings tab.
    await page.getByTestId('account-button').click()
    const menu = page.getByTestId('account-menu')
    await menu.waitFor({ state: 'visible' })
    assert.match(await menu.innerText(), /登录账号[\s\S]*设置[\s\S]*意见反馈/)
    assert.doesNotMatch(await menu.innerText(), /退出登录|管理后台/)
    await animationsDone(page) // the popup has faded in
    await page.screenshot({ path: artifactPath('account-menu') })
    await page.getByTestId('account-login').click()
    const login = page.getByRole('dialog', { name: '登录账号' })
    await login.waitFor({ state: 'visible' })
    assert.equal(await login.getByTestId('login-panel').count(), 1)
    await page.keyboard.press('Escape')
    await login.waitFor({ state: 'hidden' })
    await page.getByTestId('account-button').click()
    await menu.waitFor({ state: 'visible' })
    await page.getByTestId('account-settings').click()
    await page.getByTestId('settings-page').waitFor({ state: 'visible' })
    assert.equal(await activeTab(page), 'settings')

    // Back to the launcher.
    await page.getByTestId('switch-book').click()
    await page.getByTestId('main-window').waitFor({ state: 'detached' })
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
