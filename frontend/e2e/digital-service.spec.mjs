import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import {
  confirmBox,
  digitalBook as newDigitalBook,
  industry,
  localDate,
  openPage,
  pick,
  psi,
  stockOf,
  stockShown,
} from './digital-book.mjs'
import { chooseOption, menuItem } from './module-pages.mjs'

const running = serveForTests()

const digitalBook = (page, name) => newDigitalBook(page, running.serve, name)

/** The sample products that have a selling price. */
async function pricedProducts(page) {
  const products = ((await psi(page, 'PsiListProducts', '')).data ?? []).filter((p) => p.sale_price > 0)
  assert.ok(products.length >= 2, 'two products with prices')
  return products
}

async function fillNumber(field, value) {
  const input = field.locator('input')
  await input.fill(String(value))
  await input.blur()
}

test(
  'a borrowing lent out completes, goes back and restores stock; statements are generated and disputed',
  withPage(async ({ page, pageErrors }) => {
    await digitalBook(page, '数码同行店')
    const [a] = await pricedProducts(page)
    // An outright purchase from a second peer, completed through the actions,
    // puts stock into the default warehouse (the sample stock lies in others).
    const bought = await industry(page, 'SavePeerTransfer', {
      direction: 'in',
      peer_name: '赛格小李',
      transfer_type: 'sale',
      items: [{ product_id: a.id, quantity: 5, price: 80 }],
    })
    assert.equal(bought.success, true, bought.message)
    assert.equal((await industry(page, 'CompletePeerTransfer', { id: bought.data.id })).success, true)
    const before = await stockOf(page)
    assert.ok(before.get(a.id) >= 5)

    await openPage(page, 'peer_transfer', 'peer-transfer-page')
    await page.getByTestId('transfer-row').first().waitFor()
    await page.getByTestId('transfer-new').click()
    // A new transfer goes out, as a sale, today, with one empty line.
    assert.match(await page.getByTestId('transfer-direction').innerText(), /调出（借给别人）/)
    assert.match(await page.getByTestId('transfer-type').innerText(), /买断/)
    assert.equal(await page.getByTestId('transfer-date').locator('input').inputValue(), localDate())
    assert.equal(await page.getByTestId('transfer-line').count(), 1)

    // Without a peer name nothing is sent.
    await page.getByTestId('transfer-save').click()
    await page.getByTestId('transfer-error').getByText('请填写对方名称').waitFor()
    assert.equal((await industry(page, 'ListPeerTransfers')).data.length, 1)

    await page.getByTestId('transfer-peer').fill('华强北老王')
    await chooseOption(page, page.getByTestId('transfer-type'), '借货（需归还）')
    await pick(page, page.getByTestId('transfer-line-product').first(), a.name)
    await fillNumber(page.getByTestId('transfer-line-qty').first(), 2)
    await fillNumber(page.getByTestId('transfer-line-price').first(), 100)
    await page.getByTestId('transfer-line-amount').first().getByText('¥200.00').waitFor()
    await page.getByTestId('transfer-total').getByText('合计: ¥200.00').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-transfer-editor') })
    await page.getByTestId('transfer-save').click()

    const row = page.locator('[data-testid="transfer-row"]', { hasText: '华强北老王' })
    await row.waitFor()
    assert.match(await row.innerText(), /DH\d{11}\s+调出\s+华强北老王\s+借货\s+1 项\s+¥200\.00\s+进行中/)
    assert.equal(await row.getByTestId('transfer-return').count(), 0, 'an open borrowing cannot go back yet')

    // Completing lends the goods: they leave the stock.
    await row.getByTestId('transfer-complete').click()
    await confirmBox(page, '确认完成此调货单？将执行库存变动。')
    await row.getByTestId('transfer-status').getByText('已完成').waitFor()
    await row.getByTestId('transfer-return').waitFor()
    assert.equal(await row.getByTestId('transfer-complete').count(), 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-transfer-list') })

    // A completed transfer opens read-only.
    await row.getByTestId('transfer-open').click()
    await page.getByText(/编辑调货 DH\d{11}/).waitFor()
    assert.equal(await page.getByTestId('transfer-save').count(), 0)
    assert.equal(await page.getByTestId('transfer-add-line').count(), 0)
    assert.ok(await page.getByTestId('transfer-peer').isDisabled())
    await page.getByRole('button', { name: '取消' }).click()
    await stockShown(page, a.name, before.get(a.id) - 2)

    // The return brings them back.
    await openPage(page, 'peer_transfer', 'peer-transfer-page')
    await row.getByTestId('transfer-return').click()
    await confirmBox(page, '确认借调归还？将逆向执行库存变动。')
    await row.getByTestId('transfer-status').getByText('已归还').waitFor()
    assert.equal(await row.getByTestId('transfer-return').count(), 0)
    await stockShown(page, a.name, before.get(a.id))

    await openPage(page, 'peer_statement', 'peer-statement-page')
    await page.getByText('暂无对账单').waitFor()
    await page.getByTestId('statement-generate').click()
    await page.getByTestId('statement-notice').getByText('对账单已生成').waitFor()
    await page.getByTestId('statement-row').nth(1).waitFor()
    const statements = (await industry(page, 'ListPeerStatements')).data
    const lent = statements.find((s) => s.peer_name === '华强北老王')
    const lentRow = page.locator(`[data-testid="statement-row"][data-statement-no="${lent.statement_no}"]`)
    assert.match(await lentRow.innerText(), /华强北老王[\s\S]*¥200\.00\s+¥0\.00\s+¥200\.00\s+1\s+待对账/)
    const boughtRow = page.locator('[data-testid="statement-row"]', { hasText: '赛格小李' })
    assert.match(await boughtRow.innerText(), /¥0\.00\s+¥400\.00\s+¥-400\.00\s+1\s+待对账/)

    // Generating again finds nothing new.
    await page.getByTestId('statement-generate').click()
    await page.getByTestId('statement-notice').getByText('无可对账的调货单（该期间内需先完成调货单且未对账）').waitFor()

    // An empty dispute reason sends nothing.
    await lentRow.getByTestId('statement-dispute').click()
    const box = page.locator('.el-message-box')
    await box.waitFor()
    assert.match(await box.innerText(), /请输入争议原因：/)
    await box.locator('.el-button--primary').click()
    await box.waitFor({ state: 'hidden' })
    assert.equal((await industry(page, 'ListPeerStatements')).data.find((s) => s.id === lent.id).status, 'pending')
    assert.match(await lentRow.getByTestId('statement-status').innerText(), /待对账/)

    // A cancelled prompt sends nothing either; a reason marks the dispute.
    await lentRow.getByTestId('statement-dispute').click()
    await box.waitFor()
    await box.locator('.el-button:not(.el-button--primary)').click()
    await box.waitFor({ state: 'hidden' })
    await lentRow.getByTestId('statement-dispute').click()
    await box.waitFor()
    await box.locator('input').fill('归还时少了一台')
    await box.locator('.el-button--primary').click()
    await lentRow.getByTestId('statement-status').getByText('有争议').waitFor()
    assert.equal(await lentRow.getByTestId('statement-dispute').count(), 0)
    const disputed = (await industry(page, 'ListPeerStatements')).data.find((s) => s.id === lent.id)
    assert.deepEqual([disputed.status, disputed.remark], ['disputed', '归还时少了一台'])

    await boughtRow.getByTestId('statement-confirm').click()
    await boughtRow.getByTestId('statement-status').getByText('已确认').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-statements') })
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'a repair moves from repairing to done to picked up, and its serial number is then sold',
  withPage(async ({ page, pageErrors }) => {
    await digitalBook(page, '数码维修店')
    const [device, part] = await pricedProducts(page)
    const made = await industry(page, 'BatchCreateSN', {
      product_id: device.id,
      sn_list: ['RP-SN-0001'],
      warehouse_id: 1,
    })
    assert.equal(made.success, true, made.message)

    await openPage(page, 'repair', 'repair-page')
    await page.getByText('暂无维修工单').waitFor()
    await page.getByTestId('repair-new').click()
    await page.getByTestId('repair-customer').fill('张三')
    await page.getByTestId('repair-phone').fill('13800001111')
    await page.getByTestId('repair-product').fill(device.name)
    await page.getByTestId('repair-sn').fill('RP-SN-0001')
    await page.getByTestId('repair-fault').fill('屏幕不亮')
    await page.getByTestId('repair-add-part').click()
    await pick(page, page.getByTestId('repair-part-product').first(), part.name)
    await fillNumber(page.getByTestId('repair-part-qty').first(), 2)
    await fillNumber(page.getByTestId('repair-part-price').first(), 60)
    await page.getByTestId('repair-parts-total').getByText('配件费合计: ¥120.00').waitFor()
    assert.equal(await page.getByTestId('repair-parts-fee').inputValue(), '120.00')
    assert.ok(await page.getByTestId('repair-parts-fee').evaluate((el) => el.readOnly))
    await fillNumber(page.getByTestId('repair-labor'), 30)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-repair-editor') })
    await page.getByTestId('repair-save').click()

    const row = page.getByTestId('repair-row').first()
    await row.waitFor()
    assert.match(
      await row.innerText(),
      new RegExp(`WX\\d{11}\\s+张三\\s+${device.name}\\s+RP-SN-0001\\s+屏幕不亮\\s+¥150\\.00\\s+否\\s+已接单`),
    )
    assert.equal(await row.getByTestId('repair-step').count(), 0, 'a received repair offers no step')
    const stored = (await industry(page, 'ListRepairOrders')).data[0]
    assert.deepEqual(
      [stored.parts_fee, stored.total_fee, stored.parts.map((p) => [p.product_id, p.quantity, p.price])],
      [120, 150, [[part.id, 2, 60]]],
    )

    // Set to repairing in the editor: "修好" shows.
    await row.getByTestId('repair-open').click()
    await chooseOption(page, page.getByTestId('repair-status-select'), '维修中')
    await page.getByTestId('repair-save').click()
    await row.getByTestId('repair-status').getByText('维修中').waitFor()
    await row.getByTestId('repair-step').getByText('修好').waitFor()
    assert.equal(await row.getByTestId('repair-step').count(), 1)

    await row.getByTestId('repair-step').click()
    await row.getByTestId('repair-status').getByText('已修好').waitFor()
    await row.getByTestId('repair-step').getByText('取件').waitFor()
    assert.equal(await row.getByTestId('repair-step').count(), 1)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-repair-list') })

    await row.getByTestId('repair-step').click()
    await row.getByTestId('repair-status').getByText('已取件').waitFor()
    assert.equal(await row.getByTestId('repair-step').count(), 0)

    await openPage(page, 'sn_tracking', 'sn-tracking-page')
    await page.getByTestId('sn-search').fill('RP-SN-0001')
    await page.getByTestId('sn-search').press('Enter')
    const sn = page.getByTestId('sn-row').first()
    await sn.waitFor()
    assert.deepEqual((await sn.innerText()).split('\t').slice(0, 4), ['RP-SN-0001', '-', device.name, '已售'])
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'exchanges and trade-ins show and store their differences and move stock; the report counts them and exports CSV',
  withPage(async ({ page, pageErrors }) => {
    await digitalBook(page, '数码售后店')
    const [a, b] = await pricedProducts(page)
    const customer = (await psi(page, 'PsiListCustomers', '')).data[0]
    assert.ok(customer, 'a sample customer')
    const before = await stockOf(page)

    // An exchange: 1 of A back at 100, 1 of B out at 150.
    await openPage(page, 'exchange', 'exchange-page')
    await page.getByText('暂无换货单').waitFor()
    await page.getByTestId('exchange-new').click()
    await pick(page, page.getByTestId('exchange-customer'), customer.name)
    await pick(page, page.getByTestId('exchange-return-product'), a.name)
    await fillNumber(page.getByTestId('exchange-return-price'), 100)
    await pick(page, page.getByTestId('exchange-new-product'), b.name)
    await fillNumber(page.getByTestId('exchange-new-price'), 150)
    await chooseOption(page, page.getByTestId('exchange-kind'), '升级')
    await page.waitForFunction(
      () => document.querySelector('input[data-testid="exchange-editor-diff"]')?.value === '+¥50.00',
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-exchange-editor') })
    await page.getByTestId('exchange-save').click()

    const xrow = page.getByTestId('exchange-row').first()
    await xrow.waitFor()
    assert.match(
      await xrow.innerText(),
      new RegExp(`HH\\d{11}\\s+${customer.name}\\s+${a.name}\\s+${b.name}\\s+升级换货\\s+\\+¥50\\.00\\s+待处理`),
    )
    const exchange = (await industry(page, 'ListExchangeOrders')).data[0]
    assert.deepEqual(
      [exchange.price_diff, exchange.customer_id, exchange.return_product_id, exchange.new_product_id],
      [50, customer.id, a.id, b.id],
    )

    // The page's search filters the list.
    await page.getByTestId('exchange-search').fill('不存在的单')
    await page.getByText('暂无换货单').waitFor()
    await page.getByTestId('exchange-search').fill(exchange.order_no.slice(-5))
    await xrow.waitFor()

    // A saved order opens read-only.
    await xrow.getByTestId('exchange-open').click()
    await page.getByText(`编辑换货 ${exchange.order_no}`).waitFor()
    assert.equal(await page.getByTestId('exchange-save').count(), 0)
    await page.getByRole('button', { name: '取消' }).click()

    await xrow.getByTestId('exchange-complete').click()
    await confirmBox(page, '确认完成换货？将执行库存变动和SN状态更新。')
    await xrow.getByTestId('exchange-status').getByText('已换货').waitFor()
    await stockShown(page, a.name, before.get(a.id) + 1)
    await stockShown(page, b.name, before.get(b.id) - 1)

    // A trade-in: the old A at 300 against a new B at 900.
    await openPage(page, 'trade_in', 'trade-in-page')
    await page.getByText('暂无以旧换新单').waitFor()
    await page.getByTestId('trade-in-new').click()
    assert.equal(await page.getByTestId('trade-in-status-field').inputValue(), '待评估')
    await pick(page, page.getByTestId('trade-in-customer'), customer.name)
    await pick(page, page.getByTestId('trade-in-old-product'), a.name)
    await page.getByTestId('trade-in-old-sn').fill('OLD-IMEI-01')
    await fillNumber(page.getByTestId('trade-in-appraisal'), 300)
    await pick(page, page.getByTestId('trade-in-new-product'), b.name)
    await fillNumber(page.getByTestId('trade-in-new-price'), 900)
    await page.getByTestId('trade-in-editor-diff').getByText('¥600.00').waitFor()
    assert.match(await page.getByTestId('trade-in-editor-diff').innerText(), /客户需补差价\s*¥600\.00/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-trade-in-editor') })
    await page.getByTestId('trade-in-save').click()

    const trow = page.getByTestId('trade-in-row').first()
    await trow.waitFor()
    assert.match(
      await trow.innerText(),
      new RegExp(
        `JH\\d{11}\\s+${customer.name}\\s+${a.name}\\s+OLD-IMEI-01\\s+正常使用痕迹\\s+¥300\\.00\\s+${b.name}\\s+¥900\\.00\\s+¥600\\.00\\s+待评估`,
      ),
    )
    const tradeIn = (await industry(page, 'ListTradeInOrders')).data[0]
    assert.deepEqual(
      [
        tradeIn.price_diff,
        tradeIn.customer_id,
        tradeIn.old_product_id,
        tradeIn.new_product_id,
        tradeIn.old_product_name,
      ],
      [600, customer.id, a.id, b.id, a.name],
    )
    assert.notEqual(tradeIn.pay_method, '', 'an empty pay method is sent as the first choice')

    await trow.getByTestId('trade-in-complete').click()
    await confirmBox(page, '确认完成以旧换新？将旧机入库、新机出库。')
    await trow.getByTestId('trade-in-status').getByText('已完成').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-trade-in-list') })
    await trow.getByTestId('trade-in-open').click()
    assert.equal(await page.getByTestId('trade-in-status-field').inputValue(), '已完成')
    await page.getByRole('button', { name: '取消' }).click()
    await stockShown(page, a.name, before.get(a.id) + 2)
    await stockShown(page, b.name, before.get(b.id) - 2)

    // More business of the period: an assembly, a repair and a peer whose name needs quoting.
    const assembly = await industry(page, 'SaveAssemblyOrder', {
      sale_price: 500,
      total_cost: 320,
      items: [{ product_id: a.id, quantity: 1, cost_price: 320 }],
    })
    assert.equal(assembly.success, true, assembly.message)
    assert.equal((await industry(page, 'CompleteAssembly', { id: assembly.data.id })).success, true)
    const repair = await industry(page, 'SaveRepairOrder', { customer_name: '王五', labor_fee: 88, parts: [] })
    assert.equal(repair.success, true, repair.message)
    const peer = '老王,"数码"通讯'
    const transfer = await industry(page, 'SavePeerTransfer', {
      direction: 'out',
      peer_name: peer,
      transfer_type: 'sale',
      items: [{ product_id: b.id, quantity: 1, price: 120.5 }],
    })
    assert.equal(transfer.success, true, transfer.message)
    assert.equal((await industry(page, 'CompletePeerTransfer', { id: transfer.data.id })).success, true)

    await openPage(page, 'digital_report', 'digital-report-page')
    const first = `${localDate().slice(0, 8)}01`
    assert.equal(await page.getByTestId('digital-report-start').locator('input').inputValue(), first)
    assert.equal(await page.getByTestId('digital-report-end').locator('input').inputValue(), localDate())
    await page.getByTestId('card-assembly-count').getByText('1', { exact: true }).waitFor()
    assert.match(await page.getByTestId('card-assembly-profit').innerText(), /¥180\.00\s+成本 ¥320 \/ 售价 ¥500/)
    assert.match(await page.getByTestId('card-repair').innerText(), /维修工单\s+1\s+已交付 0 \/ 收费 ¥88/)
    assert.match(await page.getByTestId('card-aftersales').innerText(), /售后单\s+2\s+换货 1 \/ 以旧换新 1/)
    // One tile per serial state, labelled; the traded-in device is among those in stock.
    const states = (await industry(page, 'GetDigitalReport')).data.sn_status
    assert.ok(states.in_stock >= 1, 'the traded-in serial number is in stock')
    const labels = {
      in_stock: '在库',
      sold: '已售',
      in_repair: '维修中',
      returned: '已退',
      exchanged: '换货换出',
      scrapped: '报废',
    }
    const tiles = await page
      .getByTestId('sn-tile')
      .evaluateAll((els) => els.map((e) => [e.dataset.state, e.innerText.replace(/\s+/g, ' ').trim()]))
    assert.deepEqual(
      tiles,
      Object.entries(states).map(([state, count]) => [state, `${count} ${labels[state] ?? state}`]),
    )
    assert.match(
      await page.getByTestId('peer-row').first().innerText(),
      /老王,"数码"通讯\s+¥120\.50\s+¥0\.00\s+¥120\.50\s+1/,
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-report') })

    await page.getByTestId('digital-report-page').click({ button: 'right', position: { x: 300, y: 300 } })
    await page.getByTestId('context-menu').waitFor()
    assert.deepEqual(
      (await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts()).map((t) => t.trim()),
      ['刷新', '导出CSV'],
    )
    const [download] = await Promise.all([page.waitForEvent('download'), menuItem(page, '导出CSV').click()])
    assert.equal(download.suggestedFilename(), `数码经营报表_${first}_${localDate()}.csv`)
    const text = readFileSync(await download.path(), 'utf8')
    const lines = text.replace(/^\uFEFF/, '').split('\r\n')
    assert.equal(lines[0], `数码经营报表,${first} ~ ${localDate()}`)
    assert.ok(lines.includes('组装单数,1'), text)
    assert.ok(lines.includes('换货单,1') && lines.includes('以旧换新单,1'), text)
    assert.ok(lines.includes('"老王,""数码""通讯",120.50,0.00,120.50,1'), text)
    assert.deepEqual(pageErrors, [])
  }),
)
