import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { action, chooseOption, confirmBox, fillPicker, ok, openPage, shot, toast } from './module-pages.mjs'
import { defaultWarehouse, enterWarehousingBook, saveNode } from './warehousing-book.mjs'

const running = serveForTests()

/** The text an element-plus select shows as chosen. */
const chosenText = (select) => select.locator('.el-select__placeholder:not(.is-transparent)').innerText()

// Names with markup, which the pages must show as plain text.
const LESSEE = '<b>云杉</b>物流'
const OTHER_LESSEE = '青禾贸易'
const ZONE = 'A区'
const AREA = '<i>冷藏</i>区'

/** Two customers and a zone with an area under it in the default warehouse. */
async function fixture(page) {
  const warehouse = await defaultWarehouse(page)
  const lessee = await ok(page, 'PsiSavePartner', { name: LESSEE, status: 1 })
  const other = await ok(page, 'PsiSavePartner', { name: OTHER_LESSEE, status: 1 })
  const zone = await saveNode(page, warehouse.id, 0, 'zone', ZONE, 'A')
  const area = await saveNode(page, warehouse.id, zone.id, 'area', AREA, 'A-C')
  return { warehouse, lessee, other, zone, area }
}

const leaseRow = (page, no) => page.locator(`[data-testid="lease-row"][data-no="${no}"]`)

test(
  'a lease is made in the editor, billed by the month, terminated and kept from deletion',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '云岭仓储')
    const { warehouse, lessee, area } = await fixture(page)

    await openPage(page, 'wh_lease', 'lease-page')
    await page.getByTestId('lease-empty').getByText('暂无租约').waitFor({ state: 'visible' })
    assert.equal(await chosenText(page.getByTestId('lease-warehouse')), warehouse.name)

    // A new lease starts by the month, one month, billed monthly, without a status choice.
    await page.getByTestId('lease-new').click()
    const editor = page.getByTestId('lease-editor')
    await editor.waitFor({ state: 'visible' })
    assert.equal(await chosenText(editor.getByTestId('lease-fee-mode')), '按月(元/月)')
    assert.equal(await chosenText(editor.getByTestId('lease-cycle')), '按月')
    assert.equal(await editor.getByTestId('lease-qty-label').innerText(), '月数')
    assert.equal(await editor.getByTestId('lease-qty').inputValue(), '1')
    assert.equal(await editor.getByTestId('lease-status').count(), 0)

    // Without a lessee nothing is sent.
    await page.getByTestId('lease-save').click()
    await editor.getByTestId('lease-editor-error').getByText('请选择承租客户').waitFor({ state: 'visible' })
    assert.deepEqual(await action(page, 'ListLeases', { warehouse_id: warehouse.id }), [])

    await chooseOption(page, editor.getByTestId('lease-partner'), '云杉')
    assert.equal(await chosenText(editor.getByTestId('lease-partner')), LESSEE)
    // The area is offered indented under its zone, by its name as text.
    await editor.getByTestId('lease-location').click()
    const areaOption = page.locator('.el-select-dropdown__item:visible', { hasText: '冷藏' })
    assert.equal(await areaOption.locator('.location-option > span').first().innerText(), AREA)
    const indent = await areaOption.locator('.location-option').evaluate((e) => e.style.paddingLeft)
    assert.equal(indent, '14px')
    await areaOption.click()
    await fillPicker(editor.getByTestId('lease-start'), '2025-01-31')
    await fillPicker(editor.getByTestId('lease-end'), '2025-04-30')
    await editor.getByTestId('lease-rate').fill('1200')
    await editor.getByTestId('lease-qty').fill('5')
    assert.equal(await editor.getByTestId('lease-amount').innerText(), '6000.00')
    await editor.getByTestId('lease-deposit').fill('500')

    // A flat fee bills a quantity of 1 that cannot be changed.
    await chooseOption(page, editor.getByTestId('lease-fee-mode'), '固定包干')
    const qty = editor.getByTestId('lease-qty')
    assert.equal(await qty.inputValue(), '1')
    assert.ok(await qty.isDisabled(), 'the quantity is locked')
    assert.equal(await editor.getByTestId('lease-qty-label').innerText(), '数量')
    assert.equal(await editor.getByTestId('lease-amount').innerText(), '1200.00')
    await shot(page, 'warehousing-lease-editor')
    await page.getByTestId('lease-save').click()
    await toast(page, '保存成功')
    await editor.waitFor({ state: 'hidden' })

    const [saved] = await action(page, 'ListLeases', { warehouse_id: warehouse.id })
    assert.equal(saved.partner_id, lessee.id)
    assert.equal(saved.location_id, area.id)
    assert.equal(saved.fee_mode, 'flat')
    assert.equal(saved.bill_qty, 1)
    assert.equal(saved.rate, 1200)
    assert.equal(saved.deposit, 500)
    assert.equal(saved.billing_cycle, 'monthly')
    assert.equal(saved.status, 'active')
    assert.match(saved.lease_no, /^LS\d{14}$/)

    const row = leaseRow(page, saved.lease_no)
    await row.waitFor({ state: 'visible' })
    assert.equal(await row.getByTestId('lease-row-partner').innerText(), LESSEE)
    assert.equal(await row.getByTestId('lease-row-scope').innerText(), AREA)
    assert.equal(await row.getByTestId('lease-row-rate').innerText(), '1200.00 × 1 = 1200.00')
    assert.equal(await row.getByTestId('lease-row-status').innerText(), '生效中')
    await row.getByText('固定包干').waitFor({ state: 'visible' })
    await row.getByText('2025-01-31 ~ 2025-04-30').waitFor({ state: 'visible' })

    // Monthly bills from the 31st run over into the next month; the last ends with the lease.
    await row.getByTestId('lease-generate').click()
    await toast(page, '已生成 3 期账单')
    const bills = await action(page, 'ListLeaseBills', { lease_id: saved.id })
    assert.deepEqual(
      bills.map((b) => [b.period_start, b.period_end, b.amount]),
      [
        ['2025-04-03', '2025-04-30', 1200],
        ['2025-03-03', '2025-04-02', 1200],
        ['2025-01-31', '2025-03-02', 1200],
      ],
    )
    await row.getByTestId('lease-generate').click()
    await toast(page, '已生成 0 期账单')

    // The editor of a saved lease offers its status.
    await row.getByTestId('lease-edit').click()
    await editor.waitFor({ state: 'visible' })
    assert.equal(await chosenText(editor.getByTestId('lease-status')), '生效中')
    assert.equal(await chosenText(editor.getByTestId('lease-partner')), LESSEE)
    assert.ok(await editor.getByTestId('lease-qty').isDisabled())
    await page.locator('.el-dialog:visible').getByRole('button', { name: '取消' }).click()
    await editor.waitFor({ state: 'hidden' })

    // Termination asks first; a terminated lease offers no termination and gets no new bills.
    await row.getByTestId('lease-terminate').click()
    await confirmBox(page, '确认终止该租约?终止后不再生成新账单。')
    await toast(page, '租约已终止')
    await row.getByTestId('lease-row-status').getByText('已终止').waitFor({ state: 'visible' })
    assert.equal(await row.getByTestId('lease-terminate').count(), 0)
    await row.getByTestId('lease-generate').click()
    await toast(page, '租约已终止，不再生成账单')

    // A billed lease is not deleted.
    await row.getByTestId('lease-delete').click()
    await confirmBox(page, '确认删除该租约?')
    await toast(page, '该租约已生成账单,不能删除(可改为终止)')
    assert.equal((await action(page, 'ListLeases', { warehouse_id: warehouse.id })).length, 1)

    // A lease of the whole warehouse, never billed, is deleted. Lease numbers
    // are stamped to the second, so the next one is made in a later second.
    await page.waitForFunction((no) => {
      const d = new Date()
      const pad = (n) => String(n).padStart(2, '0')
      const stamp = `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}`
      return stamp + pad(d.getHours()) + pad(d.getMinutes()) + pad(d.getSeconds()) > no.slice(2)
    }, saved.lease_no)
    await page.getByTestId('lease-new').click()
    await editor.waitFor({ state: 'visible' })
    await chooseOption(page, editor.getByTestId('lease-partner'), OTHER_LESSEE)
    await chooseOption(page, editor.getByTestId('lease-scope'), '整仓')
    await chooseOption(page, editor.getByTestId('lease-cycle'), '按季')
    await editor.getByTestId('lease-rate').fill('300')
    await page.getByTestId('lease-save').click()
    await toast(page, '保存成功')
    await editor.waitFor({ state: 'hidden' })
    const whole = (await action(page, 'ListLeases', { warehouse_id: warehouse.id }))[0]
    assert.equal(whole.scope_type, 'whole')
    const wholeRow = leaseRow(page, whole.lease_no)
    await wholeRow.waitFor({ state: 'visible' })
    assert.equal(await wholeRow.getByTestId('lease-row-scope').innerText(), '整仓')
    await wholeRow.getByText('按季').waitFor({ state: 'visible' })
    await shot(page, 'warehousing-lease-list')

    // Without dates no bill is made.
    await wholeRow.getByTestId('lease-generate').click()
    await toast(page, '请先填写租约起止日期再生成账单')
    await wholeRow.getByTestId('lease-delete').click()
    await confirmBox(page, '确认删除该租约?')
    await toast(page, '已删除')
    await wholeRow.waitFor({ state: 'detached' })
    await row.waitFor({ state: 'visible' })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

const billRow = (page, start) => page.locator(`[data-testid="bill-row"][data-start="${start}"]`)

/** The three totals shown on the bill page. */
async function totals(page) {
  return Promise.all(
    ['bill-total-amount', 'bill-total-paid', 'bill-total-unpaid'].map((id) => page.getByTestId(id).innerText()),
  )
}

test(
  'receipts against lease bills propose what is owed, mark the bills and move the totals',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '石桥仓储')
    const { warehouse, lessee, other } = await fixture(page)
    // The receipt proposes the first active pay method.
    const methods = await ok(page, 'PsiListPayMethods')
    const active = methods.filter((m) => m.status === 1)
    assert.ok(active.length >= 2, 'the book has pay methods')
    await ok(page, 'PsiSavePayMethod', { ...active[0], status: 0 })
    const proposedMethod = active[1]

    const lease = await action(page, 'SaveLease', {
      lease_no: 'LS-A',
      partner_id: lessee.id,
      warehouse_id: warehouse.id,
      start_date: '2025-01-01',
      end_date: '2025-02-28',
      fee_mode: 'by_area',
      rate: 12.5,
      bill_qty: 8,
    })
    await action(page, 'GenerateLeaseBills', { lease_id: lease.id })
    // A bill of another warehouse stays off this warehouse's list.
    const store = await ok(page, 'PsiSaveWarehouse', { name: '二号库', status: 1 })
    const elsewhere = await action(page, 'SaveLease', {
      lease_no: 'LS-B',
      partner_id: other.id,
      warehouse_id: store.id,
      start_date: '2025-01-01',
      end_date: '2025-01-31',
      fee_mode: 'flat',
      rate: 999,
    })
    await action(page, 'GenerateLeaseBills', { lease_id: elsewhere.id })

    await openPage(page, 'wh_lease_bill', 'lease-bill-page')
    const january = billRow(page, '2025-01-01')
    const february = billRow(page, '2025-02-01')
    await january.waitFor({ state: 'visible' })
    assert.equal(await page.getByTestId('bill-row').count(), 2)
    assert.deepEqual(await page.getByTestId('bill-row').evaluateAll((rows) => rows.map((r) => r.dataset.start)), [
      '2025-02-01',
      '2025-01-01',
    ])
    assert.equal(await january.getByTestId('bill-row-partner').innerText(), LESSEE)
    assert.equal(await january.getByTestId('bill-row-period').innerText(), '2025-01-01 ~ 2025-01-31')
    assert.equal(await january.getByTestId('bill-row-amount').innerText(), '100.00')
    assert.equal(await january.getByTestId('bill-row-status').innerText(), '未收')
    await january.getByText('按面积(元/㎡)').waitFor({ state: 'visible' })
    assert.deepEqual(await totals(page), ['200.00', '0.00', '200.00'])

    // The dialog proposes what is owed, the pay method and today.
    await january.getByTestId('bill-receive').click()
    const dialog = page.getByTestId('lease-receipt')
    await dialog.waitFor({ state: 'visible' })
    const amount = dialog.getByTestId('lease-receipt-amount')
    assert.equal(await amount.inputValue(), '100.00')
    const method = dialog.getByTestId('lease-receipt-method')
    await method.locator('.el-select__placeholder:not(.is-transparent)', { hasText: proposedMethod.name }).waitFor()
    const today = await page.evaluate(() => {
      const d = new Date()
      const pad = (n) => String(n).padStart(2, '0')
      return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
    })
    assert.equal(await dialog.getByTestId('lease-receipt-date').locator('input').inputValue(), today)

    // An empty or zero amount is refused in the dialog.
    for (const typed of ['', '0']) {
      await amount.fill(typed)
      await page.getByTestId('lease-receipt-save').click()
      await dialog.getByTestId('lease-receipt-error').getByText('请输入收款金额').waitFor({ state: 'visible' })
    }
    assert.equal((await action(page, 'ListLeaseBills', { warehouse_id: warehouse.id, only_unpaid: true })).length, 2)

    // A part of the bill leaves it partly paid.
    await amount.fill('40')
    await shot(page, 'warehousing-lease-receipt')
    await page.getByTestId('lease-receipt-save').click()
    await toast(page, '收款已登记')
    await dialog.waitFor({ state: 'hidden' })
    await january.getByTestId('bill-row-status').getByText('部分收款').waitFor({ state: 'visible' })
    assert.equal(await january.getByTestId('bill-row-paid').innerText(), '40.00')
    assert.deepEqual(await totals(page), ['200.00', '40.00', '160.00'])

    // The rest, as proposed, settles it.
    await january.getByTestId('bill-receive').click()
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await amount.inputValue(), '60.00')
    await page.getByTestId('lease-receipt-save').click()
    await toast(page, '收款已登记')
    await dialog.waitFor({ state: 'hidden' })
    await january.getByTestId('bill-row-status').getByText('已收').waitFor({ state: 'visible' })
    assert.equal(await january.getByTestId('bill-row-paid').innerText(), '100.00')
    assert.equal(await january.getByTestId('bill-receive').count(), 0)
    assert.deepEqual(await totals(page), ['200.00', '100.00', '100.00'])
    await shot(page, 'warehousing-lease-bills')

    // Each receipt is a payment of the bill.
    const [, januaryBill] = await action(page, 'ListLeaseBills', { warehouse_id: warehouse.id })
    assert.equal(januaryBill.period_start, '2025-01-01')
    const receipts = await ok(page, 'PsiListPayments', 'wh_lease_bill', januaryBill.id)
    assert.deepEqual(
      receipts.map((r) => [r.amount, r.pay_method, r.pay_date]).sort((a, b) => a[0] - b[0]),
      [
        [40, proposedMethod.code, today],
        [60, proposedMethod.code, today],
      ],
    )

    // Only what is still owed.
    await page.getByTestId('bill-only-unpaid').click()
    await january.waitFor({ state: 'detached' })
    await february.waitFor({ state: 'visible' })
    assert.deepEqual(await totals(page), ['100.00', '0.00', '100.00'])

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
