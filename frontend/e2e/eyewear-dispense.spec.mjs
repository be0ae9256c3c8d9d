import { test } from 'node:test'
import assert from 'node:assert/strict'
import { withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { action, ok, openPage, psi, shot } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const OWNER = { phone: '13800007777', email: 'dispense@shop.example', password: 'owner-pw', nick_name: '周店长' }
const running = serveWithFakeCloud({ accounts: [OWNER] })

/** Picks the first offer of an entity picker whose name holds `name`. */
async function pick(page, testid, name) {
  await page.getByTestId(testid).fill(name)
  await page.locator(`[data-testid="${testid}-list"] .suggest__row`, { hasText: name }).first().click()
}

/** A stock-tracked product with the given sale price; answers its id. */
async function addProduct(page, name, salePrice) {
  await ok(page, 'PsiSaveProduct', { id: 0, name, unit: '副', sale_price: salePrice, status: 1, track_stock: 1 })
  const found = (await ok(page, 'PsiListProducts', name)).find((p) => p.name === name)
  assert.ok(found, name)
  return found.id
}

/** A member whose wallet on the fake cloud holds `wallet`; answers the member's id. */
async function addMember(page, name, phone, wallet) {
  const saved = await ok(page, 'PsiVipMemberSave', { id: 0, name, phone, status: 1, source: 'manual' })
  await ok(page, 'PsiVipSummary', saved.id)
  const cloudId = running.cloud.vip.masterIds.get(`vip_member:${saved.id}`)
  assert.ok(cloudId > 0, 'the member has a cloud id')
  running.cloud.vip.wallets.set(cloudId, { ...wallet })
  return saved.id
}

/** The arguments of every call of `name` the page sends. */
function recordCalls(page, name) {
  const sent = []
  page.on('request', (request) => {
    if (!request.url().endsWith(`/api/call/${name}`)) return
    sent.push(JSON.parse(request.postData() ?? '[]'))
  })
  return sent
}

test(
  'dispensing: member and prescription, matched lenses, totals with stored value and points, completion and failures',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry: 'eyewear' })
    const made = await psi(page, 'PsiGenerateTestData', true)
    assert.equal(made.success, true, made.message)
    const login = await psi(page, 'AuthLogin', OWNER.phone, OWNER.password)
    assert.equal(login.success, true, login.message)

    // A lens with one power in stock and a frame, bought and approved.
    const lens = await addProduct(page, '非球面镜片', 180)
    const frame = await addProduct(page, '钛合金镜架', 250)
    await action(page, 'SaveProductSkus', {
      product_id: lens,
      skus: [{ attr1_name: 'SPH', attr1_value: '-2.00', attr2_name: 'CYL', attr2_value: '-0.50', sale_price: 250 }],
    })
    const [sku] = await action(page, 'ListProductSkus', { product_id: lens })
    const po = await ok(page, 'PsiSavePurchaseOrder', {
      id: 0,
      supplier_id: 0,
      supplier_name: '镜片供应商',
      warehouse_id: 0,
      remark: '',
      items: [
        {
          id: 0,
          product_id: lens,
          sku_id: sku.id,
          product_name: '非球面镜片',
          unit: '片',
          unit_factor: 1,
          quantity: 6,
          price: 80,
        },
        { id: 0, product_id: frame, product_name: '钛合金镜架', unit: '副', unit_factor: 1, quantity: 6, price: 90 },
      ],
    })
    await ok(page, 'PsiApprovePurchaseOrder', po.id)

    const wang = await addMember(page, '王芳', '13900002222', { balance: 200, points: 3000 })
    await addMember(page, '李雷', '13900003333', { balance: 100, points: 0 })
    const rx = { id: 0, customer_id: wang, optometrist: '李医生', rx_type: 'frame' }
    await action(page, 'SavePrescription', { ...rx, rx_date: '2025-06-01', od_sph: -1, os_sph: -1 })
    await action(page, 'SavePrescription', {
      ...rx,
      rx_date: '',
      od_sph: -2,
      od_cyl: -0.5,
      od_axis: 90,
      od_add: 0.75,
      os_sph: -2,
      os_cyl: -0.5,
      os_axis: 85,
    })
    const [newest] = await action(page, 'ListPrescriptions', { customer_id: wang })

    // A lens that has run out since the match would be offered disabled: the
    // matching lists only stock above 0, so one such row is added to its answer.
    await page.route('**/api/call/PsiIndustryCall', async (route) => {
      const [called] = JSON.parse(route.request().postData() ?? '[]')
      if (called !== 'MatchLensByRx') return route.continue()
      const response = await route.fetch()
      const answer = await response.json()
      answer.data?.od_matches?.push({
        product_id: lens,
        product_name: '缺货镜片',
        sku_id: 999999,
        sph: '-2.00',
        cyl: '-0.50',
        quantity: 0,
        sale_price: 300,
        location_id: 0,
        location: '',
      })
      return route.fulfill({ response, json: answer })
    })
    const dispensed = recordCalls(page, 'PsiEyewearDispense')

    const view = await openPage(page, 'dispense', 'dispense-page')
    await view.getByTestId('dispense-rx-hint').getByText('请先选择会员').waitFor()
    await view.getByTestId('dispense-lines-empty').waitFor()
    assert.equal(await view.getByTestId('dispense-submit').isDisabled(), true)
    await view.getByTestId('dispense-match').click()
    await view.getByTestId('dispense-failure').getByText('请先选择处方').waitFor()

    // The member brings the newest prescription and the wallet.
    await pick(page, 'dispense-member-picker', '王芳')
    await view.getByTestId('dispense-balance').getByText('余额 ¥200.00').waitFor()
    await view.getByTestId('dispense-points').getByText('积分 3000').waitFor()
    const buttons = view.getByTestId('dispense-rx-button')
    await buttons.nth(1).waitFor()
    assert.match(await buttons.first().innerText(), new RegExp(newest.rx_no))
    assert.match(await buttons.first().innerText(), /OD -2\.00\/-0\.50 · OS -2\.00\/-0\.50/)
    assert.match((await buttons.first().getAttribute('class')) ?? '', /active/)
    assert.doesNotMatch((await buttons.nth(1).getAttribute('class')) ?? '', /active/)

    // Matching: the lens out of stock cannot be added, the one in stock adds its line.
    await view.getByTestId('dispense-match').click()
    const dialog = page.getByTestId('dispense-match-dialog')
    await dialog.waitFor()
    const odRows = dialog.getByTestId('dispense-match-od').getByTestId('dispense-match-row')
    await odRows.nth(1).waitFor()
    const soldOut = odRows.filter({ hasText: '缺货镜片' })
    const inStock = odRows.filter({ hasText: '非球面镜片' })
    assert.equal(await soldOut.getByTestId('dispense-match-add').isDisabled(), true)
    assert.match(await inStock.innerText(), /-2\.00\/-0\.50\s+6\s+未绑定\s+¥250\.00/)
    await shot(page, 'eyewear-dispense-match')
    await inStock.getByTestId('dispense-match-add').click()
    const lines = view.getByTestId('dispense-line')
    await lines.first().waitFor()
    assert.equal(await dialog.isVisible(), true, 'the dialog stays open')
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })
    assert.match(await lines.first().innerText(), /镜片\(右\)\s+非球面镜片 -2\.00\/-0\.50/)

    // A frame from the picker at its sale price; lines of 500 with a fee of 30.
    await view.getByTestId('dispense-add-frame').click()
    await pick(page, 'dispense-product', '钛合金镜架')
    await lines.nth(1).waitFor()
    await view.getByTestId('dispense-product-close').click()
    assert.match(await lines.nth(1).innerText(), /镜架\s+钛合金镜架/)
    assert.equal(await lines.nth(1).getByTestId('dispense-line-price').locator('input').inputValue(), '250.00')
    assert.equal(await view.getByTestId('dispense-need-processing').isChecked(), true)
    await view.getByTestId('dispense-fee').locator('input').fill('30')
    await view.getByTestId('dispense-total').getByText('合计 ¥530.00', { exact: true }).waitFor()
    await view.getByTestId('dispense-points-text').getByText('积分抵现（持有 3000 分，100分=1元）').waitFor()
    await view.getByTestId('dispense-use-points').check()
    await view.getByTestId('dispense-points-text').getByText('积分抵现（用 3000 分抵 ¥30.00）').waitFor()
    await view.getByTestId('dispense-stored-value').locator('input').fill('250')
    await view.getByTestId('dispense-total').getByText('合计 ¥530.00 − 储值 ¥200.00 − 积分 ¥30.00').waitFor()
    assert.equal(await view.getByTestId('dispense-due').innerText(), '应收 ¥300.00')
    assert.equal(await view.getByTestId('dispense-pay-method').locator('.el-select__placeholder').innerText(), '现金')
    await shot(page, 'eyewear-dispense-form')

    await view.getByTestId('dispense-submit').click()
    const done = view.getByTestId('dispense-done')
    await done.getByText('配镜开单完成').waitFor()
    const [request] = dispensed.at(-1)
    assert.deepEqual(
      [request.points_used, request.points_value, request.balance_amount, request.pay_lines],
      [3000, 30, 200, [{ pay_method: 'cash', amount: 300 }]],
    )
    assert.deepEqual(
      [request.member_id, request.prescription_id, request.warehouse_id, request.order_date, request.package_id],
      [wang, newest.id, 0, '', 0],
    )
    assert.deepEqual(
      request.items.map((i) => [i.item_type, i.product_name, i.sku_id, i.axis, i.add_power, i.unit, i.remark]),
      [
        ['lens_od', '非球面镜片 -2.00/-0.50', sku.id, 90, 0.75, '', '右眼'],
        ['frame', '钛合金镜架', 0, 0, 0, '', ''],
      ],
    )
    assert.deepEqual([request.process_fee, request.need_processing, request.process_mode], [30, true, 'self'])

    const orderNo = (await done.getByTestId('dispense-done-order').innerText()).trim()
    assert.match(orderNo, /^SO\d+$/)
    assert.equal(
      (await done.getByTestId('dispense-done-sale').innerText()).trim(),
      `销售单：${orderNo}（已审核出库并收款 ¥530.00）`,
    )
    assert.match(
      (await done.getByTestId('dispense-done-processing').innerText()).trim(),
      /^加工单：PO\d{11}（已关联销售单，可在配镜加工单页面跟踪）$/,
    )
    assert.equal(await done.getByTestId('dispense-done-warnings').count(), 0)
    await shot(page, 'eyewear-dispense-done')

    // The order link opens the sales page on that order.
    await done.getByTestId('dispense-done-order').click()
    await page.getByTestId('orders-sales').waitFor({ state: 'visible' })
    await page.waitForFunction(
      (no) => document.querySelector('[data-testid="orders-sales"] input[data-testid="orders-search"]')?.value === no,
      orderNo,
    )
    await page.getByTestId('orders-sales').getByText(orderNo).waitFor()

    // "继续开单" empties the form.
    await openPage(page, 'dispense', 'dispense-page')
    await done.getByTestId('dispense-continue').click()
    await view.getByTestId('dispense-rx-hint').getByText('请先选择会员').waitFor()
    await view.getByTestId('dispense-lines-empty').waitFor()
    assert.equal(await page.getByTestId('dispense-member-picker').inputValue(), '')
    assert.equal(await view.getByTestId('dispense-need-processing').isChecked(), true)
    assert.equal(await view.getByTestId('dispense-fee').locator('input').inputValue(), '0.00')

    // A payment that cannot be registered: the sale is done, but not "并收款".
    await pick(page, 'dispense-member-picker', '王芳')
    await view.getByTestId('dispense-rx-button').first().waitFor()
    await view.getByTestId('dispense-add-frame').click()
    await pick(page, 'dispense-product', '钛合金镜架')
    await lines.first().waitFor()
    await view.getByTestId('dispense-need-processing').uncheck()
    await view.getByTestId('dispense-due').getByText('应收 ¥250.00').waitFor()
    const cash = (await ok(page, 'PsiListPayMethods')).find((m) => m.code === 'cash')
    assert.ok(cash, 'the book has the cash method')
    await ok(page, 'PsiSavePayMethod', { ...cash, status: 0 })
    await view.getByTestId('dispense-submit').click()
    await done.getByText('配镜开单完成').waitFor()
    const warnings = await done.getByTestId('dispense-done-warnings').locator('li').allInnerTexts()
    assert.equal(warnings.length, 1)
    assert.match(warnings[0], /^收款登记失败：/)
    assert.match(await done.getByTestId('dispense-done-sale').innerText(), /（已审核出库 ¥250\.00）$/)
    assert.doesNotMatch(await done.getByTestId('dispense-done-sale').innerText(), /并收款/)
    assert.equal(await done.getByTestId('dispense-done-processing').count(), 0)
    await shot(page, 'eyewear-dispense-payment-warning')
    await ok(page, 'PsiSavePayMethod', { ...cash, status: 1 })
    await done.getByTestId('dispense-continue').click()

    // The wallet refuses a stored-value payment after the order was approved:
    // the order is named with its link and the form stays locked.
    running.cloud.vip.refusals.set('consume', '服务维护中')
    try {
      await pick(page, 'dispense-member-picker', '李雷')
      await view.getByTestId('dispense-balance').getByText('余额 ¥100.00').waitFor()
      await view.getByTestId('dispense-rx-hint').getByText('该会员暂无历史处方，可点击「新开处方」').waitFor()
      // The inline form saves a prescription for the member and chooses it.
      await view.getByTestId('dispense-rx-new').click()
      const rxForm = view.getByTestId('dispense-rx-form')
      assert.equal(
        await rxForm
          .getByTestId('dispense-rx-date')
          .locator('input')
          .inputValue()
          .then((d) => d.length),
        10,
      )
      await rxForm.getByTestId('dispense-rx-od-sph').fill('-1.5')
      await rxForm.getByTestId('dispense-rx-os-cyl').fill('-0.25')
      await rxForm.getByTestId('dispense-rx-save').click()
      await rxForm.waitFor({ state: 'hidden' })
      const saved = view.getByTestId('dispense-rx-button')
      await saved
        .first()
        .getByText(/OD -1\.50\/0\.00 · OS 0\.00\/-0\.25/)
        .waitFor()
      assert.match((await saved.first().getAttribute('class')) ?? '', /active/)

      await view.getByTestId('dispense-add-care').click()
      await pick(page, 'dispense-product', '钛合金镜架')
      await lines.first().waitFor()
      assert.match(await lines.first().innerText(), /护理品\s+钛合金镜架/)
      await view.getByTestId('dispense-stored-value').locator('input').fill('100')
      await view.getByTestId('dispense-due').getByText('应收 ¥150.00').waitFor()
      const before = dispensed.length
      await view.getByTestId('dispense-submit').click()
      const failure = view.getByTestId('dispense-locked')
      await failure.getByText('已审核出库，但会员储值/积分入账失败：').waitFor()
      const failedNo = (await failure.getByTestId('dispense-failure-order').innerText()).trim()
      assert.match(failedNo, /^SO\d+$/)
      assert.notEqual(failedNo, orderNo)
      assert.match(
        (await failure.innerText()).trim(),
        new RegExp(`^销售单 ${failedNo} 已审核出库，但会员储值/积分入账失败：服务维护中$`),
      )
      assert.equal(await view.getByTestId('dispense-submit').isDisabled(), true)
      await view.getByTestId('dispense-submit').click({ force: true })
      assert.equal(dispensed.length, before + 1, 'a locked form sends nothing')
      await failure.scrollIntoViewIfNeeded()
      await shot(page, 'eyewear-dispense-locked')

      await view.getByTestId('dispense-locked-continue').click()
      await failure.waitFor({ state: 'hidden' })
      await view.getByTestId('dispense-lines-empty').waitFor()
      await pick(page, 'dispense-member-picker', '李雷')
      await view.getByTestId('dispense-add-frame').click()
      await pick(page, 'dispense-product', '钛合金镜架')
      await lines.first().waitFor()
      assert.equal(await view.getByTestId('dispense-submit').isDisabled(), false)
    } finally {
      running.cloud.vip.refusals.clear()
    }

    // The right-click menu of a line and of the page.
    await lines.first().click({ button: 'right' })
    const menu = page.getByTestId('context-menu')
    await menu.waitFor()
    assert.deepEqual(
      (await menu.locator('.context-menu__item').allInnerTexts()).map((t) => t.trim()),
      ['删除该明细行', '清空全部明细', '重置整个表单', '套餐管理', '加工单列表'],
    )
    await shot(page, 'eyewear-dispense-menu')
    await page.getByTestId('dispense-menu-delete').click()
    await view.getByTestId('dispense-lines-empty').waitFor()
    await view.getByTestId('dispense-payment').click({ button: 'right' })
    await menu.waitFor()
    assert.deepEqual(
      (await menu.locator('.context-menu__item').allInnerTexts()).map((t) => t.trim()),
      ['清空全部明细', '重置整个表单', '套餐管理', '加工单列表'],
    )
    assert.match((await page.getByTestId('dispense-menu-clear').getAttribute('class')) ?? '', /is-disabled/)
    await page.getByTestId('dispense-menu-reset').click()
    assert.equal(await page.getByTestId('dispense-member-picker').inputValue(), '')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
