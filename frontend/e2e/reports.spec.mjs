import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { animationsDone, artifactPath, noticeShown, serveForTests, withPage } from './harness.mjs'
import { chooseOption, industry, localDate, psi } from './module-pages.mjs'
import { enterNewBook, reenterBook } from './open-book.mjs'

const running = serveForTests()

async function openPage(page, key, testId) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(testId).waitFor({ state: 'visible' })
}

async function withSampleData(page) {
  const made = await psi(page, 'PsiGenerateTestData', false)
  assert.equal(made.success, true, made.message)
}

/** Exports the shown report and answers the file's name and lines. */
async function exportShown(page) {
  await page.getByTestId('report-area').click({ button: 'right', position: { x: 400, y: 300 } })
  const download = page.waitForEvent('download')
  await page.getByTestId('report-export').click()
  const file = await download
  const text = await readFile(await file.path(), 'utf8')
  assert.ok(text.startsWith('\uFEFF'), 'byte-order mark')
  return {
    name: file.suggestedFilename(),
    lines: text
      .slice(1)
      .split('\n')
      .filter((l) => l !== ''),
  }
}

test(
  'every report of the report centre renders for its default range and exports its CSV',
  withPage(async ({ page, pageErrors }) => {
    await enterNewBook(page, running.serve.url, { name: '报表商行' })
    await withSampleData(page)
    await openPage(page, 'report', 'report-centre')

    const cases = [
      [
        'monthly',
        null,
        '月度汇总.csv',
        'monthly:monthly:',
        '月份,采购笔数,采购数量,采购金额,销售笔数,销售数量,销售金额,利润',
        true,
      ],
      [
        'bizDaily',
        null,
        `经营日报-${localDate()}.csv`,
        'bizDaily::',
        '日期,销售单数,销售额,销售退货,销售净额,毛利,采购单数,采购净额,收款,付款,新增会员,储值充值',
        true,
      ],
      [
        'salesDaily',
        null,
        '销售日报.csv',
        'salesDaily:salesDaily:',
        '日期,单数,销售额,退货额,净额,毛利,收款额,欠款额',
        true,
      ],
      [
        'salesStats',
        null,
        '销售统计.csv',
        'salesStats:salesStats:time',
        '时间,单数,数量,销售额,占比%,毛利,毛利率%',
        true,
      ],
      ['customer', null, '客户汇总.csv', 'customer:customer:', '客户,订单数,总数量,总金额', true],
      [
        'purchaseDaily',
        null,
        '采购日报.csv',
        'purchaseDaily:purchaseDaily:',
        '日期,单数,采购额,退货额,净额,付款额,欠款额',
        true,
      ],
      [
        'purchaseStats',
        null,
        '采购统计.csv',
        'purchaseStats:purchaseStats:time',
        '时间,单数,数量,采购额,占比%,均价',
        true,
      ],
      ['supplier', null, '供应商汇总.csv', 'supplier:supplier:', '供应商,订单数,总数量,总金额', true],
      [
        'stockAnalysis',
        null,
        '滞销分析.csv',
        'stockAnalysis:unsold:',
        '编码,商品,分类,库存数量,成本占用,最后销售日期',
        false,
      ],
      [
        'stockAnalysis',
        '库存周转',
        '库存周转.csv',
        'stockAnalysis:turnover:product',
        '商品,出库数量,出库成本,期初数量,期末数量,平均库存成本,周转率',
        false,
      ],
      ['stockAnalysis', '库存成本', '库存成本汇总.csv', 'stockAnalysis:cost:warehouse', '仓库,数量,成本金额', true],
      ['stockAnalysis', '负毛利预警', '负毛利单据.csv', 'stockAnalysis:negProfit:', '单号,日期,客户,金额,毛利', false],
      [
        'product',
        null,
        '商品汇总.csv',
        'product:product:',
        '编码,商品,单位,采购数量,采购金额,销售数量,销售金额,利润',
        true,
      ],
      ['payVip', null, '支付方式统计.csv', 'payVip:method:', '支付方式,收款笔数,收款额,付款笔数,付款额,净流入', false],
      ['payVip', '按日走势', '收付款日走势.csv', 'payVip:daily:', '日期,收款笔数,收款额,付款笔数,付款额,净流入', false],
      [
        'payVip',
        '会员统计',
        '会员统计.csv',
        'payVip::',
        '区间,新增会员,充值额,储值消费额,积分发放,积分使用,活跃会员,会员销售额,总销售额,会员占比%',
        true,
      ],
    ]
    for (const [key, option, file, loaded, header, hasData] of cases) {
      await page.getByTestId(`report-menu-${key}`).click()
      if (option) {
        const select = key === 'payVip' ? page.getByTestId('report-pay-mode') : page.getByTestId('report-stock-kind')
        await chooseOption(page, select, option)
      }
      await page.waitForFunction(
        (k) => document.querySelector('[data-testid="report-area"]')?.dataset.loaded === k,
        loaded,
      )
      const shown = page.locator(
        '[data-testid="report-row"], [data-testid="report-figure"], [data-testid="report-empty"]',
      )
      await shown.first().waitFor({ state: 'visible' })
      if (hasData) {
        await page.locator('[data-testid="report-row"], [data-testid="report-figure"]').first().waitFor()
      }
      await animationsDone(page)
      await page.screenshot({ path: artifactPath(`report-${key}${option ? '-' + option : ''}`) })
      const { name, lines } = await exportShown(page)
      assert.equal(name, file)
      assert.equal(lines[0], header, file)
      const rowsShown = await page.getByTestId('report-row').count()
      const figures = await page.getByTestId('report-figure').count()
      assert.equal(lines.length - 1, figures > 0 ? 1 : rowsShown, `${file} lines`)
    }
    assert.equal(await page.evaluate(() => localStorage.getItem('report_tab')), 'payVip')
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'a batch expiring in three days shows in its tier, in the dashboard strip and on the stock page',
  withPage(async ({ page }) => {
    const { book } = await enterNewBook(page, running.serve.url, { name: '效期商行' })
    await withSampleData(page)
    const stock = (await psi(page, 'PsiListStock', '')).data.find((row) => row.quantity > 2)
    assert.ok(stock)
    const products = [
      { product_id: stock.product_id, batch_managed: 1, expiry_managed: 1, shelf_life_days: 0, status: 1 },
    ]
    assert.equal((await industry(page, 'SaveBatchProduct', { products })).success, true)
    const adjusted = await industry(page, 'AdjustStockBatch', {
      product_id: stock.product_id,
      warehouse_id: stock.warehouse_id,
      batch_no: 'B-EXP3',
      prod_date: localDate(-100),
      expire_date: localDate(3),
      delta_qty: 2,
    })
    assert.equal(adjusted.success, true, adjusted.message)

    // The dashboard reads the summary when the book opens: open it again.
    await page.reload()
    await reenterBook(page, book)
    const strip = page.getByTestId('dashboard-expiry-strip')
    await strip.waitFor({ state: 'visible' })
    assert.match(await strip.innerText(), /保质期预警：1 个批次临近到期，点击查看详情/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('dashboard-expiry-strip') })

    await strip.click()
    await page.getByTestId('batch-alert').waitFor({ state: 'visible' })
    const tier7 = page.getByTestId('batch-alert-section-7')
    await tier7.getByText('B-EXP3').waitFor()
    assert.match(await tier7.innerText(), /7 天内到期（1）[\s\S]*B-EXP3[\s\S]*3天/)
    assert.match(await page.getByTestId('batch-alert-section-expired').innerText(), /已过期（0）[\s\S]*暂无/)
    assert.match(await page.getByTestId('batch-alert-section-30').innerText(), /30 天内到期（0）/)
    await page.screenshot({ path: artifactPath('batch-alert') })

    // The stock query shows the totals of its rows.
    await openPage(page, 'stock', 'stock-query')
    await page.getByTestId('stock-row').first().waitFor()
    const all = (await psi(page, 'PsiListStock', '')).data
    const qty = all.reduce((s, r) => s + r.quantity, 0)
    assert.match(await page.getByTestId('stock-totals').innerText(), new RegExp(`总数量 ${qty} \\| 总价值 ¥`))
    await page.screenshot({ path: artifactPath('stock-query') })
  }),
)

test(
  'a commission rule saved on the rule page earns records after approval, settled and locked on the settlement page',
  withPage(async ({ page, pageErrors }) => {
    await enterNewBook(page, running.serve.url, { name: '提成商行' })
    await withSampleData(page)
    const staff = [{ id: 0, member_id: 5, member_name: '小王', status: 1, remark: '' }]
    assert.equal((await industry(page, 'SaveCommissionStaff', { staff })).success, true)

    await openPage(page, 'comm_rule', 'comm-rule')
    await page.getByTestId('comm-rule-new').click()
    const dialog = page.getByTestId('comm-rule-dialog')
    await dialog.waitFor({ state: 'visible' })
    await dialog.getByTestId('comm-rule-name').fill('全员销售额提成')
    const rate = dialog.locator('[data-testid="comm-rule-rate"] input, input[data-testid="comm-rule-rate"]').first()
    await rate.fill('5')
    await rate.press('Tab')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('commission-rule-dialog') })
    await page.getByTestId('comm-rule-save').click()
    await noticeShown(page, 'comm-notice', '保存成功')
    const ruleRow = page.getByTestId('comm-rule-row').first()
    assert.match(await ruleRow.innerText(), /全员销售额提成\s+销售额\s+按比例\(%\)\s+全部商品\s+全员\s+5%/)
    await page.screenshot({ path: artifactPath('commission-rules') })

    const product = (await psi(page, 'PsiListStock', '')).data.find((row) => row.quantity >= 1)
    const order = {
      id: 0,
      order_no: '',
      customer_id: 0,
      customer_name: '提成客户',
      warehouse_id: product.warehouse_id,
      order_date: localDate(),
      remark: '',
      items: [
        {
          id: 0,
          product_id: product.product_id,
          product_name: product.product_name,
          unit: product.unit,
          unit_factor: 1,
          quantity: 1,
          price: 200,
          amount: 200,
          remark: '',
        },
      ],
      salesmen: [{ member_id: 5, member_name: '小王', share_percent: 100 }],
      batches: [],
    }
    const saved = await psi(page, 'PsiSaveSalesOrder', order)
    assert.equal(saved.success, true, saved.message)
    const approved = await psi(page, 'PsiApproveSalesOrder', saved.data.id)
    assert.equal(approved.success, true, approved.message)

    await openPage(page, 'comm_record', 'comm-record')
    const record = page.getByTestId('comm-record-row').first()
    await record.waitFor()
    assert.match(
      await record.innerText(),
      /销售[\s\S]*小王[\s\S]*全员销售额提成[\s\S]*200\.00[\s\S]*10\.00[\s\S]*未结算/,
    )
    await page.screenshot({ path: artifactPath('commission-records') })

    await openPage(page, 'comm_settle', 'comm-settle')
    await page.getByTestId('comm-settle-new').click()
    const create = page.getByTestId('comm-settle-dialog')
    await create.waitFor({ state: 'visible' })
    await page.getByTestId('comm-settle-create').click()
    assert.equal(await page.getByTestId('comm-settle-error').innerText(), '请选择员工')
    await chooseOption(page, create.getByTestId('comm-settle-member').first(), '小王')
    for (const [id, value] of [
      ['comm-settle-from', localDate(-30)],
      ['comm-settle-to', localDate(1)],
    ]) {
      const input = create.locator(`[data-testid="${id}"] input`).first()
      await input.fill(value)
      await input.press('Enter')
    }
    await page.getByTestId('comm-settle-create').click()
    await noticeShown(page, 'comm-notice', /结算单已生成\(草稿\): CS\d+/)
    const settleRow = page.getByTestId('comm-settle-row').first()
    assert.match(await settleRow.innerText(), /小王[\s\S]*200\.00[\s\S]*10\.00[\s\S]*1[\s\S]*草稿/)
    await settleRow.getByTestId('comm-settle-confirm').click()
    await page.locator('.el-message-box .el-button--primary').click()
    await noticeShown(page, 'comm-notice', '结算单已确认')
    await settleRow.getByTestId('comm-settle-status').getByText('已确认').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('commission-settled') })

    const records = await industry(page, 'ListCommissionRecords', { status: -1 })
    assert.ok(records.data.list.length > 0)
    assert.ok(records.data.list.every((r) => r.status === 1 && r.settle_id > 0))
    // A confirmed settlement cannot be deleted.
    const settle = (await industry(page, 'ListCommissionSettles')).data[0]
    assert.equal((await industry(page, 'DeleteCommissionSettle', { id: settle.id })).success, false)
    assert.deepEqual(pageErrors, [])
  }),
)
