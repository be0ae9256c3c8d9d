import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const HOSTILE = '<img src=x onerror=alert(1)>'
const SELLER = { phone: '13800000001', email: 'seller@example.com', password: 'secret123', nick_name: '星河老板' }
const BUYER = { phone: '13800000002', email: 'buyer@example.com', password: 'secret456', nick_name: '云帆采购' }

const SALE_PAYLOAD = {
  order_no: 'SO20261201001',
  order_date: '2026-12-01',
  total_amount: 90,
  total_qty: 3,
  paid_amount: 0,
  payment_status: 0,
  remark: '尽快发货',
  items: [
    { product_name: '青花瓷杯', product_code: 'CUP-77', unit: '个', quantity: 3, price: 30, amount: 90, remark: '' },
  ],
}
const running = serveWithFakeCloud({
  accounts: [SELLER, BUYER],
  shares: [
    {
      code: 'SALE42',
      doc_type: 'sales_order',
      title: '销售单 SO20261201001',
      merchant_name: HOSTILE,
      counterparty_name: '云帆贸易',
      payload: SALE_PAYLOAD,
    },
    {
      code: 'STMT7',
      doc_type: 'statement',
      title: '对账单 云帆贸易',
      merchant_name: '南湖批发',
      counterparty_name: '云帆贸易',
      payload: { party_name: '云帆贸易', generated_at: '2026-12-01 10:00:00', records: [], total_amount: 0 },
    },
  ],
})

const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
async function ok(page, name, ...args) {
  const answer = await psi(page, name, ...args)
  assert.ok(answer?.success, `${name}: ${answer?.message}`)
  return answer.data
}

async function openPage(page, key) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(`orders-${key}`).waitFor({ state: 'visible' })
}
/** Loads the list again the way returning to its tab does. */
const reloadList = (page, key) =>
  page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-tab-activated', { detail: k })), key)

const row = (page, kind, orderNo) =>
  page.getByTestId(`orders-${kind}`).locator('.el-table__body tr', { hasText: orderNo })
/** Waits until the order's share mark reads exactly `text` (the revoke button left aside). */
async function expectMark(page, orderNo, text) {
  try {
    await page.waitForFunction(
      ([no, want]) => {
        const rows = [...document.querySelectorAll('[data-testid="orders-sales"] .el-table__body tr')]
        const mark = rows.find((tr) => tr.textContent.includes(no))?.querySelector('[data-testid="share-mark"]')
        if (!mark) return false
        const copy = mark.cloneNode(true)
        copy.querySelectorAll('button').forEach((b) => b.remove())
        return copy.textContent.replace(/\s+/g, ' ').trim() === want
      },
      [orderNo, text],
    )
  } catch (error) {
    const seen = await row(page, 'sales', orderNo)
      .getByTestId('share-mark')
      .innerText()
      .catch(() => '?')
    assert.fail(`mark of ${orderNo} never read ${JSON.stringify(text)}; it reads ${JSON.stringify(seen)}: ${error}`)
  }
}
/** The whole dialog (body and footer) around the element with `testid`. */
const dialogOf = (page, testid) => page.locator('.el-dialog', { has: page.getByTestId(testid) })
/** Scrolls the sales list to its right end, where the share marks are, for a screenshot. */
const showMarks = (page) =>
  page
    .getByTestId('orders-sales')
    .locator('.el-table__body-wrapper .el-scrollbar__wrap')
    .evaluate((el) => (el.scrollLeft = el.scrollWidth))
const message = (page, text) => page.locator('.el-message', { hasText: text }).first()

/** Records every alert, confirm or prompt the page opens: hostile text must never open one. */
function watchDialogs(page) {
  const opened = []
  page.on('dialog', (dialog) => {
    opened.push(dialog.message())
    void dialog.dismiss().catch(() => undefined)
  })
  return opened
}

async function signIn(page, account) {
  await ok(page, 'AuthLogin', account.phone, account.password)
}

test(
  'a sales order shared with a pass code: link and notes, views, receipt and revoke on the list; print dialog QR',
  withPage(async ({ page, context, pageErrors }) => {
    const opened = watchDialogs(page)
    const { pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: running.serve.origin })
    await signIn(page, SELLER)
    await ok(page, 'PsiSaveProduct', { name: '白瓷盘', unit: '个', sale_price: 25, status: 1, track_stock: 0 })
    const plate = (await ok(page, 'PsiListProducts', '白瓷盘'))[0].id
    for (const customer of ['南湖书店', '西湖茶社']) {
      await ok(page, 'PsiSaveSalesOrder', {
        customer_name: customer,
        items: [{ product_id: plate, product_name: '白瓷盘', unit: '个', quantity: 2, price: 25, amount: 50 }],
      })
    }
    const orders = await ok(page, 'PsiListSalesOrders', '')
    const first = orders.find((o) => o.customer_name === '南湖书店').order_no
    const second = orders.find((o) => o.customer_name === '西湖茶社').order_no

    await openPage(page, 'sales')
    await expectMark(page, first, '—')
    await expectMark(page, second, '—')

    // Share with a pass code.
    await row(page, 'sales', first).getByTestId('order-share').click()
    const dialog = dialogOf(page, 'share-order-dialog')
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('share-subject').innerText(), first)
    const passInput = dialog.getByTestId('share-passcode')
    assert.equal(await passInput.getAttribute('type'), 'password')
    assert.equal(await passInput.getAttribute('maxlength'), '32')
    await passInput.fill('  8866  ')
    await dialog.getByTestId('share-generate').click()
    await dialog.getByTestId('share-done').getByText('分享链接已生成').waitFor()
    const link = await dialog.getByTestId('share-url').inputValue()
    assert.match(link, new RegExp(`^${running.cloud.url}/s/S\\w+$`))
    assert.equal(
      await dialog.getByTestId('share-passcode-note').innerText(),
      '该链接已设访问口令，请另行把口令告知对方（口令不在链接中）。',
    )
    assert.equal(await dialog.getByTestId('share-validity-note').innerText(), '链接有效期 7 天，过期后需重新生成。')
    const made = running.cloud.shares.at(-1)
    assert.equal(made.title, '销售单 ' + first)
    assert.equal(made.passcode, '8866')
    assert.equal(made.counterparty_name, '南湖书店')
    assert.equal(made.ttl_hours, 168)
    await dialog.getByTestId('share-copy').click()
    await message(page, '链接已复制').waitFor()
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('share-order-done') })
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })
    await expectMark(page, first, '已分享')

    // The service counts three views.
    made.view_count = 3
    await reloadList(page, 'sales')
    await expectMark(page, first, '已分享 · 3阅')
    await expectMark(page, second, '—')
    await showMarks(page)
    await page.screenshot({ path: artifactPath('share-marks-viewed') })

    // Received by a merchant whose name is markup.
    Object.assign(made, { received_at: '2026-12-15 10:00:00', received_order_no: 'PO77', received_by_name: HOSTILE })
    await reloadList(page, 'sales')
    await expectMark(page, first, '已被 ' + HOSTILE + ' 收单')
    assert.equal(await row(page, 'sales', first).locator('img').count(), 0)
    await showMarks(page)
    await page.screenshot({ path: artifactPath('share-marks-received') })

    // Revoking asks first; cancelling keeps the share.
    await row(page, 'sales', first).getByTestId('share-revoke').click()
    const box = page.locator('.el-message-box')
    await box.getByText('撤销该分享链接？撤销后客户将无法再打开。').waitFor()
    await box.locator('.el-button:not(.el-button--primary)').click()
    await box.waitFor({ state: 'hidden' })
    assert.equal(made.revoked_at, undefined)
    await row(page, 'sales', first).getByTestId('share-revoke').click()
    await box.locator('.el-button--primary').click()
    await message(page, '已撤销').waitFor()
    await expectMark(page, first, '—')
    assert.ok(made.revoked_at)

    // The print dialog with the QR setting off: the button makes the link and the receipt's code.
    await page.evaluate(() =>
      localStorage.setItem('psi_receipt_settings_default', JSON.stringify({ showQR: false, printMode: '80' })),
    )
    const before = running.cloud.shares.length
    await row(page, 'sales', second).getByTestId('order-print').click()
    const print = page.getByTestId('print-share-dialog')
    await print.waitFor({ state: 'visible' })
    const shareButton = print.getByTestId('print-share-link')
    assert.equal(await shareButton.innerText(), '生成云分享链接（带二维码）')
    assert.equal(await print.getByTestId('receipt-qr').count(), 0)
    await shareButton.click()
    await message(page, '分享链接已生成并复制').waitFor()
    await print.getByTestId('receipt-qr').getByText('扫码查看电子单据').waitFor()
    await shareButton.getByText('复制云分享链接').waitFor()
    assert.equal(running.cloud.shares.length, before + 1)
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /\/s\/S\w+$/)
    await page.keyboard.press('Escape')
    await print.waitFor({ state: 'hidden' })

    // With "显示分享二维码（销售单）" on, opening the dialog shares the order by itself, once.
    await page.evaluate(() =>
      localStorage.setItem('psi_receipt_settings_default', JSON.stringify({ showQR: true, printMode: '80' })),
    )
    await row(page, 'sales', second).getByTestId('order-print').click()
    await print.waitFor({ state: 'visible' })
    await print.getByTestId('receipt-qr').getByText('扫码查看电子单据').waitFor()
    assert.equal(await shareButton.innerText(), '复制云分享链接')
    assert.equal(running.cloud.shares.length, before + 2)
    assert.equal(running.cloud.shares.at(-1).title, '销售单 ' + second)
    assert.equal(running.cloud.shares.at(-1).passcode, '')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('print-share-qr') })
    await page.keyboard.press('Escape')
    await print.waitFor({ state: 'hidden' })
    await reloadList(page, 'sales')
    await expectMark(page, second, '已分享')

    assert.deepEqual(opened, [])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a statement is shared from the party detail with the issuer preview link',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '河畔商店' })
    await signIn(page, SELLER)
    await ok(page, 'PsiSaveProduct', { name: '台灯', unit: '个', sale_price: 80, status: 1, track_stock: 0 })
    const lamp = (await ok(page, 'PsiListProducts', '台灯'))[0].id
    await ok(page, 'PsiSaveSalesOrder', {
      customer_name: '南湖书店',
      items: [{ product_id: lamp, product_name: '台灯', unit: '个', quantity: 2, price: 80, amount: 160 }],
    })
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'account' })))
    const table = page.getByTestId('account-table')
    await table.locator('.el-table__body tr', { hasText: '南湖书店' }).getByTestId('account-party').dblclick()
    await page.getByTestId('party-share-statement').click()
    const dialog = dialogOf(page, 'share-statement-dialog')
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('share-subject').innerText(), '南湖书店')
    await dialog.getByTestId('share-generate').click()
    await dialog.getByText('对账单链接已生成').waitFor()
    const made = running.cloud.shares.at(-1)
    assert.equal(made.doc_type, 'statement')
    assert.equal(made.title, '对账单 南湖书店')
    assert.equal(made.payload.records.length, 1)
    assert.match(await dialog.getByTestId('share-url').inputValue(), /\/s\/S\w+$/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('share-statement-done') })

    // The issuer's preview opens in a new tab of the browser, with no way back to this page.
    const [preview] = await Promise.all([
      page.context().waitForEvent('page'),
      dialog.getByTestId('share-owner-view').click(),
    ])
    await preview.waitForLoadState('domcontentloaded')
    assert.equal(preview.url(), `${running.cloud.url}/s/${made.code}?owner=1`)
    assert.equal(await preview.evaluate(() => window.opener), null)
    await preview.close()
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the import dialog refuses empty input and a statement, previews a shared sales order and imports it',
  withPage(async ({ page, pageErrors }) => {
    const opened = watchDialogs(page)
    const { pending } = await enterNewBook(page, running.serve.url, { name: '云帆贸易' })
    await signIn(page, BUYER)
    await openPage(page, 'purchase')

    await page.getByTestId('orders-table').click({ button: 'right' })
    await page.getByTestId('orders-menu').getByText('从分享导入...').click()
    const dialog = dialogOf(page, 'share-import-dialog')
    await dialog.waitFor({ state: 'visible' })
    assert.match(await dialog.innerText(), /分享链接 或 分享码[\s\S]*访问口令（如有）/)
    assert.match(await dialog.getByTestId('share-import-code').getAttribute('placeholder'), /\/s\//)

    await dialog.getByTestId('share-import-code').fill('   ')
    await dialog.getByTestId('share-import-fetch').click()
    await dialog.getByTestId('share-import-error').getByText('请粘贴分享链接或分享码').waitFor()

    await dialog.getByTestId('share-import-code').fill(`${running.cloud.url}/s/STMT7`)
    await dialog.getByTestId('share-import-fetch').click()
    await dialog.getByTestId('share-import-error').getByText('仅支持把对方的销售单导入为采购单').waitFor()
    await page.screenshot({ path: artifactPath('share-import-refused') })

    await dialog.getByTestId('share-import-code').fill(`  ${running.cloud.url}/s/SALE42?from=chat  `)
    await dialog.getByTestId('share-import-fetch').click()
    await dialog.getByTestId('share-import-title').getByText('销售单 SO20261201001').waitFor()
    const meta = await dialog.getByTestId('share-import-meta').innerText()
    assert.match(meta, new RegExp(`卖方：${HOSTILE.replace(/[()]/g, '\\$&')}`))
    assert.match(meta, /买方：云帆贸易/)
    assert.match(meta, /日期：2026-12-01/)
    assert.match(meta, /合计：¥90\.00/)
    assert.match(await dialog.getByTestId('share-import-lines').innerText(), /青花瓷杯（个）\s+3\s+¥30\.00\s+¥90\.00/)
    assert.match(
      await dialog.innerText(),
      /点击「确认导入」后将自动生成采购单（未审核），审核后按数量增加默认仓库的库存。/,
    )
    assert.equal(await dialog.locator('img').count(), 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('share-import-preview') })

    // Back to the input and again.
    await dialog.getByTestId('share-import-again').click()
    await dialog.getByTestId('share-import-fetch').waitFor()
    assert.equal(
      await dialog.getByTestId('share-import-code').inputValue(),
      `  ${running.cloud.url}/s/SALE42?from=chat  `,
    )
    await dialog.getByTestId('share-import-fetch').click()
    await dialog.getByTestId('share-import-confirm').click()
    await dialog.waitFor({ state: 'hidden' })
    const success = message(page, '采购单已生成：PO')
    await success.waitFor()
    const orderNo = (await success.innerText()).replace('采购单已生成：', '').trim()
    assert.match(orderNo, /^PO\S+$/)
    await row(page, 'purchase', orderNo).waitFor()
    await page.screenshot({ path: artifactPath('share-import-done') })

    const purchases = await ok(page, 'PsiListPurchaseOrders', '')
    assert.equal(purchases.length, 1)
    assert.equal(purchases[0].order_no, orderNo)
    assert.equal(purchases[0].supplier_name, HOSTILE)
    assert.equal(purchases[0].remark, '由分享导入（对方单号 SO20261201001） · 尽快发货')
    assert.equal(purchases[0].total_amount, 90)
    assert.notEqual(purchases[0].audit_status, 1)
    assert.match(await row(page, 'purchase', orderNo).innerText(), new RegExp(HOSTILE.replace(/[()]/g, '\\$&')))
    assert.equal(await page.getByTestId('orders-purchase').locator('img').count(), 0)

    // A purchase order's print dialog offers no cloud link.
    await row(page, 'purchase', orderNo).getByTestId('order-print').click()
    const print = page.getByTestId('print-share-dialog')
    await print.waitFor({ state: 'visible' })
    await print.getByTestId('print-share-link').click()
    await message(page, '当前单据不支持云分享').waitFor()
    await page.keyboard.press('Escape')
    await print.waitFor({ state: 'hidden' })

    // The acknowledgement reaches the service in the background.
    const shared = running.cloud.shares.find((s) => s.code === 'SALE42')
    while (shared.received_order_no !== orderNo) await running.cloud.sharesChanged()
    assert.equal(shared.received_by_name, BUYER.nick_name)

    assert.deepEqual(opened, [])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
