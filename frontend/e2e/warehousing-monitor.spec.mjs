import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { serveForTests, withPage } from './harness.mjs'
import { action, confirmBox, fillPicker, menuItem, ok, openPage, shot, toast } from './module-pages.mjs'
import { defaultWarehouse, enterWarehousingBook, saveNode } from './warehousing-book.mjs'
import { parseCsv } from './csv.mjs'

const running = serveForTests()

/** Chooses the option holding `text` in the element-plus select `testid`. */
async function choose(page, scope, testid, text) {
  await scope.getByTestId(testid).click()
  const option = page.locator('.el-select-dropdown__item:visible', { hasText: text }).first()
  await option.click()
  await option.waitFor({ state: 'hidden' })
}

/** The texts of the options a select offers, closed again afterwards. */
async function optionTexts(page, scope, testid) {
  await scope.getByTestId(testid).click()
  const options = page.locator('.el-select-dropdown__item:visible')
  await options.first().waitFor({ state: 'visible' })
  const texts = (await options.allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim())
  await page.keyboard.press('Escape')
  await options.first().waitFor({ state: 'hidden' })
  return texts
}

/** The local date `days` days from today, as the back end counts it. */
const localDate = (page, days) =>
  page.evaluate((d) => {
    const t = new Date()
    t.setDate(t.getDate() + d)
    const pad = (n) => String(n).padStart(2, '0')
    return `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}`
  }, days)

// A cold room whose name is markup, which every page must show as text.
const COLD = '<i>冷柜1</i>'
const DRY = '干货架'

/**
 * A chilled zone of the default warehouse with a cold bin (2–8 ℃, 40–70 %)
 * and a dry shelf without ranges.
 */
async function coldStore(page) {
  const warehouse = await defaultWarehouse(page)
  const zone = await saveNode(page, warehouse.id, 0, 'zone', '冷藏区', 'C', { temp_zone: 'chilled' })
  const cold = await saveNode(page, warehouse.id, zone.id, 'bin', COLD, 'C-01', {
    temp_zone: 'chilled',
    temp_min: 2,
    temp_max: 8,
    humidity_min: 40,
    humidity_max: 70,
  })
  const dry = await saveNode(page, warehouse.id, zone.id, 'shelf', DRY, 'D-01', { temp_zone: 'normal' })
  return { warehouse, zone, cold, dry }
}

test(
  'readings are entered by hand and judged, sources are kept, and the alert centre shows what is out of range',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '北岸冷链')
    const { warehouse, cold } = await coldStore(page)

    // A batch in the cold bin that expires in three days.
    const milk = await ok(page, 'PsiSaveProduct', { name: '鲜牛奶', code: 'MILK-1', unit: '盒', status: 1 })
    const expiry = await localDate(page, 3)
    const later = await localDate(page, 20)
    const expired = await localDate(page, -2)
    const move = await action(page, 'SaveMove', {
      warehouse_id: warehouse.id,
      move_type: 'putaway',
      items: [
        { product_id: milk.id, batch_no: 'B-001', expire_date: expiry, to_location_id: cold.id, quantity: 12 },
        { product_id: milk.id, batch_no: 'B-002', expire_date: later, to_location_id: cold.id, quantity: 5 },
        { product_id: milk.id, batch_no: 'B-000', expire_date: expired, to_location_id: cold.id, quantity: 2 },
      ],
    })
    await action(page, 'ConfirmMove', { id: move.id })

    const monitor = await openPage(page, 'wh_temp', 'temp-monitor-page')
    await monitor.getByTestId('temp-warehouse').getByText('默认仓库').waitFor({ state: 'visible' })
    await monitor.getByTestId('temp-logs').getByText('暂无读数').waitFor({ state: 'visible' })

    // Readings go to bins and shelves only.
    assert.deepEqual(await optionTexts(page, monitor, 'temp-location'), [`${COLD} [C-01] 货位`, `${DRY} [D-01] 货架`])

    const submit = monitor.getByTestId('temp-submit')
    await submit.click()
    await toast(page, '请选择货位')
    await choose(page, monitor, 'temp-location', COLD)
    await submit.click()
    await toast(page, '请至少填写温度或湿度')

    // Temperature only, inside the range: no humidity alarm for the missing value.
    const temperature = monitor.getByTestId('temp-temperature').locator('input')
    const humidity = monitor.getByTestId('temp-humidity').locator('input')
    await temperature.fill('5')
    await submit.click()
    await toast(page, '已录入')
    const rows = monitor.getByTestId('temp-log-row')
    await rows.first().waitFor({ state: 'visible' })
    assert.equal(await rows.first().getByTestId('temp-log-temperature').innerText(), '5')
    assert.equal(await rows.first().getByTestId('temp-log-humidity').innerText(), '-')
    assert.equal(await rows.first().getByTestId('temp-log-state').innerText(), '正常')
    assert.equal(await temperature.inputValue(), '', 'the values are cleared after an entry')

    // Humidity only, inside 40–70: no temperature alarm either.
    await humidity.fill('55')
    await submit.click()
    await rows.nth(1).waitFor({ state: 'visible' })
    assert.equal(await rows.first().getByTestId('temp-log-temperature').innerText(), '-')
    assert.equal(await rows.first().getByTestId('temp-log-humidity').innerText(), '55')
    assert.equal(await rows.first().getByTestId('temp-log-state').innerText(), '正常')

    // 9 ℃ is out of 2–8, at a time of our own.
    await temperature.fill('9')
    await fillPicker(monitor.getByTestId('temp-time'), '2025-03-01 14:05')
    await submit.click()
    await toast(page, '录入成功,但检测到温/湿度超限,请关注预警中心')
    const abnormal = rows.filter({ hasText: '2025-03-01 14:05' })
    await abnormal.waitFor({ state: 'visible' })
    assert.equal(await abnormal.getByTestId('temp-log-state').innerText(), '温度超限')
    assert.equal(await abnormal.locator('td').nth(1).innerText(), COLD)
    assert.equal(await rows.count(), 3)
    const logs = await action(page, 'ListTempLogs', { warehouse_id: warehouse.id })
    assert.deepEqual(
      logs.map((l) => [l.recorded_at === '2025-03-01 14:05', l.temperature, l.humidity, l.is_abnormal, l.source]),
      [
        [false, null, 55, 0, 'manual'],
        [false, 5, null, 0, 'manual'],
        [true, 9, null, 1, 'manual'],
      ],
    )

    // Data sources: a name is required; address, key reference and interval belong to pulled sources.
    await monitor.getByTestId('temp-device-new').click()
    const editor = page.getByTestId('temp-device-editor')
    await editor.waitFor({ state: 'visible' })
    assert.equal(await editor.getByTestId('temp-device-endpoint').count(), 0)
    assert.equal(await editor.getByTestId('temp-device-interval').count(), 0)
    await page.getByTestId('temp-device-save').click()
    await editor.getByTestId('temp-device-error').getByText('请填写名称').waitFor({ state: 'visible' })
    await editor.getByTestId('temp-device-name').fill('<b>探头A</b>')
    await choose(page, editor, 'temp-device-provider', 'HTTP 拉取')
    await editor.getByTestId('temp-device-endpoint').fill('https://sensor.example/api')
    await editor.getByTestId('temp-device-key-ref').fill('sensor-a-key')
    await editor.getByTestId('temp-device-interval').waitFor({ state: 'visible' })
    await choose(page, editor, 'temp-device-location', COLD)
    await shot(page, 'warehousing-temp-device')
    await page.getByTestId('temp-device-save').click()
    await editor.waitFor({ state: 'hidden' })
    const device = monitor.locator('[data-testid="temp-device-row"]', { hasText: '探头A' })
    await device.waitFor({ state: 'visible' })
    assert.deepEqual(
      (await device.locator('td').allInnerTexts()).slice(0, 6).map((t) => t.trim()),
      ['<b>探头A</b>', COLD, 'HTTP 拉取 (每 60 秒)', 'https://sensor.example/api', 'sensor-a-key', '启用'],
    )
    await shot(page, 'warehousing-temp-monitor')

    // Switched to manual entry and disabled: the address goes.
    await device.getByTestId('temp-device-edit').click()
    await editor.waitFor({ state: 'visible' })
    await choose(page, editor, 'temp-device-provider', '手工录入')
    assert.equal(await editor.getByTestId('temp-device-key-ref').count(), 0)
    await editor.getByTestId('temp-device-enabled').click()
    await page.getByTestId('temp-device-save').click()
    await editor.waitFor({ state: 'hidden' })
    await device.getByText('停用').waitFor({ state: 'visible' })
    const [stored] = await action(page, 'ListTempDevices', { warehouse_id: warehouse.id })
    assert.deepEqual([stored.provider, stored.endpoint, stored.api_key_ref, stored.status], ['manual', '', '', 0])

    await device.getByTestId('temp-device-delete').click()
    await confirmBox(page, '确认删除该数据源?')
    await toast(page, '已删除')
    await device.waitFor({ state: 'detached' })

    // The alert centre: the batch and the 9 ℃ reading.
    const alerts = await openPage(page, 'wh_alert', 'alert-center-page')
    await alerts.getByTestId('alert-days').getByText('30 天').waitFor({ state: 'visible' })
    const alertRow = alerts.getByTestId('alert-temp-row')
    await alertRow.first().waitFor({ state: 'visible' })
    assert.equal(await alertRow.count(), 1)
    assert.equal(await alertRow.getByTestId('temp-log-state').innerText(), '温度超限')
    assert.equal(await alertRow.locator('td').nth(1).innerText(), COLD)
    assert.equal(await alerts.getByTestId('alert-temp-count').locator('.count-card__value').innerText(), '1')
    const batches = alerts.getByTestId('alert-expiring-row')
    await batches.nth(2).waitFor({ state: 'visible' })
    const cells = async (row) => (await row.locator('td').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim())
    const place = `${COLD} (C-01)`
    assert.deepEqual(await cells(batches.nth(0)), ['鲜牛奶 MILK-1', place, 'B-000', expired, '已过期 2 天', '2'])
    assert.deepEqual(await cells(batches.nth(1)), ['鲜牛奶 MILK-1', place, 'B-001', expiry, '3', '12'])
    assert.deepEqual(await cells(batches.nth(2)), ['鲜牛奶 MILK-1', place, 'B-002', later, '20', '5'])
    const tone = async (row) => (await row.getByTestId('alert-days-left').getAttribute('class')) ?? ''
    assert.deepEqual(
      [await tone(batches.nth(0)), await tone(batches.nth(1)), await tone(batches.nth(2))],
      ['urgent tone-bad', 'urgent tone-warn', ''],
    )
    const expiringCount = alerts.getByTestId('alert-expiring-count').locator('.count-card__value')
    assert.equal(await expiringCount.innerText(), '3')
    await shot(page, 'warehousing-alert-center')

    // Seven days leave the later batch out.
    await choose(page, alerts, 'alert-days', '7 天')
    await expiringCount.getByText('2', { exact: true }).waitFor({ state: 'visible' })
    assert.equal(await batches.count(), 2)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** The widths of the paid (green) and unpaid (amber) parts of each bar, top to bottom. */
async function barParts(chart) {
  return chart.evaluate((host) => {
    const paid = host.dataset.paidColour
    const unpaid = host.dataset.unpaidColour
    const hex = (colour) => {
      const rgb = /^rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(colour ?? '')
      if (!rgb) return (colour ?? '').toLowerCase()
      return (
        '#' +
        rgb
          .slice(1, 4)
          .map((n) => Number(n).toString(16).padStart(2, '0'))
          .join('')
      )
    }
    const rows = new Map()
    for (const path of host.querySelectorAll('path')) {
      const fill = hex(path.getAttribute('fill'))
      if (fill !== paid && fill !== unpaid) continue
      const box = path.getBoundingClientRect()
      // The legend's swatches are smaller than a bar.
      if (box.height < 14) continue
      const key = Math.round(box.top + box.height / 2)
      const row = rows.get(key) ?? { paid: 0, unpaid: 0 }
      row[fill === paid ? 'paid' : 'unpaid'] += box.width
      rows.set(key, row)
    }
    return [...rows.entries()].sort((a, b) => a[0] - b[0]).map(([, row]) => row)
  })
}

const near = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) <= expected * 0.03 + 0.5, `${what}: ${actual} is not about ${expected}`)

const cellTexts = async (row) => (await row.locator('td').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim())

test(
  'the warehouse report shows its cards, the paid and unpaid rent per month, compliance and moves, and exports them',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '南港仓储')
    const { warehouse, cold, dry } = await coldStore(page)
    await ok(page, 'PsiSaveWarehouse', { name: '二号仓', address: '', manager: '', remark: '', status: 1 })
    const partner = await ok(page, 'PsiSavePartner', { name: '华北食品', status: 1 })

    // January: one bill paid (1000) and one unpaid (500); February: one unpaid (750).
    const leases = [
      ['LS-A', '2025-01-01', '2025-01-31', 1000, 1],
      ['LS-B', '2025-01-01', '2025-01-31', 250, 2],
      ['LS-C', '2025-02-01', '2025-02-28', 750, 1],
    ]
    for (const [no, start, end, rate, qty] of leases) {
      const lease = await action(page, 'SaveLease', {
        lease_no: no,
        partner_id: partner.id,
        warehouse_id: warehouse.id,
        scope_type: 'whole',
        start_date: start,
        end_date: end,
        fee_mode: 'by_month',
        rate,
        bill_qty: qty,
        billing_cycle: 'monthly',
        status: 'active',
      })
      await action(page, 'GenerateLeaseBills', { lease_id: lease.id })
    }
    const paidBill = (await action(page, 'ListLeaseBills', { warehouse_id: warehouse.id })).find(
      (b) => b.lease_no === 'LS-A',
    )
    await action(page, 'SettleLeaseBill', { id: paidBill.id, amount: 1000, pay_method: '', pay_date: '2025-01-31' })

    // Four readings at the cold bin (9 ℃ out of range), two at the dry shelf.
    await action(page, 'IngestTempBatch', {
      warehouse_id: warehouse.id,
      readings: [
        { location_id: cold.id, recorded_at: '2025-01-10 08:00', temperature: 5, humidity: 50 },
        { location_id: cold.id, recorded_at: '2025-01-10 12:00', temperature: 9, humidity: 50 },
        { location_id: cold.id, recorded_at: '2025-01-31 23:59', temperature: 6 },
        { location_id: cold.id, recorded_at: '2025-02-05 09:00', temperature: 7 },
        { location_id: dry.id, recorded_at: '2025-01-12 09:00', temperature: 21 },
        { location_id: dry.id, recorded_at: '2025-01-13 09:00', temperature: 22 },
      ],
    })

    // Ten cartons put away and four picked in January; the batch expires in three days.
    const milk = await ok(page, 'PsiSaveProduct', { name: '鲜牛奶', code: 'MILK-1', unit: '盒', status: 1 })
    const line = { product_id: milk.id, batch_no: 'B-001', expire_date: await localDate(page, 3) }
    const moves = [
      ['putaway', '2025-01-05', { ...line, to_location_id: cold.id, quantity: 10 }],
      ['pick', '2025-01-20', { ...line, from_location_id: cold.id, quantity: 4 }],
    ]
    for (const [type, date, item] of moves) {
      const move = await action(page, 'SaveMove', {
        warehouse_id: warehouse.id,
        move_type: type,
        move_date: date,
        items: [item],
      })
      await action(page, 'ConfirmMove', { id: move.id })
    }

    const report = await openPage(page, 'wh_report', 'wh-report-page')
    await report.getByTestId('wh-report-warehouse').getByText('默认仓库').waitFor({ state: 'visible' })
    const card = (id) => report.getByTestId(id)
    await card('wh-card-lease').getByText('未收 1250').waitFor({ state: 'visible' })
    const cards = []
    for (const id of ['wh-card-sku', 'wh-card-expiring', 'wh-card-temp', 'wh-card-lease']) {
      cards.push((await card(id).innerText()).split('\n').map((t) => t.trim()))
    }
    assert.deepEqual(cards, [
      ['在库 SKU', '1', '总量 6'],
      ['临期/过期', '1', '30 天内'],
      ['温控异常', '1', '超温/超湿读数'],
      ['生效租约', '3', '未收 1250'],
    ])

    // January's bar: green for the 1000 paid, amber for the 500 unpaid; February's 750 all amber.
    const chart = report.getByTestId('lease-revenue-chart')
    await chart.locator('text', { hasText: '应收 1500  收 1000  欠 500' }).waitFor({ state: 'visible' })
    await chart.locator('text', { hasText: '应收 750  收 0  欠 750' }).waitFor({ state: 'visible' })
    const [january, february] = await barParts(chart)
    near(january.paid, 2 * january.unpaid, 'paid against unpaid in January')
    near(january.paid + january.unpaid, 2 * february.unpaid, 'January against February')
    assert.equal(february.paid, 0)

    const compliance = report.getByTestId('wh-compliance-row')
    assert.deepEqual(await cellTexts(compliance.nth(0)), [COLD, '冷藏', '4 / 1', '75.0%'])
    assert.deepEqual(await cellTexts(compliance.nth(1)), [DRY, '常温', '2 / 0', '100.0%'])
    const tone = (row) => row.getByTestId('wh-compliance-rate').getAttribute('class')
    assert.match(await tone(compliance.nth(0)), /tone-bad/)
    assert.match(await tone(compliance.nth(1)), /tone-good/)
    assert.deepEqual(await cellTexts(report.getByTestId('wh-turnover-row')), ['鲜牛奶 MILK-1', '10', '4', '0'])
    await shot(page, 'warehousing-report')

    // January only: February's bill and reading drop out; the last minute of the 31st stays.
    await fillPicker(report.getByTestId('wh-report-start'), '2025-01-01')
    await fillPicker(report.getByTestId('wh-report-end'), '2025-01-31')
    await chart.locator('text', { hasText: '应收 750' }).waitFor({ state: 'detached' })
    await compliance.nth(0).getByText('3 / 1').waitFor({ state: 'visible' })
    assert.equal((await barParts(chart)).length, 1)

    const before = new Date().toISOString().slice(0, 10)
    await card('wh-card-sku').click({ button: 'right' })
    const [download] = await Promise.all([page.waitForEvent('download'), menuItem(page, '导出CSV').click()])
    const after = new Date().toISOString().slice(0, 10)
    assert.ok(
      [before, after].map((d) => `仓储报表_默认仓库_${d}.csv`).includes(download.suggestedFilename()),
      download.suggestedFilename(),
    )
    const text = readFileSync(await download.path(), 'utf8')
    assert.ok(text.startsWith('\uFEFF'), 'the file starts with a byte-order mark')
    assert.deepEqual(parseCsv(text.slice(1)), [
      ['仓储报表', '默认仓库', '2025-01-01 ~ 2025-01-31'],
      [''],
      ['指标', '数值'],
      ['在库 SKU', '1'],
      ['库存总量', '6'],
      ['临期/过期', '1'],
      ['温控异常', '1'],
      ['生效租约', '3'],
      ['租金应收', '2250.00'],
      ['租金已收', '1000.00'],
      ['租金未收', '1250.00'],
      [''],
      ['账期月', '应收', '已收', '未收'],
      ['2025-01', '1500.00', '1000.00', '500.00'],
      [''],
      ['货位', '温区', '读数', '异常', '达标率%'],
      [COLD, '冷藏', '3', '1', '66.7'],
      [DRY, '常温', '2', '0', '100.0'],
      [''],
      ['商品', '编码', '上架', '下架', '移位'],
      ['鲜牛奶', 'MILK-1', '10', '4', '0'],
    ])

    // A warehouse without anything shows the empty texts.
    await choose(page, report, 'wh-report-warehouse', '二号仓')
    await report.getByTestId('wh-report-revenue').getByText('暂无账单数据').waitFor({ state: 'visible' })
    await report.getByTestId('wh-report-compliance').getByText('暂无温度读数').waitFor({ state: 'visible' })
    await report.getByTestId('wh-report-turnover').getByText('暂无移库流水').waitFor({ state: 'visible' })
    await card('wh-card-lease').getByText('未收 0').waitFor({ state: 'visible' })
    await shot(page, 'warehousing-report-empty')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
