// The merchant network on the screens: friends and their shops on the
// partner page, marketplace orders on the sales page, publishing products,
// and the link with the Pellan contacts application.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { startServeWithFakeCloud } from './fake-cloud.mjs'
import { fakeMall, merchantNo } from './fake-mall.mjs'
import { startFakeCrm } from './fake-crm.mjs'
import { createAndOpenBook } from './open-book.mjs'

const PHONE = '13800000001'
const PASSWORD = 'secret-1'
const HOSTILE = '<img src=x onerror=alert(1)>'

const mall = fakeMall()
const running = {}
const socketDir = mkdtempSync(join(tmpdir(), 'orlu-crm-'))
test.before(async () => {
  Object.assign(
    running,
    await startServeWithFakeCloud(
      { accounts: [{ phone: PHONE, email: '', password: PASSWORD, nick_name: '星河掌柜' }], extra: mall.handle },
      { env: { XDG_RUNTIME_DIR: socketDir } },
    ),
  )
})
test.after(async () => {
  await running.stop?.()
  rmSync(socketDir, { recursive: true, force: true })
})

const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
async function must(page, name, ...args) {
  const answer = await psi(page, name, ...args)
  assert.equal(answer?.success, true, `${name}: ${answer?.message}`)
  return answer.data
}

/** Signs in at the fake cloud, then creates and opens a new book. */
async function enterSignedIn(page) {
  const alerts = []
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message())
    void dialog.dismiss()
  })
  await page.goto(running.serve.url)
  await page.waitForFunction(() => typeof window.__psiCall === 'function')
  const login = await psi(page, 'AuthLogin', PHONE, PASSWORD)
  assert.equal(login?.success, true, login?.message)
  await createAndOpenBook(page, { name: '星河商贸' })
  return { alerts }
}

async function openPage(page, key, testid) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(testid).waitFor({ state: 'visible' })
}

const message = (page, text) => page.locator('.el-message', { hasText: text }).first().waitFor({ state: 'visible' })

/** A product with `qty` in stock, bought in through an approved purchase order. */
async function stockedProduct(page, name, qty) {
  const product = await must(page, 'PsiSaveProduct', { name, unit: '个', status: 1, track_stock: 1, sale_price: 15 })
  if (qty > 0) {
    const po = await must(page, 'PsiSavePurchaseOrder', {
      id: 0,
      supplier_id: 0,
      supplier_name: '进货商',
      warehouse_id: 0,
      remark: '',
      items: [
        { id: 0, product_id: product.id, product_name: name, unit: '个', unit_factor: 1, quantity: qty, price: 8 },
      ],
    })
    await must(page, 'PsiApprovePurchaseOrder', po.id)
  }
  return product
}

test(
  "a friend's shop rounds the cart, shows sold-out listings, orders, and names from the service stay text",
  withPage(async ({ page, pageErrors }) => {
    mall.state.relations = [
      {
        id: 1,
        status: 1,
        incoming: false,
        other_account_id: 200,
        other_name: '老王',
        other_shop_name: HOSTILE,
        other_no: merchantNo(200),
        other_shop_no: 'S200',
      },
      { id: 2, status: 0, incoming: true, other_account_id: 300, other_name: '新朋友', other_no: merchantNo(300) },
      { id: 3, status: 0, incoming: false, other_account_id: 400, other_name: '等我的人', other_no: merchantNo(400) },
    ]
    mall.state.shops.S200 = {
      owner_id: 200,
      shop: { name: HOSTILE, intro: '批发价' },
      items: [
        {
          id: 11,
          title: '整箱矿泉水',
          spec: '550ml',
          unit: '瓶',
          price: 2,
          image: '',
          available_qty: 30,
          min_order_qty: 12,
          step_qty: 6,
        },
        {
          id: 12,
          title: '断货饼干',
          spec: '',
          unit: '包',
          price: 5,
          image: '',
          available_qty: 0,
          min_order_qty: 0,
          step_qty: 0,
        },
      ],
    }
    const { alerts } = await enterSignedIn(page)

    // the waiting request shows on the rail while signed in
    await page.getByTestId('rail-badge-partner').filter({ hasText: '1' }).waitFor()
    await openPage(page, 'partner', 'partner-page')
    await page.getByTestId('partner-link-count').filter({ hasText: '1' }).waitFor()

    // the accepted friend became a partner named after its shop, shown as text
    const group = page.getByTestId('partner-group').filter({ hasText: '线上友商' })
    await group.locator('.group__head').click()
    const item = page.getByTestId('partner-item').filter({ hasText: HOSTILE })
    await item.waitFor()
    await item.click()
    await page.getByTestId('partner-tab-mall').click()
    const shop = page.getByTestId('partner-mall')
    await shop.getByTestId('mall-shop-name').filter({ hasText: HOSTILE }).waitFor()
    assert.equal(await page.locator('img[src="x"]').count(), 0)

    const water = shop.getByTestId('mall-listing').filter({ hasText: '整箱矿泉水' })
    const qty = water.getByTestId('mall-qty')
    for (const [typed, want] of [
      ['7', '12'],
      ['24', '24'],
      ['40', '30'],
    ]) {
      await qty.fill(typed)
      await qty.press('Enter')
      assert.equal(await qty.inputValue(), want, `typed ${typed}`)
    }
    await shop.getByTestId('mall-listing').filter({ hasText: '断货饼干' }).getByTestId('mall-soldout').waitFor()
    assert.match(await shop.getByTestId('mall-listing').filter({ hasText: '断货饼干' }).innerText(), /已售罄/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-shop-cart') })

    mall.state.orders = []
    await shop.getByTestId('mall-remark').fill('尽快发货')
    await shop.getByTestId('mall-place').click()
    await message(page, '下单成功，等待对方接单发货')
    await page.getByTestId('partner-records').waitFor({ state: 'visible' })
    const placedRow = page.getByTestId('partner-mall-orders').locator('.el-table__body tr', { hasText: 'MO0001' })
    await placedRow.waitFor()
    assert.match(await placedRow.innerText(), /我采购[\s\S]*30[\s\S]*待接单/)
    const placed = mall.bodiesOf('POST /api/mall/orders')
    assert.deepEqual(placed.at(-1), { shop_no: 'S200', remark: '尽快发货', items: [{ listing_id: 11, qty: 30 }] })

    // the link dialog: own number, the incoming request accepted, the outgoing one waiting
    await page.getByTestId('partner-link-open').click()
    const dialog = page.getByTestId('partner-link-dialog')
    await dialog.getByTestId('link-my-no').filter({ hasText: 'M-00000100' }).waitFor()
    await dialog.getByTestId('link-outgoing').filter({ hasText: '等待接受' }).waitFor()
    mall.state.accounts['M-00000500'] = { name: '远方商行', no: 'M-00000500' }
    await dialog.getByTestId('link-number').fill('M-00000500')
    await dialog.getByTestId('link-number').blur()
    await dialog.getByTestId('link-found').filter({ hasText: '远方商行' }).waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-link-dialog') })
    await dialog.getByTestId('link-incoming').getByTestId('link-accept').click()
    await dialog.getByTestId('link-incoming').waitFor({ state: 'detached' })
    assert.ok(mall.sent.some((s) => s.key === 'POST /api/mall/relation/2/accept'))
    await page.getByTestId('rail-badge-partner').waitFor({ state: 'detached' })

    assert.deepEqual(alerts, [])
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'new shop orders are accepted from the sales banner and approving one ships it',
  withPage(async ({ page }) => {
    const { alerts } = await enterSignedIn(page)
    const product = await stockedProduct(page, '商城水杯', 50)
    const line = (qty) => ({
      id: 1,
      listing_id: 0,
      product_local_sel: product.id,
      sku_code: product.code,
      title: '商城水杯',
      unit: '个',
      qty,
      price: 10,
      amount: qty * 10,
    })
    mall.state.relations = []
    mall.state.orders = ['MO-A', 'MO-B'].map((no, i) => ({
      id: 800 + i,
      order_no: no,
      role: 'seller',
      status: 'pending',
      buyer_id: 300,
      seller_id: 100,
      buyer_name: '华北客户',
      share_code: '',
      seller_local_so_id: 0,
      buyer_local_po_id: 0,
      total_qty: 2 + i,
      total_amount: (2 + i) * 10,
      items: [line(2 + i)],
    }))

    await openPage(page, 'sales', 'orders-sales')
    const banner = page.getByTestId('mall-banner')
    await banner
      .getByTestId('mall-banner-text')
      .filter({ hasText: '有 2 笔商城新订单待接单（客户在你商城下的单），接单后生成销售单，审核即出库发货。' })
      .waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-sales-banner') })
    await banner.getByTestId('mall-banner-accept').click()
    await banner.waitFor({ state: 'detached' })
    assert.equal(mall.bodiesOf('POST /api/mall/orders/MO-A/confirm').length, 1)
    assert.equal(mall.bodiesOf('POST /api/mall/orders/MO-B/confirm').length, 1)

    const rows = page.getByTestId('orders-sales').locator('.el-table__body tr')
    await rows
      .filter({ has: page.getByTestId('order-mall-mark') })
      .nth(1)
      .waitFor()
    const soId = mall.state.orders.find((o) => o.order_no === 'MO-A').seller_local_so_id
    const so = await must(page, 'PsiGetSalesOrder', soId)
    const row = rows.filter({ hasText: so.order_no })
    assert.match(await row.innerText(), /商城/)
    await row.getByTestId('order-status').click()
    await row.getByText('已审核').waitFor()
    const shipped = mall.bodiesOf('POST /api/mall/orders/MO-A/ship')
    assert.equal(shipped.length, 1)
    assert.equal(shipped[0].seller_local_so_id, soId)
    assert.ok(shipped[0].share_code)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-sales-shipped') })
    assert.deepEqual(alerts, [])
  }),
)

test(
  'a product goes to the shop only with stock, at the price asked for',
  withPage(async ({ page }) => {
    await enterSignedIn(page)
    await stockedProduct(page, '有货茶叶', 5)
    await stockedProduct(page, '没货茶叶', 0)
    await openPage(page, 'product', 'product-page')
    const rowOf = (name) => page.getByTestId('product-table').locator('.el-table__body tr', { hasText: name })

    await rowOf('没货茶叶').click({ button: 'right' })
    await page.getByTestId('product-menu-publish').click()
    await message(page, '无库存不能上线')

    await rowOf('有货茶叶').click({ button: 'right' })
    await page.getByTestId('product-menu-publish').click()
    const prompt = page.locator('.el-message-box')
    assert.equal(await prompt.locator('input').inputValue(), '15')
    await prompt.locator('input').fill('18.5')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-publish-price') })
    await prompt.locator('.el-button--primary').click()
    await message(page, '已上线到友商商城')
    const listing = mall.bodiesOf('POST /api/mall/listings').at(-1)
    assert.equal(listing.title, '有货茶叶')
    assert.equal(listing.sale_price, 18.5)
    assert.equal(listing.available_qty, 5)
  }),
)

test(
  'the Pellan link shows its three states, imports a friend as a partner and pushes an order',
  withPage(async ({ page }) => {
    await enterSignedIn(page)
    await openPage(page, 'settings', 'settings-page')
    const state = page.getByTestId('crm-state')
    await state.and(page.locator('[data-state="offline"]')).waitFor()
    assert.match(await state.innerText(), /Pellan 未运行/)

    const crm = await startFakeCrm(socketDir, {
      loggedIn: false,
      friends: [
        {
          server_id: 9,
          name: '李四',
          company: '东方五金',
          phone: '13900000000',
          address: '杭州',
          note: '老客户',
          ref_merchant_id: 42,
        },
      ],
    })
    try {
      await page.getByTestId('crm-refresh').click()
      await state.and(page.locator('[data-state="signed-out"]')).waitFor()
      crm.setLoggedIn(true)
      await page.getByTestId('crm-refresh').click()
      await state.and(page.locator('[data-state="signed-in"]')).waitFor()
      await page.getByTestId('crm-enabled').click()
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('market-crm-settings') })

      await openPage(page, 'partner', 'partner-page')
      await page.getByTestId('partner-crm-import').click()
      const dialog = page.getByTestId('crm-friend-dialog')
      await dialog.getByTestId('crm-friend').filter({ hasText: '东方五金' }).getByTestId('crm-friend-check').click()
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('market-crm-friends') })
      await page.getByTestId('crm-friend-import').click()
      await page.getByTestId('partner-page').getByText('成功导入 1 个友商').waitFor()
      const partners = await must(page, 'PsiListPartners', '东方五金', 0)
      assert.equal(partners.length, 1)
      assert.equal(partners[0].code, 'M-00000042')
      assert.equal(partners[0].contact, '李四')
      assert.match(partners[0].remark, /Orlu号 M-00000042$/)

      // an order pushed from the sales list carries one note line per order line
      const product = await stockedProduct(page, '商品A', 0)
      await must(page, 'PsiSaveSalesOrder', {
        id: 0,
        customer_id: 0,
        customer_name: '东方五金',
        warehouse_id: 0,
        remark: '',
        items: [
          { id: 0, product_id: product.id, product_name: '商品A', unit: '个', unit_factor: 1, quantity: 2, price: 10 },
        ],
      })
      await openPage(page, 'sales', 'orders-sales')
      const row = page.getByTestId('orders-sales').locator('.el-table__body tr', { hasText: '东方五金' })
      await row.getByText('推到 CRM').click()
      await message(page, '已推送到 CRM')
      const push = crm.requests.find((r) => r.action === 'crm.bill.push')
      assert.equal(push.payload.note, '商品A x2 @10.00')
      assert.equal(push.payload.amount, '20.00')
      assert.match(push.payload.title, /^销售单 SO/)
      assert.match(push.payload.idempotency_key, /^psi-sales-\d+-\d+$/)
    } finally {
      await crm.stop()
    }
  }),
)

test(
  "a friend's order is accepted and shipped from the partner's records",
  withPage(async ({ page }) => {
    const { alerts } = await enterSignedIn(page)
    const product = await stockedProduct(page, '记录页水杯', 10)
    mall.state.relations = [
      { id: 7, status: 1, incoming: true, other_account_id: 600, other_name: '南城小店', other_no: merchantNo(600) },
    ]
    mall.state.orders = [
      {
        id: 900,
        order_no: 'MO-R1',
        role: 'seller',
        status: 'pending',
        buyer_id: 600,
        seller_id: 100,
        buyer_name: '南城小店',
        share_code: '',
        seller_local_so_id: 0,
        total_qty: 4,
        total_amount: 40,
        created_at: '2026-12-15 09:00:00',
        items: [
          {
            id: 1,
            listing_id: 0,
            product_local_sel: product.id,
            sku_code: product.code,
            title: '记录页水杯',
            unit: '个',
            qty: 4,
            price: 10,
            amount: 40,
          },
        ],
      },
      { id: 901, order_no: 'MO-OTHER', role: 'seller', status: 'pending', buyer_id: 999, seller_id: 100, items: [] },
    ]
    await openPage(page, 'partner', 'partner-page')
    await page.getByTestId('partner-group').filter({ hasText: '线上友商' }).locator('.group__head').click()
    await page.getByTestId('partner-item').filter({ hasText: '南城小店' }).click()
    await page.getByTestId('partner-tab-records').click()
    const orders = page.getByTestId('partner-mall-orders')
    const row = orders.locator('.el-table__body tr', { hasText: 'MO-R1' })
    await row.waitFor()
    assert.equal(await orders.locator('.el-table__body tr', { hasText: 'MO-OTHER' }).count(), 0)
    assert.match(await row.innerText(), /我销售[\s\S]*待接单/)
    await row.getByTestId('mall-order-accept').click()
    await message(page, '已接单，已在「销售出库」生成销售单，去审核即出库发货')
    await row.getByTestId('mall-order-ship').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('market-records-orders') })
    await row.getByTestId('mall-order-ship').click()
    await message(page, '已审核出库并发货，单据已推送客户')
    await row.getByTestId('mall-order-status').filter({ hasText: '已发货' }).waitFor()
    const stock = await must(page, 'PsiListStock', '记录页水杯')
    assert.equal(stock[0].quantity, 6)
    assert.deepEqual(alerts, [])
  }),
)
