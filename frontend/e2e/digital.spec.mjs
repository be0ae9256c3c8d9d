import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { basename, join } from 'node:path'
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

const running = serveForTests()

const digitalBook = (page, name) => newDigitalBook(page, running.serve, name)

test(
  'a template of two products feeds an assembly that completes and lowers stock; a disassembly raises it',
  withPage(async ({ page, pageErrors }) => {
    await digitalBook(page, '数码装机店')
    const products = (await psi(page, 'PsiListProducts', '')).data
    const before = await stockOf(page)
    // The sample stock lies in other warehouses: the documents here work in the default one.
    const [a, b, machine] = products.filter((p) => p.sale_price > 0)
    assert.ok(a && b && machine, 'three products with prices')

    // The template: two lines picked from the products, the second twice.
    await openPage(page, 'assembly', 'assembly-page')
    await page.getByTestId('assembly-templates').click()
    const templates = page.getByTestId('bom-template-page')
    await templates.waitFor()
    await templates.getByText('暂无 BOM 模板').waitFor()
    await page.getByTestId('bom-new').click()
    await page.getByTestId('bom-name').fill('办公电脑标配')
    await page.getByTestId('bom-suggest').locator('input').fill('3999')
    await page.getByTestId('bom-add-line').click()
    await page.getByTestId('bom-add-line').click()
    const productFields = page.getByTestId('bom-line-product')
    await pick(page, productFields.nth(0), a.name)
    await pick(page, productFields.nth(1), b.name)
    const qty = page.getByTestId('bom-line-qty').nth(1).locator('input')
    await qty.fill('2')
    await qty.blur()
    const cost = Math.round((a.sale_price + 2 * b.sale_price) * 100) / 100
    await page
      .getByTestId('bom-total')
      .getByText(`总成本: ¥${cost.toFixed(2)}`)
      .waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-bom-editor') })
    await page.getByTestId('bom-save').click()
    const card = page.getByTestId('bom-card')
    await card.getByText(`成本 ¥${cost.toFixed(2)}`).waitFor()
    assert.match(await card.innerText(), /办公电脑标配[\s\S]*无描述[\s\S]*建议售价 ¥3999\.00/)
    const saved = (await industry(page, 'ListBomTemplates')).data[0]
    assert.equal(saved.total_cost, cost)
    const detail = (await industry(page, 'GetBomTemplateDetail', { id: saved.id })).data
    assert.deepEqual(
      detail.items.map((i) => [i.product_id, i.quantity]),
      [
        [a.id, 1],
        [b.id, 2],
      ],
    )

    // Sharing shows the share operation's answer.
    await page.getByTestId('bom-share').click()
    const notice = page.getByTestId('bom-notice')
    await notice.waitFor()
    const shared = await psi(page, 'PsiShareBomQuote', saved.id, '')
    if (shared.success) assert.match(await notice.innerText(), /报价单链接已生成并复制，可粘贴到微信发送：\s*\S+/)
    else assert.equal(await notice.innerText(), shared.message || '分享失败')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-bom-cards') })
    await page.keyboard.press('Escape')
    await templates.waitFor({ state: 'hidden' })

    // Saving an order without any part is refused.
    await page.getByTestId('assembly-new').click()
    await page.getByTestId('assembly-save').click()
    await page.getByTestId('assembly-error').getByText('请至少添加一个配件').waitFor()

    // The template's lines replace the empty line; its price comes while the order's is 0.
    await page.getByTestId('assembly-lines').click({ button: 'right', position: { x: 30, y: 10 } })
    await page.getByTestId('context-menu').waitFor()
    await page.getByTestId('assembly-menu-import').hover()
    await page.getByTestId('assembly-menu-template').getByText('办公电脑标配').click()
    await page.getByTestId('assembly-line').nth(1).waitFor()
    assert.equal(await page.getByTestId('assembly-line').count(), 2)
    assert.equal(await page.getByTestId('assembly-sale-price').locator('input').inputValue(), '3999.00')
    await page
      .getByTestId('assembly-total')
      .getByText(`¥${cost.toFixed(2)}`)
      .waitFor()
    assert.equal(
      await page.getByTestId('assembly-profit').innerText(),
      `¥${(Math.round((3999 - cost) * 100) / 100).toFixed(2)}`,
    )
    await pick(page, page.getByTestId('assembly-customer'), (await psi(page, 'PsiListCustomers', '')).data[0].name)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-assembly-editor') })
    await page.getByTestId('assembly-save').click()
    const row = page.getByTestId('assembly-row').first()
    await row.waitFor()
    assert.match(await row.innerText(), /ZZ\d{11}[\s\S]*直销[\s\S]*草稿/)

    // The saved order reopens with its stored lines.
    await row.getByTestId('assembly-open').click()
    await page.getByTestId('assembly-line').nth(1).waitFor()
    assert.deepEqual(await page.getByTestId('assembly-line-product').evaluateAll((els) => els.map((e) => e.value)), [
      a.name,
      b.name,
    ])
    await page.getByRole('button', { name: '取消' }).click()

    // Completion takes the parts out of stock, as the stock page shows.
    await row.getByTestId('assembly-complete').click()
    await confirmBox(page, '确认完成组装？将扣减配件库存并更新SN状态。')
    await row.getByTestId('assembly-status').getByText('已完成').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-assembly-list') })
    await row.getByTestId('assembly-open').click()
    await page.getByTestId('assembly-line').nth(1).waitFor()
    assert.equal(await page.getByTestId('assembly-save').count(), 0, 'a completed order opens read-only')
    await page.getByRole('button', { name: '取消' }).click()
    await stockShown(page, a.name, before.get(a.id) - 1)
    await stockShown(page, b.name, before.get(b.id) - 2)

    // A disassembly with two part lines puts the parts back.
    const mid = await stockOf(page)
    await openPage(page, 'disassembly', 'disassembly-page')
    await page.getByTestId('disassembly-new').click()
    await pick(page, page.getByTestId('disassembly-machine'), machine.name)
    await page.getByTestId('disassembly-sn').fill('MACH-001')
    await page.getByTestId('disassembly-reason').click()
    await page.locator('.el-select-dropdown__item:visible', { hasText: '故障回收' }).click()
    await page.getByTestId('disassembly-add-line').click()
    await pick(page, page.getByTestId('disassembly-line-product').nth(0), a.name)
    await pick(page, page.getByTestId('disassembly-line-product').nth(1), b.name)
    await page.getByTestId('disassembly-line-qty').nth(0).locator('input').fill('2')
    await page.getByTestId('disassembly-line-price').nth(0).locator('input').fill('150')
    await page.getByTestId('disassembly-line-price').nth(1).locator('input').fill('80')
    await page.getByTestId('disassembly-line-price').nth(1).locator('input').blur()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-disassembly-editor') })
    await page.getByTestId('disassembly-save').click()
    const drow = page.getByTestId('disassembly-row').first()
    await drow.waitFor()
    assert.match(
      await drow.innerText(),
      new RegExp(`CJ\\d{11}\\s+${machine.name}\\s+MACH-001\\s+故障回收[\\s\\S]*草稿`),
    )
    await drow.getByTestId('disassembly-complete').click()
    await confirmBox(page, '确认完成拆机？将回收配件入库。')
    await drow.getByTestId('disassembly-status').getByText('已完成').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-disassembly-list') })
    await drow.getByTestId('disassembly-open').click()
    await page.getByText('编辑拆机 ').waitFor()
    assert.equal(await page.getByTestId('disassembly-save').count(), 0, 'a saved order opens read-only')
    await page.getByRole('button', { name: '取消' }).click()
    const after = await stockOf(page)
    assert.equal(after.get(machine.id), mid.get(machine.id) - 1)
    await stockShown(page, a.name, mid.get(a.id) + 2)
    await stockShown(page, b.name, mid.get(b.id) + 1)
    assert.deepEqual(pageErrors, [])
  }),
)

/** The file of the open book inside the serve's data folder. */
function bookFile(dir, name) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) {
      const found = bookFile(path, name)
      if (found) return found
    } else if (entry.name === name) return path
  }
  return null
}

test(
  'serial numbers are scanned in, found, reminded of before their warranty ends, and prices trend',
  withPage(async ({ page, context, pageErrors }) => {
    const book = await digitalBook(page, '数码手机店')
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: running.serve.origin })
    const products = (await psi(page, 'PsiListProducts', '')).data
    const phone = products[0]

    // The search field has the focus when the page opens.
    await openPage(page, 'sn_tracking', 'sn-tracking-page')
    await page.getByText('序列号/IMEI 全生命周期追踪').waitFor()
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="sn-search"]') !== null)

    await page.getByTestId('sn-batch').click()
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="sn-scanner"]') !== null)
    const message = page.getByTestId('sn-batch-message')
    await page.getByTestId('sn-batch-confirm').click()
    await message.getByText('请输入至少一个SN/IMEI').waitFor()
    for (const sn of ['IMEI-860001', 'IMEI-860002', 'IMEI-860003']) {
      await page.keyboard.type(sn)
      await page.keyboard.press('Enter')
    }
    assert.equal(await page.getByTestId('sn-list').inputValue(), 'IMEI-860001\nIMEI-860002\nIMEI-860003')
    assert.ok(await page.evaluate(() => document.activeElement?.closest('[data-testid="sn-scanner"]') !== null))
    await page.getByTestId('sn-batch-confirm').click()
    await message.getByText('请输入商品ID').waitFor()
    await page.getByTestId('sn-product').locator('input').fill(String(phone.id))
    await page.getByTestId('sn-batch-confirm').click()
    await message.getByText('录入 3 个，重复跳过 0 个').waitFor()
    assert.equal(await page.getByTestId('sn-list').inputValue(), '')
    assert.equal(await page.getByTestId('sn-product').locator('input').inputValue(), '0')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-sn-batch') })
    await page.keyboard.press('Escape')

    await page.getByTestId('sn-search').fill(' 8600 ')
    await page.getByTestId('sn-search').press('Enter')
    await page.getByTestId('sn-row').nth(2).waitFor()
    const found = await page.getByTestId('sn-row').allInnerTexts()
    assert.deepEqual(
      found.map((t) => t.split('\t').slice(0, 4)),
      ['IMEI-860003', 'IMEI-860002', 'IMEI-860001'].map((sn) => [sn, '-', phone.name, '在库']),
    )
    await page.screenshot({ path: artifactPath('digital-sn-search') })

    // Exchanges and trade-ins start a warranty only for numbers with warranty
    // months; here the item is marked sold to 张三 with a warranty ending in
    // 30 days directly in the book.
    const customer = await psi(page, 'PsiSavePartner', { name: '张三', phone: '13800001234', status: 1 })
    assert.equal(customer.success, true, customer.message)
    const file = bookFile(running.serve.dataDir, basename(book.db_file))
    assert.ok(file, 'the book file')
    const end = localDate(30)
    execFileSync('sqlite3', [
      file,
      `UPDATE sn_tracking SET status = 'sold', customer_id = ${Number(customer.data.id)}, ` +
        `sale_date = '${localDate()}', warranty_start = '${localDate()}', warranty_end = '${end}' ` +
        `WHERE sn = 'IMEI-860001'`,
    ])
    await openPage(page, 'warranty_reminder', 'warranty-page')
    const wrow = page.getByTestId('warranty-row')
    await wrow.first().waitFor()
    assert.equal(await wrow.count(), 1)
    assert.match(await wrow.innerText(), /IMEI-860001[\s\S]*张三[\s\S]*13800001234[\s\S]*剩 30 天/)
    await wrow.getByTestId('warranty-copy').click()
    await page.locator('.el-message').getByText('提醒文案已复制，可粘贴到微信发送给客户').waitFor()
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      `【保修提醒】张三您好，您购买的 ${phone.name}（SN: IMEI-860001）保修将于 ${end} 到期（剩余30天），如需续保或检修请联系我们。`,
    )
    await page.screenshot({ path: artifactPath('digital-warranty') })

    // The price trend of a product bought and sold in the sample orders.
    let traded = null
    let points = []
    for (const p of products) {
      points = (await industry(page, 'GetPriceHistory', { product_id: p.id, price_type: '', days: 90 })).data ?? []
      const types = new Set(points.map((x) => x.price_type))
      if (types.has('purchase') && types.has('sale')) {
        traded = p
        break
      }
    }
    assert.ok(traded, 'a product with purchase and sale prices')
    const fresh = await psi(page, 'PsiSaveProduct', { name: '新到货耳机', unit: '个', status: 1, track_stock: 1 })
    assert.equal(fresh.success, true, fresh.message)
    await openPage(page, 'price_trend', 'price-trend-page')
    await page.getByText('选择商品查看价格走势').waitFor()
    assert.match(await page.getByTestId('price-type').innerText(), /全部/)
    assert.match(await page.getByTestId('price-range').innerText(), /90天/)
    await pick(page, page.getByTestId('price-product'), traded.name)
    const chart = page.getByTestId('price-chart')
    await chart.locator('svg').waitFor()
    assert.equal(
      await chart.getAttribute('data-lines'),
      points[0].price_type === 'purchase' ? 'purchase,sale' : 'sale,purchase',
    )
    const prices = points.map((x) => x.price)
    const labels = await chart.locator('svg text').allTextContents()
    assert.ok(labels.includes(`¥${Math.max(...prices).toFixed(2)}`), `highest price in ${labels}`)
    assert.ok(labels.includes(`¥${Math.min(...prices).toFixed(2)}`), `lowest price in ${labels}`)
    assert.equal(await page.getByTestId('price-row').count(), points.length)
    assert.match(await page.getByTestId('price-row').first().innerText(), new RegExp(points.at(-1).recorded_at))
    assert.match(await page.getByTestId('price-alerts').innerText(), /价格预警（近90天）\n(• |暂无价格异常)/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('digital-price-trend') })

    await pick(page, page.getByTestId('price-product'), '新到货耳机')
    await page.getByTestId('price-none').getByText('该商品在所选时间范围内暂无价格记录').waitFor()
    assert.deepEqual(pageErrors, [])
  }),
)
