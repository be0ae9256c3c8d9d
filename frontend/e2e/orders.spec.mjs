import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { psi, toast } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

async function openPage(page, key) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(`orders-${key}`).waitFor({ state: 'visible' })
}

/** Types a new or existing name into a name-or-new picker and takes it. */
async function pickName(picker, name) {
  await picker.click()
  const input = picker.locator('input')
  await input.fill(name)
  await picker.page().locator('.el-select-dropdown__item:visible', { hasText: name }).first().click()
  await picker.locator('.el-select__selected-item:not(.is-transparent)', { hasText: name }).waitFor()
}

async function setNumber(locator, value) {
  const input = locator.locator('input')
  await input.fill(String(value))
  await input.press('Tab')
}

const row = (page, kind, orderNo) =>
  page.getByTestId(`orders-${kind}`).locator('.el-table__body tr', { hasText: orderNo })

async function confirmBox(page) {
  await page.locator('.el-message-box .el-button--primary').click()
  await page.locator('.el-message-box').waitFor({ state: 'hidden' })
}

test(
  'a purchase order typed from scratch saves, approves into stock, unapproves and deletes',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })
    await openPage(page, 'purchase')
    assert.match(await page.getByTestId('orders-purchase').innerText(), /暂无采购记录/)

    await page.getByTestId('orders-new').click()
    const editor = page.getByTestId('order-editor-purchase')
    await editor.waitFor({ state: 'visible' })
    await pickName(editor.getByTestId('editor-party'), '华东供应链')
    await editor.getByTestId('editor-add-line').click()
    const line = editor.getByTestId('editor-line').first()
    await pickName(line.getByTestId('line-product'), '青花瓷杯')
    await line.getByTestId('line-unit').fill('个')
    // quantity then amount: the price follows
    await setNumber(line.getByTestId('line-quantity'), 8)
    await setNumber(line.getByTestId('line-amount'), 100)
    assert.equal(await line.getByTestId('line-price').locator('input').inputValue(), '12.5')
    assert.match(await editor.getByTestId('editor-total').innerText(), /合计：100\.00/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('purchase-editor') })
    await page.locator('[data-testid="editor-save"]:visible').click()
    await editor.waitFor({ state: 'hidden' })

    const listed = await psi(page, 'PsiListPurchaseOrders', '')
    assert.equal(listed.data.length, 1)
    const order = listed.data[0]
    assert.equal(order.supplier_name, '华东供应链')
    assert.ok(order.supplier_id > 0)
    const orderRow = row(page, 'purchase', order.order_no)
    await orderRow.getByTestId('order-status').click()
    await orderRow.getByText('已审核').waitFor({ state: 'visible' })
    await toast(page, '审核成功，已入库')
    await page.screenshot({ path: artifactPath('purchase-list-approved') })
    const stock = await psi(page, 'PsiListStock', '青花瓷杯')
    assert.equal(stock.data.length, 1)
    assert.equal(stock.data[0].quantity, 8)
    assert.equal(await orderRow.getByTestId('order-delete').count(), 0)

    // Unapprove from the list, then delete.
    await orderRow.getByTestId('order-status').click()
    await confirmBox(page)
    await orderRow.getByText('未审核').waitFor({ state: 'visible' })
    await toast(page, '已反审核，库存已回滚')
    assert.equal((await psi(page, 'PsiListStock', '青花瓷杯')).data.length, 0)
    await orderRow.getByTestId('order-delete').click()
    await confirmBox(page)
    await page.getByTestId('orders-purchase').getByText('暂无采购记录').waitFor({ state: 'visible' })
    assert.equal((await psi(page, 'PsiListPurchaseOrders', '')).data.length, 0)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a sales order with two salesmen and a part payment; receipt, delivery note and the receipt image',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '云帆贸易' })
    const profile = await psi(page, 'PsiSaveCompanyInfo', {
      company_name: '云帆贸易有限公司',
      phone: '0571-88886666',
      address: '杭州市西湖路 8 号',
    })
    assert.ok(profile.success, profile.message)
    const staff = await psi(
      page,
      'PsiIndustryCall',
      'SaveCommissionStaff',
      JSON.stringify({
        staff: [
          { member_id: 11, member_name: '王小明', status: 1, remark: '' },
          { member_id: 12, member_name: '李小红', status: 1, remark: '' },
        ],
      }),
    )
    assert.ok(staff.success, staff.message)
    const product = await psi(page, 'PsiSaveProduct', {
      name: '白瓷盘',
      code: 'P001',
      unit: '个',
      sale_price: 50,
      purchase_price: 30,
      status: 1,
      track_stock: 1,
    })
    assert.ok(product.success, product.message)

    await openPage(page, 'sales')
    await page.getByTestId('orders-new').click()
    const editor = page.getByTestId('order-editor-sales')
    await editor.waitFor({ state: 'visible' })
    await pickName(editor.getByTestId('editor-party'), '西湖餐厅')
    await editor.getByTestId('editor-add-line').click()
    const line = editor.getByTestId('editor-line').first()
    await pickName(line.getByTestId('line-product'), '白瓷盘')
    assert.equal(await line.getByTestId('line-price').locator('input').inputValue(), '50')
    await setNumber(line.getByTestId('line-quantity'), 2)
    assert.match(await editor.getByTestId('editor-total').innerText(), /合计：100\.00/)
    await editor.getByTestId('editor-add-salesman').click()
    await editor.getByTestId('editor-add-salesman').click()
    assert.equal(await editor.getByTestId('editor-salesman').count(), 2)
    assert.match(await editor.getByTestId('share-sum').innerText(), /分成合计 100%/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('sales-editor') })
    await page.locator('[data-testid="editor-save"]:visible').click()
    await editor.waitFor({ state: 'hidden' })

    const order = (await psi(page, 'PsiListSalesOrders', '')).data[0]
    const saved = (await psi(page, 'PsiGetSalesOrder', order.id)).data
    assert.deepEqual(
      saved.salesmen.map((s) => [s.member_name, s.share_percent]),
      [
        ['王小明', 50],
        ['李小红', 50],
      ],
    )

    // Pay 30 of 100.
    const orderRow = row(page, 'sales', order.order_no)
    await orderRow.getByTestId('order-payment').click()
    const dialog = page.getByTestId('payment-dialog')
    await dialog.waitFor({ state: 'visible' })
    const firstAmount = dialog.getByTestId('pay-amount').first().locator('input')
    await page.waitForFunction(() => document.querySelector('[data-testid="pay-amount"] input')?.value === '100.00')
    await firstAmount.fill('30')
    await firstAmount.press('Tab')
    await dialog.getByTestId('pay-confirm').click()
    await dialog.getByTestId('pay-paid').getByText('已收款 ¥30.00').waitFor({ state: 'visible' })
    assert.match(await dialog.getByTestId('pay-remainder').innerText(), /未收款 ¥70\.00/)
    await orderRow.getByText('部分收').waitFor({ state: 'visible' })
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })

    // Reopened: the remainder is prefilled; settling with a second row of 20 leaves 50.
    await orderRow.getByTestId('order-payment').click()
    await dialog.waitFor({ state: 'visible' })
    await page.waitForFunction(() => document.querySelector('[data-testid="pay-amount"] input')?.value === '70.00')
    await dialog.getByTestId('pay-add-row').click()
    const amounts = dialog.getByTestId('pay-amount')
    await amounts.nth(0).locator('input').fill('20')
    await amounts.nth(0).locator('input').press('Tab')
    await dialog.getByTestId('pay-settle').click()
    assert.equal(await amounts.nth(1).locator('input').inputValue(), '50.00')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('sales-payment') })
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })

    // Detail with the salesmen.
    await orderRow.getByTestId('order-view').click()
    const detail = page.getByTestId('order-detail-sales')
    await detail.waitFor({ state: 'visible' })
    assert.equal(await detail.getByTestId('detail-salesmen').innerText(), '销售员：王小明(50%)、李小红(50%)')
    await page.getByTestId('detail-close').click()
    await detail.waitFor({ state: 'hidden' })

    // The 58 mm receipt with the company profile, and its image.
    await orderRow.getByTestId('order-print').click()
    const print = page.getByTestId('print-share-dialog')
    await print.waitFor({ state: 'visible' })
    await print.getByTestId('print-mode-58').click()
    const receipt = print.getByTestId('receipt-view')
    await receipt.getByText('云帆贸易有限公司').waitFor({ state: 'visible' })
    const receiptText = await receipt.innerText()
    assert.match(receiptText, /销售出库单/)
    assert.match(receiptText, new RegExp('单号：' + order.order_no))
    assert.match(receiptText, /客户：西湖餐厅/)
    assert.match(receiptText, /×2[\s\S]*单价 50\.00[\s\S]*小计 100\.00/)
    assert.match(receiptText, /地址：杭州市西湖路 8 号/)
    assert.match(receiptText, /电话：0571-88886666/)
    assert.match(receiptText, /支付方式\s*部分收款/)
    await animationsDone(page)
    await receipt.screenshot({ path: artifactPath('receipt-58') })
    const download = page.waitForEvent('download')
    await print.getByTestId('print-save-image').click()
    assert.equal((await download).suggestedFilename(), `小票_${order.order_no}.png`)

    await print.getByTestId('print-mode-a4').click()
    const note = print.getByTestId('delivery-note-view')
    await note.waitFor({ state: 'visible' })
    const noteText = await note.innerText()
    assert.match(noteText, /云帆贸易有限公司/)
    assert.match(noteText, /客户单位：西湖餐厅/)
    assert.match(noteText, /合计\s*2\s*100\.00/)
    assert.equal(await note.locator('tbody tr').count(), 11)
    await animationsDone(page)
    await note.screenshot({ path: artifactPath('delivery-note-a4') })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'importing a CSV of unmatched products imports nothing and names five of them',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '远山商行' })
    await openPage(page, 'purchase')
    await page.getByTestId('orders-table').click({ button: 'right' })
    await page.getByTestId('orders-menu').waitFor({ state: 'visible' })
    await page.screenshot({ path: artifactPath('orders-context-menu') })
    await page.keyboard.press('Escape')
    await page.getByTestId('orders-menu').waitFor({ state: 'hidden' })
    const csv = '\uFEFF商品,数量\n甲,1\n乙,2\n丙,3\n丁,4\n戊,5\n己,6\n'
    await page.getByTestId('import-csv-input').setInputFiles({
      name: 'lines.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from(csv, 'utf8'),
    })
    const error = page.getByTestId('orders-error')
    await error.waitFor({ state: 'visible' })
    assert.equal(await error.innerText(), '没有可导入的明细，未匹配到商品：甲、乙、丙、丁、戊 等')
    assert.equal(await page.getByTestId('order-editor-purchase').count(), 0)
    assert.equal((await psi(page, 'PsiListPurchaseOrders', '')).data.length, 0)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
