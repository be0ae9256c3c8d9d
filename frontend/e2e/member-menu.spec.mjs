import { test } from 'node:test'
import assert from 'node:assert/strict'
import { artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud({
  accounts: [
    {
      phone: '13800002222',
      email: 'li@shop.example',
      password: 'owner-pw',
      nick_name: '李老板',
      members: [
        {
          username: 'analyst',
          password: 'analyst-pw',
          nick_name: '报表员小李',
          perms: ['report.view'],
          data_scope: 'all',
        },
      ],
    },
  ],
})

/** The core's own menu entries, by key. */
const STATIC_ITEMS = {
  dashboard: '工作台',
  partner: '友商',
  pos: 'POS 收银',
  purchase: '采购入库',
  sales: '销售出库',
  stock: '库存查询',
  adjust: '库存盘点',
  transfer: '仓库调拨',
  stocklog: '库存流水',
  account: '往来对账',
  fundflow: '资金流水',
  report: '报表中心',
  product: '商品管理',
  warehouse: '仓库管理',
  paymethod: '支付方式',
  vip: '会员管理',
}

/**
 * Every menu item the window shows, as "key label", the way a user finds
 * them: a stand-alone rail entry is its own item; a group's entry opens the
 * panel beside the rail, which lists the group's items.
 */
async function shownItems(page) {
  const entries = await page
    .locator('[data-testid="rail"] .rail__entries > [data-testid^="rail-"]')
    .evaluateAll((els) =>
      els.map((el) => ({ id: el.dataset.testid, label: el.querySelector('.rail__label')?.textContent?.trim() ?? '' })),
    )
  const items = []
  for (const entry of entries) {
    await page.getByTestId(entry.id).click()
    // A group shows its own panel; a stand-alone entry closes it.
    const handle = await page.waitForFunction((label) => {
      const panel = document.querySelector('[data-testid="secondary-nav"]')
      if (!panel) return 'alone'
      return panel.querySelector('.secondary__title')?.textContent?.trim() === label ? 'group' : false
    }, entry.label)
    if ((await handle.jsonValue()) === 'alone') {
      items.push(`${entry.id.slice('rail-'.length)} ${entry.label}`)
      continue
    }
    const listed = await page
      .locator('[data-testid="secondary-nav"] [data-testid^="nav-"]')
      .evaluateAll((els) => els.map((el) => `${el.dataset.testid.slice('nav-'.length)} ${el.textContent.trim()}`))
    items.push(...listed)
  }
  return items
}

const staticOnly = (items) => items.filter((item) => Object.hasOwn(STATIC_ITEMS, item.split(' ')[0]))
const allStatic = Object.entries(STATIC_ITEMS).map(([key, label]) => `${key} ${label}`)

test(
  'a member who may only view reports sees the menu items that allow it; signed out, every item shows',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })
    assert.deepEqual(staticOnly(await shownItems(page)).sort(), [...allStatic].sort())

    // The member signs in from the window's account menu.
    await page.getByTestId('account-button').click()
    await page.getByTestId('account-login').click()
    const dialog = page.getByTestId('login-dialog')
    await dialog.getByTestId('login-tab-member').click()
    await dialog.getByTestId('login-account').fill('13800002222')
    await dialog.getByTestId('login-username').fill('analyst')
    await dialog.getByTestId('login-password').fill('analyst-pw')
    await dialog.getByTestId('login-submit').click()
    await dialog.waitFor({ state: 'hidden' })
    const member = await page.evaluate(() => window.__psiCall('AuthCurrentMember'))
    assert.deepEqual([member.logged_in, member.is_owner, member.perms], [true, false, ['report.view']])

    // The rail keeps 工作台 and the 统计 group, whose panel lists the three report items.
    await page.getByTestId('rail-stocklog').waitFor({ state: 'detached' })
    assert.deepEqual(staticOnly(await shownItems(page)), [
      'dashboard 工作台',
      'account 往来对账',
      'fundflow 资金流水',
      'report 报表中心',
    ])
    const stats = page.getByTestId('rail-account')
    assert.equal((await stats.innerText()).trim(), '统计')
    await stats.click()
    assert.match(
      await page.getByTestId('secondary-nav').innerText(),
      /^统计[\s\S]*往来对账[\s\S]*资金流水[\s\S]*报表中心\s*$/,
    )
    for (const hidden of ['partner', 'pos', 'product'])
      assert.equal(await page.getByTestId(`rail-${hidden}`).count(), 0, hidden)
    await page.screenshot({ path: artifactPath('member-menu') })

    // Signed out again, the whole menu is back.
    await page.getByTestId('account-button').click()
    await page.getByTestId('account-logout').click()
    await page.getByTestId('rail-partner').waitFor({ state: 'visible' })
    assert.deepEqual(staticOnly(await shownItems(page)).sort(), [...allStatic].sort())
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
