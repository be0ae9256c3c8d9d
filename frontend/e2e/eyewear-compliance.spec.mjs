import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { withPage } from './harness.mjs'
import {
  alertShown,
  chooseOption,
  fillPicker,
  industry,
  localDate,
  openPage,
  pick,
  psi,
  shot,
  shownChoice,
} from './module-pages.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const UDI_RECORDS = [
  {
    udi: '06901234500011',
    reg_cert: '国械注准20193160001',
    product_name: '明眸日抛软性接触镜',
    manufacturer: '澄光医疗器械有限公司',
    spec: '30片/盒',
    status: '有效',
  },
  {
    udi: '06901234500028',
    reg_cert: '国械注准20193160002',
    product_name: '明眸月抛软性接触镜',
    manufacturer: '澄光医疗器械有限公司',
    spec: '6片/盒',
    status: '注销',
  },
]
const udi = { records: UDI_RECORDS, asText: false }

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800005555', email: 'eye@shop.example', password: 'owner-pw', nick_name: '陈店长' }],
  udi,
})

/** An eyewear book with the sample records, in the main window. */
async function eyewearBook(page) {
  const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry: 'eyewear' })
  // The book's own product presets make way for the sample records.
  const made = await psi(page, 'PsiGenerateTestData', true)
  assert.equal(made.success, true, made.message)
  return pending
}

/**
 * The cells of the listed records, read once some are shown: on a loaded
 * machine the list can be between two drawings when it is read, so an empty
 * reading is taken again.
 */
async function rowTexts(area) {
  const rows = area.locator('[data-testid="record-row"]')
  for (let attempt = 0; ; attempt++) {
    await rows.first().waitFor()
    const texts = await rows.evaluateAll((shown) =>
      shown.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent.trim())),
    )
    if (texts.length > 0 || attempt === 20) return texts
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

test(
  'certificates and acceptance checks: the audit fields only for an existing certificate, an unticked box fails the check',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)
    const suppliers = await psi(page, 'PsiListSuppliers', '')
    const supplier = suppliers.data[0]

    const cert = await openPage(page, 'gsp_cert', 'gsp-cert')
    await cert.getByTestId('record-empty').getByText('暂无供应商资质记录').waitFor()
    await cert.getByTestId('record-add').click()
    const form = cert.getByTestId('record-form')
    await form.getByText('新增供应商资质').waitFor()
    assert.equal(await form.getByTestId('cert-audit-field').count(), 0)
    assert.equal(await form.getByTestId('cert-auditor-field').count(), 0)

    // Without supplier and kind the save is refused and the form stays.
    await form.getByTestId('record-save').click()
    assert.equal(await alertShown(page), 'supplier_id 和 cert_type 必填')
    await form.waitFor({ state: 'visible' })

    await pick(page, 'cert-supplier', supplier.name)
    await chooseOption(page, form.getByTestId('cert-type'), '经营许可证')
    await form.getByTestId('cert-no').fill('沪械经营许20260001')
    await fillPicker(form.getByTestId('cert-expiry-date'), '2029-06-30')
    await shot(page, 'eyewear-cert-new')
    await form.getByTestId('record-save').click()
    await cert.getByTestId('record-row').first().waitFor()
    assert.deepEqual(await rowTexts(cert), [
      [`#${supplier.id}`, '经营许可证', '沪械经营许20260001', '2029-06-30', '待审核', '编辑'],
    ])

    // A plain edit leaves the audit as it is ("不变").
    await cert.getByTestId('record-edit').click()
    await form.getByTestId('cert-issuer').fill('市场监督管理局')
    await form.getByTestId('record-save').click()
    await cert.getByTestId('record-list').waitFor()
    const plain = (await industry(page, 'ListSupplierCerts')).data[0]
    assert.deepEqual([plain.issuer, plain.audit_status, plain.audit_date], ['市场监督管理局', 'pending', ''])

    // Editing: the audit fields show and the supplier is fixed.
    await cert.getByTestId('record-edit').click()
    await form.getByText('编辑资质').waitFor()
    await form.getByTestId('cert-audit-field').waitFor()
    await form.getByTestId('cert-auditor-field').waitFor()
    assert.equal(await form.getByTestId('cert-supplier').count(), 0)
    const fixed = form.getByTestId('cert-supplier-fixed')
    assert.equal(await fixed.inputValue(), `#${supplier.id}`)
    assert.equal(await fixed.getAttribute('readonly'), '')
    assert.equal(await shownChoice(form.getByTestId('cert-audit-status')), '不变')
    await chooseOption(page, form.getByTestId('cert-audit-status'), '通过')
    await form.getByTestId('cert-auditor').fill('质量负责人王工')
    await shot(page, 'eyewear-cert-edit')
    await form.getByTestId('record-save').click()
    await cert.getByText('已通过').waitFor()
    const stored = await industry(page, 'ListSupplierCerts')
    assert.deepEqual(
      [stored.data[0].supplier_id, stored.data[0].audit_status, stored.data[0].auditor, stored.data[0].audit_date],
      [supplier.id, 'approved', '质量负责人王工', localDate()],
    )

    // Acceptance checks: a missing purchase order is refused; one unticked box fails.
    const receiving = await openPage(page, 'gsp_receiving', 'gsp-receiving')
    await receiving.getByTestId('record-empty').getByText('暂无验收记录').waitFor()
    await receiving.getByTestId('record-add').click()
    const check = receiving.getByTestId('record-form')
    await check.getByText('新建进货验收记录').waitFor()
    assert.equal(await check.getByTestId('recv-date').locator('input').inputValue(), localDate())
    for (const key of ['appearance_ok', 'label_ok', 'cert_ok', 'quantity_ok', 'reg_no_ok', 'batch_ok']) {
      assert.equal(await check.getByTestId(`recv-${key}`).isChecked(), true, key)
    }
    await check.getByTestId('record-save').click()
    assert.equal(await alertShown(page), 'purchase_order_id 必填')

    await check.getByTestId('recv-po').locator('input').fill('3')
    await check.getByTestId('recv-checker').fill('赵验收')
    await check.getByTestId('recv-label_ok').uncheck()
    await check.getByTestId('recv-reason').fill('标签缺失')
    await check.getByTestId('recv-handle').fill('退货')
    await shot(page, 'eyewear-receiving-form')
    await check.getByTestId('record-save').click()
    await receiving.getByTestId('record-row').first().waitFor()
    assert.deepEqual(await rowTexts(receiving), [['#3', localDate(), '赵验收', '不合格', '标签缺失 / 退货']])
    await shot(page, 'eyewear-receiving-list')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'maintenance, readings and adverse events: a reading of 30.1 ℃ is abnormal, a report keeps its number and follow-up',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)

    const maintenance = await openPage(page, 'gsp_maintenance', 'gsp-maintenance')
    await maintenance.getByTestId('record-empty').getByText('暂无养护记录').waitFor()
    await maintenance.getByTestId('record-add').click()
    const mform = maintenance.getByTestId('record-form')
    await mform.getByTestId('record-save').click()
    assert.equal(await alertShown(page), 'warehouse_id 必填')
    await mform.getByTestId('maint-warehouse').locator('input').fill('1')
    await mform.getByTestId('maint-operator').fill('钱养护')
    await mform.getByTestId('maint-pest_ok').uncheck()
    await mform.getByTestId('maint-issues').fill('库角发现鼠迹')
    await mform.getByTestId('record-save').click()
    await maintenance.getByTestId('record-row').first().waitFor()
    assert.deepEqual(await rowTexts(maintenance), [['#1', localDate(), '钱养护', '4/5 项达标', '库角发现鼠迹']])

    const readings = await openPage(page, 'gsp_temp_humidity', 'gsp-temp-humidity')
    await readings.getByTestId('record-empty').getByText('暂无温湿度记录').waitFor()
    await readings.getByTestId('record-add').click()
    const tform = readings.getByTestId('record-form')
    assert.deepEqual(
      [
        await tform.getByTestId('th-date').locator('input').inputValue(),
        await tform.getByTestId('th-temp').locator('input').inputValue(),
        await tform.getByTestId('th-humidity').locator('input').inputValue(),
      ],
      [localDate(), '22.0', '55.0'],
    )
    assert.match(await tform.getByTestId('th-time').locator('input').inputValue(), /^\d\d:\d\d$/)
    await tform.getByText('参考标准：温度 0~30℃，湿度 35~75%').waitFor()
    await tform.getByTestId('th-warehouse').locator('input').fill('1')
    await fillPicker(tform.getByTestId('th-time'), '09:05')
    await tform.getByTestId('th-recorder').fill('孙记录')
    await tform.getByTestId('record-save').click()
    await readings.getByTestId('record-row').first().waitFor()

    await readings.getByTestId('record-add').click()
    await tform.getByTestId('th-warehouse').locator('input').fill('1')
    await fillPicker(tform.getByTestId('th-time'), '14:30')
    await tform.getByTestId('th-temp').locator('input').fill('30.1')
    await tform.getByTestId('th-action').fill('开启空调降温')
    await tform.getByTestId('record-save').click()
    await readings.locator('[data-testid="record-row"]').nth(1).waitFor()
    assert.deepEqual(await rowTexts(readings), [
      ['#1', `${localDate()} 14:30`, '30.1℃', '55.0%', '异常', '-', '开启空调降温'],
      ['#1', `${localDate()} 09:05`, '22.0℃', '55.0%', '达标', '孙记录', '-'],
    ])
    await shot(page, 'eyewear-temp-humidity')

    const events = await openPage(page, 'gsp_adverse', 'gsp-adverse')
    await events.getByTestId('record-empty').getByText('暂无不良事件记录').waitFor()
    await events.getByTestId('record-add').click()
    const eform = events.getByTestId('record-form')
    await eform.getByText('新增不良事件报告').waitFor()
    assert.deepEqual(
      [
        await eform.getByTestId('ae-event-date').locator('input').inputValue(),
        await shownChoice(eform.getByTestId('ae-injury')),
        await shownChoice(eform.getByTestId('ae-status')),
      ],
      [localDate(), '无伤害', '草稿'],
    )
    await fillPicker(eform.getByTestId('ae-event-date'), '')
    await eform.getByTestId('record-save').click()
    assert.equal(await alertShown(page), 'event_date 必填')
    await fillPicker(eform.getByTestId('ae-event-date'), localDate())
    await eform.getByTestId('ae-product-name').fill('明眸月抛软性接触镜')
    await eform.getByTestId('ae-customer-name').fill('周女士')
    await chooseOption(page, eform.getByTestId('ae-injury'), '轻微')
    await eform.getByTestId('ae-desc').fill('佩戴后眼睛红肿')
    await shot(page, 'eyewear-adverse-form')
    await eform.getByTestId('record-save').click()
    await events.getByTestId('record-row').first().waitFor()
    const [created] = await rowTexts(events)
    assert.match(created[0], /^AE\d{11}$/)
    assert.deepEqual(created.slice(1), [localDate(), '明眸月抛软性接触镜', '周女士', '轻微', '草稿', '编辑'])

    await events.getByTestId('record-edit').click()
    await eform.getByText('编辑不良事件').waitFor()
    await eform.getByTestId('ae-follow-up').fill('已更换护理液，三天后复诊')
    await chooseOption(page, eform.getByTestId('ae-status'), '已上报')
    await eform.getByTestId('record-save').click()
    await events.getByText('已上报').waitFor()
    const [edited] = await rowTexts(events)
    assert.equal(edited[0], created[0])
    await events.getByTestId('record-edit').click()
    assert.equal(await eform.getByTestId('ae-follow-up').inputValue(), '已更换护理液，三天后复诊')
    await eform.getByTestId('record-cancel').click()
    await events.getByTestId('record-list').waitFor()
    await shot(page, 'eyewear-adverse-list')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the device-code lookup asks the cloud: refused signed out, rows as a list or as JSON text, none found',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)
    const lookup = await openPage(page, 'udi_query', 'udi-query')
    const button = lookup.getByTestId('udi-search')
    const field = lookup.getByTestId('udi-keyword')
    assert.equal(await button.isDisabled(), true)
    await field.fill('   ')
    assert.equal(await button.isDisabled(), true)

    // Signed out, the lookup is refused with its message.
    await field.fill('明眸')
    await button.click()
    await lookup.getByTestId('udi-error').getByText('请先登录云端账号').waitFor()

    const login = await psi(page, 'AuthLogin', '13800005555', 'owner-pw')
    assert.equal(login.success, true, login.message)

    await field.fill('  明眸  ')
    await field.press('Enter')
    await lookup.getByTestId('udi-count').getByText('共找到 2 条记录').waitFor()
    const shownRows = () =>
      lookup
        .locator('[data-testid="udi-row"]')
        .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent.trim())))
    const expected = UDI_RECORDS.map((r) => [r.udi, r.reg_cert, r.product_name, r.manufacturer, r.spec, r.status])
    assert.deepEqual(await shownRows(), expected)
    assert.deepEqual(
      await lookup.locator('[data-testid="udi-row"] .badge').evaluateAll((b) => b.map((e) => e.className)),
      ['badge good', 'badge bad'],
    )
    await shot(page, 'eyewear-udi-rows')

    await field.fill('不存在的器械')
    await button.click()
    await lookup.getByTestId('udi-none').getByText('未找到匹配记录').waitFor()

    udi.asText = true
    try {
      await field.fill('06901234500028')
      await button.click()
      await lookup.getByTestId('udi-count').getByText('共找到 1 条记录').waitFor()
      assert.deepEqual(await shownRows(), [expected[1]])
    } finally {
      udi.asText = false
    }
    assert.ok(running.cloud.requests.includes('POST /api/udi/query'))

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the trace page refuses an empty forward trace without a call and shows the three panels of a product',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)
    const traced = []
    page.on('request', (request) => {
      if (request.url().includes('/api/call/PsiIndustryCall') && /Trace(Forward|Backward)/.test(request.postData()))
        traced.push(request.postData())
    })

    // A product bought on a purchase order of the sample records.
    const products = await psi(page, 'PsiListProducts', '')
    let product = null
    let expected = null
    for (const p of products.data) {
      const answer = await industry(page, 'TraceForward', { product_id: p.id })
      if (answer.success && answer.data.purchases.length > 0) {
        product = p
        expected = answer.data
        break
      }
    }
    assert.ok(product, 'a purchased product among the sample records')
    traced.length = 0

    const trace = await openPage(page, 'gsp_trace', 'gsp-trace')
    await trace.getByTestId('trace-run').click()
    assert.equal(await alertShown(page), '请输入供应商 ID 或商品 ID')
    assert.deepEqual(traced, [])

    await pick(page, 'trace-product', product.name)
    await trace.getByTestId('trace-run').click()
    await trace.getByTestId('trace-result').waitFor()
    const title = (id) => trace.getByTestId(id).locator('h4').innerText()
    assert.equal(await title('trace-panel-purchases'), `① 采购入库 (${expected.purchases.length} 条)`)
    assert.equal(await title('trace-panel-sales'), `② 销售出货 (${expected.sales.length} 条)`)
    assert.equal(await title('trace-panel-processing'), `③ 配镜加工单 (${expected.processing_orders.length} 条)`)
    await trace.getByTestId('trace-panel-purchases').getByText(expected.purchases[0].order_no).waitFor()
    if (expected.processing_orders.length === 0) await trace.getByText('无相关加工单').waitFor()
    assert.equal(traced.length, 1)
    assert.deepEqual(JSON.parse(JSON.parse(traced[0])[1]), { product_id: product.id })
    await shot(page, 'eyewear-trace-forward')

    // Switching mode clears the result; the backward form refuses without a key.
    await trace.getByTestId('trace-mode-backward').click()
    assert.equal(await trace.getByTestId('trace-result').count(), 0)
    await trace.getByTestId('trace-run').click()
    assert.equal(await alertShown(page), '请输入客户/会员/销售单/加工单 ID')
    assert.equal(traced.length, 1)
    const saleId = expected.sales[0]?.id
    if (saleId) {
      await trace.getByTestId('trace-sales-id').locator('input').fill(String(saleId))
      await trace.getByTestId('trace-run').click()
      await trace.getByTestId('trace-panel-sales').getByText('① 客户销售单 (1 条)').waitFor()
      assert.deepEqual(JSON.parse(JSON.parse(traced[1])[1]), { sales_id: saleId })
      await shot(page, 'eyewear-trace-backward')
    }

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** Exports through the page's right-click menu; answers the file's name and lines. */
async function exportFrom(page, area, testid) {
  await area.click({ button: 'right', position: { x: 300, y: 200 } })
  const download = page.waitForEvent('download')
  await page.getByTestId(testid).click()
  const file = await download
  const text = await readFile(await file.path(), 'utf8')
  assert.ok(text.startsWith('\uFEFF'), 'byte-order mark')
  return { name: file.suggestedFilename(), lines: text.slice(1).split('\r\n') }
}

const fixed2 = (n) => (Number(n) || 0).toFixed(2)
const STATUS = {
  pending: '待加工',
  processing: '加工中',
  outsource_sent: '已外发',
  outsource_received: '外发回件',
  done: '加工完成',
  notified: '已通知',
  picked_up: '已交付',
  cancelled: '已取消',
}

test(
  'the eyewear report shows 0% conversion without prescriptions and exports both CSV files',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)
    const report = await openPage(page, 'eyewear_report', 'eyewear-report')
    await report.getByTestId('analysis-conversion').waitFor()
    const from = await report.getByTestId('eyewear-report-from').locator('input').inputValue()
    const to = await report.getByTestId('eyewear-report-to').locator('input').inputValue()
    assert.equal(to, localDate())
    assert.equal(await report.getByTestId('conversion-rate').innerText(), '0%')
    assert.equal(await report.getAttribute('title'), '右键：导出CSV / 刷新')

    const figures = (await industry(page, 'GetEyewearReport', { date_from: from, date_to: to })).data
    const analysis = (await industry(page, 'GetEyewearAnalysis', { date_from: from, date_to: to })).data
    assert.equal(analysis.rx_count, 0)

    await report.click({ button: 'right', position: { x: 300, y: 200 } })
    await page.getByTestId('eyewear-report-export').waitFor()
    await shot(page, 'eyewear-report-menu')
    await page.keyboard.press('Escape')

    const exported = await exportFrom(page, report, 'eyewear-report-export')
    assert.equal(exported.name, `眼镜行业报表_${from}_${to}.csv`)
    assert.deepEqual(exported.lines, [
      `眼镜行业报表,${from} ~ ${to}`,
      '',
      '指标,数值',
      `验光处方,${figures.rx_count}`,
      `加工单,${figures.order_count}`,
      `加工单金额,${fixed2(figures.order_total)}`,
      `活跃会员,${figures.active_cards}`,
      `会员储值余额,${fixed2(figures.card_balance)}`,
      `会员累计充值,${fixed2(figures.card_total_recharged)}`,
      '',
      '加工单状态,数量',
      ...Object.entries(figures.order_status_counts).map(([s, n]) => `${STATUS[s] ?? s},${n}`),
      '',
      '加工方式,数量',
      ...Object.entries(figures.process_mode_counts).map(([m, n]) => `${m === 'self' ? '自加工' : '外发'},${n}`),
      '',
      '镜片库存 Top,球镜,柱镜,数量',
      ...figures.top_stock_skus.map((s) => `${s.product_name},${s.sph},${s.cyl},${s.quantity}`),
      '',
    ])

    const total = analysis.categories.reduce((sum, c) => sum + c.amount, 0) || 1
    const analysed = await exportFrom(page, report, 'eyewear-analysis-export')
    assert.equal(analysed.name, `眼镜经营分析_${from}_${to}.csv`)
    assert.deepEqual(analysed.lines, [
      `眼镜行业经营分析,${from} ~ ${to}`,
      '',
      '验光→成交转化',
      '期间处方数,已成交处方数,关联成交单数,成交额,转化率(%)',
      `0,0,0,0.00,0`,
      '',
      '品类结构',
      '品类,销售额,估算毛利,数量,占比(%)',
      ...analysis.categories.map(
        (c) =>
          `${c.category},${fixed2(c.amount)},${fixed2(c.profit)},${c.qty},${((c.amount / total) * 100).toFixed(1)}`,
      ),
      '',
      '验光师业绩',
      '验光师,处方数,成交单数,成交额',
      '',
      '复查/回访完成率',
      '应复查,已到店,复查完成率(%),计划回访,已完成,回访完成率(%)',
      `${analysis.due_reviews},${analysis.visited_reviews},0,${analysis.planned_visits},${analysis.completed_visits},0`,
      '',
    ])
    await shot(page, 'eyewear-report')

    // A changed date asks again: a range that ends before it starts has no sales.
    assert.ok(analysis.categories.length > 0, 'the sample sales fall in the opening range')
    const categories = report.getByTestId('analysis-categories')
    assert.equal(await categories.getByText('暂无数据').count(), 0)
    await fillPicker(report.getByTestId('eyewear-report-from'), '2999-01-01')
    await categories.getByText('暂无数据').waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'on 31 March of a common year the report starts on 3 March',
  withPage(async ({ page, pageErrors }) => {
    const pending = await eyewearBook(page)
    await page.clock.setFixedTime(new Date('2027-03-31T10:00:00'))
    const report = await openPage(page, 'eyewear_report', 'eyewear-report')
    assert.equal(await report.getByTestId('eyewear-report-from').locator('input').inputValue(), '2027-03-03')
    assert.equal(await report.getByTestId('eyewear-report-to').locator('input').inputValue(), '2027-03-31')
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
