import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, launchBrowser, withPage } from './harness.mjs'
import { expectNotice, field, notice, psi, startPosWindow as startPosWindowFor } from './pos-window.mjs'

// The till tools of the POS window: parked carts, the quick-key panel and the
// shift dialogs, against orlu-psi-serve started for one book.

const industry = (page, action, params) => psi(page, 'PsiIndustryCall', action, JSON.stringify(params))
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key)

const pad = (n) => String(n).padStart(2, '0')
const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

const startPosWindow = (page, dataDir) => startPosWindowFor(page, dataDir, '南街门店')

async function saveProducts(page, products) {
  const ids = {}
  for (const product of products) {
    const saved = await psi(page, 'PsiSaveProduct', { id: 0, status: 1, barcode: '', ...product })
    assert.ok(saved.success, JSON.stringify(saved))
    ids[product.name] = saved.data?.id ?? (await psi(page, 'PsiListProducts', product.name)).data[0].id
  }
  return ids
}

/** Waits for the sale screen after a (re)load, with the shift state answered. */
async function screenReady(page, url) {
  if (url) await page.goto(url)
  await page.getByTestId('pos-page').waitFor()
  await page.getByTestId('pos-shift').waitFor()
}

/** Without a shift the opening dialog opens by itself; Escape closes it. */
async function closeOpening(page) {
  const opening = page.getByTestId('pos-opening-body')
  await opening.waitFor({ state: 'visible' })
  await page.keyboard.press('Escape')
  await opening.waitFor({ state: 'hidden' })
}

test('a parked cart survives a restart of the POS window and comes back whole', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-held-'))
  const profile = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-profile-'))
  let browser = await launchBrowser({ profile })
  let page = browser.context.pages()[0] ?? (await browser.context.newPage())
  const pageErrors = []
  const watch = (p) => p.on('pageerror', (error) => pageErrors.push(error.message))
  watch(page)
  let serve
  try {
    serve = await startPosWindow(page, dataDir)
    await page.goto(serve.url)
    // The sale screen shows once the start-up mode has opened the POS book.
    await page.getByTestId('pos-page').waitFor()
    await page.waitForFunction(() => typeof window.__psiCall === 'function')

    // a shift, two products (one in batches), a customer, a member, two salesmen, manual batches
    const opened = await psi(page, 'PsiPosOpenShift', 0, '收银员', 0, '')
    assert.ok(opened.success, JSON.stringify(opened))
    const ids = await saveProducts(page, [
      { code: 'M01', name: '鲜牛奶', unit: '盒', sale_price: 6.5 },
      { code: 'B02', name: '面包', unit: '个', sale_price: 8 },
    ])
    const customer = await psi(page, 'PsiSaveCustomer', { id: 0, name: '东街超市', status: 1 })
    assert.ok(customer.success, JSON.stringify(customer))
    const member = await psi(page, 'PsiVipMemberSave', { id: 0, name: '周八', phone: '13700008888', status: 1 })
    assert.ok(member.success, JSON.stringify(member))
    const staff = [1, 2].map((id) => ({ member_id: id, member_name: `店员${id}`, status: 1, remark: '' }))
    assert.ok((await industry(page, 'SaveCommissionStaff', { staff })).success)
    const config = await industry(page, 'SaveBatchConfig', {
      outbound_strategy: 'manual',
      alert_days: '30',
      block_expired_sale: 0,
      require_batch_inbound: 0,
    })
    assert.ok(config.success, JSON.stringify(config))
    const products = [{ product_id: ids['鲜牛奶'], batch_managed: 1, expiry_managed: 1, shelf_life_days: 0, status: 1 }]
    assert.ok((await industry(page, 'SaveBatchProduct', { products })).success)
    for (const batch_no of ['MILK-A', 'MILK-B']) {
      const adjusted = await industry(page, 'AdjustStockBatch', {
        product_id: ids['鲜牛奶'],
        warehouse_id: 1,
        batch_no,
        prod_date: today(),
        expire_date: '2099-12-31',
        delta_qty: 5,
      })
      assert.ok(adjusted.success, JSON.stringify(adjusted))
    }
    await screenReady(page, serve.url)
    await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()

    // parking an empty cart stores nothing
    await page.getByTestId('pos-hold').click()
    await expectNotice(page, '购物车为空，无需挂单')
    assert.equal(await stored(page, 'psi_pos_held_orders'), null)

    // fill the cart
    await page.getByTestId('pos-product').filter({ hasText: '鲜牛奶' }).click()
    await page.getByTestId('pos-product').filter({ hasText: '面包' }).click()
    await page.getByTestId('pos-customer').click()
    await page.locator('.el-select-dropdown__item:visible').filter({ hasText: '东街超市' }).click()
    await page.getByTestId('pos-member-open').click()
    await field(page, 'pos-member-search').fill('13700008888')
    await field(page, 'pos-member-search').press('Enter')
    await page.getByTestId('pos-member-result').filter({ hasText: '周八' }).click()
    await page.getByTestId('pos-member-name').filter({ hasText: '周八' }).waitFor()
    for (let i = 0; i < 2; i++) await page.getByTestId('pos-salesman-add').click()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="pos-salesman"]').length === 2)
    const milk = page.getByTestId('pos-line').filter({ hasText: '鲜牛奶' })
    await milk.locator('.el-select').click()
    await page.locator('.el-select-dropdown__item:visible').filter({ hasText: 'MILK-B' }).click()
    await page.getByTestId('pos-discount').fill('0.50')
    await page.getByPlaceholder('订单备注（可选）').fill('下午送货')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('pos-held-before') })

    // F9 parks it under the customer's name and empties the screen
    await page.getByTestId('pos-due').click()
    await page.keyboard.press('F9')
    await expectNotice(page, '已挂单：东街超市')
    assert.equal(await page.getByTestId('pos-line').count(), 0)
    assert.equal(await page.getByTestId('pos-member-name').count(), 0)
    assert.equal(await page.getByTestId('pos-salesman').count(), 0)
    assert.equal(await page.getByTestId('pos-discount').inputValue(), '')
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="pos-search"]') !== null)
    const held = JSON.parse(await stored(page, 'psi_pos_held_orders'))
    assert.equal(held.length, 1)
    assert.equal(held[0].name, '东街超市')
    assert.equal(held[0].cartBatches[String(ids['鲜牛奶'])], 'MILK-B')

    // the POS window ends and starts again with the same profile
    await browser.close()
    browser = await launchBrowser({ profile })
    page = browser.context.pages()[0] ?? (await browser.context.newPage())
    watch(page)
    await screenReady(page, serve.url)
    await page.getByTestId('pos-recall').filter({ hasText: '取单 (1)' }).waitFor()

    // F10 lists it; 取单 restores everything and removes the record
    await page.getByTestId('pos-due').click()
    await page.keyboard.press('F10')
    const item = page.getByTestId('pos-held-item')
    await item.waitFor({ state: 'visible' })
    assert.match(await item.innerText(), /东街超市/)
    assert.match(await item.innerText(), /2 种商品 · 2 件 · 总 ¥14\.50/)
    assert.match(await item.innerText(), /鲜牛奶、面包/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('pos-held-list') })
    await page.getByTestId('pos-held-take').click()
    await page.getByTestId('pos-held-body').waitFor({ state: 'hidden' })
    assert.equal(await page.getByTestId('pos-line').count(), 2)
    await page.getByTestId('pos-member-name').filter({ hasText: '周八' }).waitFor()
    assert.equal(await page.getByTestId('pos-salesman').count(), 2)
    assert.equal(await page.getByTestId('pos-discount').inputValue(), '0.50')
    assert.equal(await page.getByPlaceholder('订单备注（可选）').inputValue(), '下午送货')
    await page
      .getByTestId('pos-line')
      .filter({ hasText: '鲜牛奶' })
      .locator('.el-select')
      .filter({ hasText: 'MILK-B' })
      .waitFor()
    assert.match(await page.locator('.pos__field', { has: page.getByTestId('pos-customer') }).innerText(), /东街超市/)
    assert.equal(await stored(page, 'psi_pos_held_orders'), '[]')
    await page.getByTestId('pos-recall').filter({ hasText: '取单 (0)' }).waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('pos-held-restored') })

    // parked again without a customer: "挂单 1"; over a full cart 取单 asks first; 删除 asks and removes
    await page.getByTestId('pos-customer').click()
    await page.locator('.el-select-dropdown__item:visible').filter({ hasText: '散客' }).click()
    await page.getByTestId('pos-hold').click()
    await expectNotice(page, '已挂单：挂单 1')
    await page.getByTestId('pos-product').filter({ hasText: '面包' }).click()
    await page.getByTestId('pos-recall').click()
    await page.getByTestId('pos-held-take').click()
    await page.locator('.el-message-box').filter({ hasText: '当前购物车有商品，是否覆盖？' }).waitFor()
    await page
      .locator('.el-message-box')
      .getByRole('button', { name: /取消|Cancel/ })
      .click()
    await page.locator('.el-message-box').waitFor({ state: 'hidden' })
    assert.equal(await page.getByTestId('pos-held-item').count(), 1)
    await page.getByTestId('pos-held-delete').click()
    await page.locator('.el-message-box').filter({ hasText: '确定删除该挂单？' }).waitFor()
    await page
      .locator('.el-message-box')
      .getByRole('button', { name: /确定|OK/ })
      .click()
    await page.getByTestId('pos-held-body').filter({ hasText: '暂无挂单' }).waitFor()
    assert.equal(await stored(page, 'psi_pos_held_orders'), '[]')
    assert.deepEqual(pageErrors, [])
  } catch (error) {
    await page.screenshot({ path: artifactPath('pos-held-failure'), fullPage: true }).catch(() => undefined)
    throw error
  } finally {
    await browser.close()
    await serve?.stop()
    rmSync(profile, { recursive: true, force: true })
    rmSync(dataDir, { recursive: true, force: true })
  }
})

test(
  'the quick-key panel starts with the defaults, reads stored slots and edits them',
  withPage(async ({ page, pageErrors }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-keys-'))
    const serve = await startPosWindow(page, dataDir)
    try {
      await screenReady(page, serve.url)
      const slots = page.getByTestId('pos-quick-slot')
      await slots.first().waitFor()
      const actions = () => slots.evaluateAll((all) => all.map((b) => b.dataset.action ?? b.dataset.product ?? null))
      assert.deepEqual(await actions(), [
        'cash_drawer_open',
        'shift_panel',
        'customer',
        'hold',
        'recall',
        'round_down',
        null,
        null,
      ])

      // 开钱箱 without a shift: "请先开班" and the opening dialog
      await closeOpening(page)
      await slots.nth(0).click()
      await expectNotice(page, '请先开班')
      await page.getByTestId('pos-opening-body').waitFor({ state: 'visible' })
      await field(page, 'pos-opening-float').fill('0')
      await field(page, 'pos-opening-float').press('Enter')
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-quick-keys') })

      // with a shift it writes a drawer opening (type 6) and says so
      await slots.nth(0).click()
      await expectNotice(page, '✓ 已开钱箱')
      const shift = (await psi(page, 'PsiPosGetCurrentShift')).data
      const logs = (await psi(page, 'PsiPosListCashLogs', shift.id)).data
      assert.deepEqual(
        logs.filter((r) => r.type === 6).map((r) => [r.amount, r.remark]),
        [[0, '无销售开抽屉']],
      )

      // stored slots: the old drawer key, a product that is gone, an unknown action; two columns
      const ids = await saveProducts(page, [{ code: 'J01', name: '橙汁', unit: '瓶', sale_price: 4 }])
      await page.evaluate(
        ([juice]) => {
          localStorage.setItem(
            'psi_pos_quick_keys_v1',
            JSON.stringify([
              { type: 'action', action: 'cash_drawer', name: '开钱箱', icon: 'Wallet', color: '#dcfce7' },
              { product_id: 99999, name: '停产饮料', code: 'X', price: 3, unit: '瓶' },
              { type: 'action', action: 'launch_rocket', name: '火箭', icon: 'Rocket', color: '#ffffff' },
              { product_id: juice, name: '橙汁(旧)', code: 'J01', price: 3.5, unit: '瓶' },
            ]),
          )
          localStorage.setItem('psi_pos_quick_keys_cols', '2')
        },
        [ids['橙汁']],
      )
      await screenReady(page, serve.url)
      await page.getByTestId('pos-product').filter({ hasText: '橙汁' }).waitFor()
      await slots.first().waitFor()
      assert.equal(await slots.count(), 12)
      assert.deepEqual((await actions()).slice(0, 4), [
        'cash_drawer_open',
        '99999',
        'launch_rocket',
        String(ids['橙汁']),
      ])
      await slots.nth(1).click()
      await expectNotice(page, '商品已不存在：停产饮料')
      await slots.nth(2).click()
      await expectNotice(page, '未知动作：launch_rocket')
      // a product slot adds the product and takes its current name and price
      await slots.nth(3).click()
      await page.getByTestId('pos-line').filter({ hasText: '橙汁' }).waitFor()
      const refreshed = JSON.parse(await stored(page, 'psi_pos_quick_keys_v1'))
      assert.deepEqual([refreshed[3].name, refreshed[3].price], ['橙汁', 4])

      // editing: +格 adds two, a click cycles the colour, the chooser fills an empty slot
      await page.getByTestId('pos-quick-edit').click()
      await page.getByTestId('pos-quick-add').click()
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="pos-quick-slot"]').length === 14)
      await slots.nth(0).click()
      assert.equal(JSON.parse(await stored(page, 'psi_pos_quick_keys_v1'))[0].color, '#cffafe')
      await slots.nth(4).click()
      const chooser = page.locator('.el-dialog').filter({ hasText: '为快捷键 #5 选择内容' })
      await chooser.waitFor({ state: 'visible' })
      assert.match(await chooser.innerText(), /共 11 项系统功能/)
      const drawer = chooser.locator('[data-action="cash_drawer_open"]')
      assert.match(await drawer.innerText(), /已用/)
      assert.doesNotMatch(await chooser.locator('[data-action="cash_in"]').innerText(), /已用/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-quick-chooser') })
      await chooser.getByRole('tab', { name: '商品' }).click()
      await chooser.getByTestId('pos-quick-product-footer').filter({ hasText: '共 1 项商品' }).waitFor()
      assert.match(await chooser.getByTestId('pos-quick-choose-product').innerText(), /已用/)
      await chooser.getByRole('tab', { name: '系统功能' }).click()
      await chooser.locator('[data-action="cash_in"]').click()
      await chooser.waitFor({ state: 'hidden' })
      assert.equal((await actions())[4], 'cash_in')
      // Escape leaves edit mode; 清空 after its question leaves the empty panel
      await page.getByTestId('pos-quick-clear').click()
      await page.locator('.el-message-box').filter({ hasText: '确定清空所有快捷键？此操作不可恢复。' }).waitFor()
      await page
        .locator('.el-message-box')
        .getByRole('button', { name: /确定|OK/ })
        .click()
      await page.locator('.el-message-box').waitFor({ state: 'hidden' })
      await page.getByTestId('pos-due').click()
      await page.keyboard.press('Escape')
      await page.getByTestId('pos-quick-empty').filter({ hasText: '尚未配置快捷键' }).waitFor()
      assert.match(await page.getByTestId('pos-quick-empty').innerText(), /点此开始配置/)
      const cleared = JSON.parse(await stored(page, 'psi_pos_quick_keys_v1'))
      assert.equal(cleared.length, 14)
      assert.ok(cleared.every((s) => s === null))

      // the toggle hides the panel and remembers it
      await page.getByTestId('pos-quick-toggle').click()
      await page.getByTestId('pos-quick-keys').waitFor({ state: 'hidden' })
      assert.equal(await stored(page, 'psi_pos_quick_keys_visible'), '0')
      assert.deepEqual(pageErrors, [])
    } finally {
      await serve.stop()
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)

test(
  'the shift dialogs move cash, close with a count and list the history',
  withPage(async ({ page, pageErrors }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-shift-'))
    const serve = await startPosWindow(page, dataDir)
    try {
      await screenReady(page, serve.url)
      // End without a shift opens the opening dialog; a float of 100
      await closeOpening(page)
      await page.keyboard.press('End')
      await page.getByTestId('pos-opening-body').waitFor({ state: 'visible' })
      await field(page, 'pos-opening-float').fill('100')
      await field(page, 'pos-opening-float').press('Enter')
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      const shiftId = (await psi(page, 'PsiPosGetCurrentShift')).data.id

      // the panel from the header; cash in 0 is refused, 50 in and 20 out go through
      await page.getByTestId('pos-shift').click()
      const panel = page.getByTestId('pos-shift-panel-body')
      await panel.waitFor({ state: 'visible' })
      await page.getByTestId('pos-shift-open-cash-in').click()
      await field(page, 'pos-cash-in-amount').fill('0')
      await field(page, 'pos-cash-in-amount').press('Enter')
      await expectNotice(page, '存款金额需大于 0')
      await field(page, 'pos-cash-in-amount').fill('50')
      await page.getByTestId('pos-cash-in-submit').click()
      await expectNotice(page, '✓ 存款 ¥50.00')
      await page.getByTestId('pos-cash-in-body').waitFor({ state: 'hidden' })
      await page.getByTestId('pos-shift-open-cash-out').click()
      await page.getByTestId('pos-cash-out-body').filter({ hasText: '当前钱箱应有现金：¥150.00' }).waitFor()
      await field(page, 'pos-cash-out-amount').fill('-5')
      await field(page, 'pos-cash-out-amount').press('Enter')
      await expectNotice(page, '取款金额需大于 0')
      await field(page, 'pos-cash-out-amount').fill('20')
      await field(page, 'pos-cash-out-amount').press('Enter')
      await expectNotice(page, '✓ 取款 ¥20.00')
      // two cash sales of 30 and 12.5 reach the log through the back end
      for (const amount of [30, 12.5]) assert.ok((await psi(page, 'PsiPosRecordSale', shiftId, 0, amount)).success)
      await page.keyboard.press('Escape')
      await panel.waitFor({ state: 'hidden' })
      await page.keyboard.press('End')
      await panel.waitFor({ state: 'visible' })
      await page.getByTestId('pos-shift-expected').filter({ hasText: '¥172.50' }).waitFor()
      // the cash log is read after the shift's sums: all five rows once it is in
      await panel.getByText('最近 5 条').waitFor()
      const amounts = await page.getByTestId('pos-cash-log-amount').allInnerTexts()
      assert.ok(amounts.includes('−20.00'), amounts.join(' '))
      assert.ok(amounts.includes('+50.00'), amounts.join(' '))
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-shift-panel') })

      // closing: prefilled with 172.50; 169 is short by 3.5; a negative count is refused
      await page.getByTestId('pos-shift-open-closing').click()
      const count = field(page, 'pos-closing-count')
      await page.getByTestId('pos-closing-body').waitFor({ state: 'visible' })
      assert.equal(await count.inputValue(), '172.50')
      assert.equal(await page.getByTestId('pos-closing-diff').count(), 0)
      await count.fill('169')
      const diff = page.getByTestId('pos-closing-diff')
      await diff.filter({ hasText: '短款' }).waitFor()
      assert.match(await diff.innerText(), /短款 ¥3\.50/)
      assert.match(await diff.innerText(), /实点 ¥169\.00 < 应有 ¥172\.50/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-closing') })
      await count.fill('-1')
      await page.getByTestId('pos-closing-submit').click()
      await expectNotice(page, '实点金额需为非负数')
      await count.fill('169')
      await page.getByTestId('pos-closing-submit').click()
      await expectNotice(page, '✓ 已交班（短款 ¥3.50）')
      await page.getByTestId('pos-opening-body').waitFor({ state: 'visible' })
      await page.getByTestId('pos-shift').filter({ hasText: '未开班' }).waitFor()
      const first = (await psi(page, 'PsiPosListShifts', 50)).data.find((s) => s.id === shiftId)
      assert.equal(first.variance, -3.5)
      assert.equal(first.status, 1)

      // a count equal to the expected cash adds no bracket
      await field(page, 'pos-opening-float').fill('10')
      await field(page, 'pos-opening-float').press('Enter')
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      await page.getByTestId('pos-due').click()
      await page.keyboard.press('End')
      await page.getByTestId('pos-shift-open-closing').click()
      await page.getByTestId('pos-closing-body').waitFor({ state: 'visible' })
      assert.equal(await count.inputValue(), '10.00')
      await page.getByTestId('pos-closing-submit').click()
      await notice(page).filter({ hasText: '✓ 已交班' }).waitFor()
      assert.equal(await notice(page).innerText(), '✓ 已交班')
      await page.getByTestId('pos-opening-body').waitFor({ state: 'visible' })

      // a third shift stays open; the history lists it first as 开放
      await field(page, 'pos-opening-float').fill('5')
      await field(page, 'pos-opening-float').press('Enter')
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      await page.getByTestId('pos-shift').click()
      await page.getByTestId('pos-shift-open-history').click()
      const rows = page.getByTestId('pos-history-row')
      await page.getByTestId('pos-history-body').filter({ hasText: '最近 3 个班次' }).waitFor()
      const cells = async (i) => (await rows.nth(i).locator('td').allInnerTexts()).map((t) => t.trim())
      const open = await cells(0)
      assert.deepEqual([open[2], open[6], open[7], open[9]], ['—', '—', '—', '开放'])
      const closed = await cells(2)
      assert.deepEqual(closed.slice(3), ['¥100.00', '¥42.50', '¥172.50', '¥169.00', '−¥3.50', '2', '已结'])
      assert.deepEqual((await cells(1)).slice(6), ['¥10.00', '¥0.00', '0', '已结'])
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-shift-history') })

      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByTestId('pos-history-export').click(),
      ])
      assert.equal(download.suggestedFilename(), `POS班次_${today()}.csv`)
      const text = readFileSync(await download.path(), 'utf8')
      assert.ok(text.startsWith('\uFEFF'), 'byte-order mark')
      assert.ok(!text.includes('\r'), 'line feeds only')
      const lines = text
        .slice(1)
        .split('\n')
        .filter((l) => l !== '')
      assert.equal(lines[0], '收银员,开班时间,交班时间,备用金,销售收现,存入,取出,应有现金,实点现金,差异,订单数,状态')
      assert.equal(lines.length, 4)
      const cols = lines.map((l) => l.split(','))
      assert.ok(cols.every((c) => c.length === 12))
      assert.deepEqual(cols[1].slice(8), ['', '', '0', '开放'])
      assert.equal(cols[1][2], '')
      assert.deepEqual(cols[3].slice(3), [
        '100.00',
        '42.50',
        '50.00',
        '20.00',
        '172.50',
        '169.00',
        '-3.50',
        '2',
        '已结',
      ])
      assert.deepEqual(pageErrors, [])
    } finally {
      await serve.stop()
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)
