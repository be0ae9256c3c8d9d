import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, startServe, withPage } from './harness.mjs'
import { startFakeCloud } from './fake-cloud.mjs'
import { expectNotice, field, notice, psi, startPosWindow as startPosWindowFor } from './pos-window.mjs'

const startPosWindow = (page, dataDir) => startPosWindowFor(page, dataDir, '东街门店')

test(
  'the POS screen opens a shift, scans products into the cart and answers its keys',
  withPage(async ({ page, pageErrors }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-'))
    const serve = await startPosWindow(page, dataDir)
    try {
      await page.goto(serve.url)
      await page.getByTestId('pos-page').waitFor()
      assert.match(await page.getByTestId('title-bar').innerText(), /POS 收银\s*— 东街门店/)

      // no open shift: the opening dialog opens by itself
      const opening = page.getByTestId('pos-opening-body')
      await opening.waitFor({ state: 'visible' })
      assert.match(await page.getByTestId('pos-shift').innerText(), /未开班 · 点此开班/)
      assert.match(await page.getByTestId('pos-checkout').innerText(), /请先开班 \/ 启用钱箱/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-opening') })

      // Escape closes it, End (without a shift) and the header open it again
      await page.keyboard.press('Escape')
      await opening.waitFor({ state: 'hidden' })
      await page.keyboard.press('End')
      await opening.waitFor({ state: 'visible' })
      await page.keyboard.press('Escape')
      await opening.waitFor({ state: 'hidden' })
      await page.getByTestId('pos-shift').click()
      await opening.waitFor({ state: 'visible' })

      await page.getByTestId('pos-opening-submit').click()
      await expectNotice(page, '备用金需为非负数')
      await notice(page).waitFor({ state: 'hidden' })
      await field(page, 'pos-opening-float').fill('-1')
      await field(page, 'pos-opening-float').press('Enter')
      await expectNotice(page, '备用金需为非负数')
      assert.ok(await opening.isVisible())

      await field(page, 'pos-opening-float').fill('0')
      await field(page, 'pos-opening-float').press('Enter')
      await expectNotice(page, '✓ 已开班 (备用金 ¥0.00)')
      await opening.waitFor({ state: 'hidden' })
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      assert.match(await page.getByTestId('pos-shift').innerText(), /已开班 · 收银员/)
      const current = await psi(page, 'PsiPosGetCurrentShift')
      assert.equal(current.data?.opening_cash, 0, JSON.stringify(current))

      // products: one with a barcode and a price, one without a price
      for (const product of [
        { code: 'W001', name: '矿泉水', unit: '瓶', barcode: '6901234567892', sale_price: 2.5 },
        { code: 'T002', name: '绿茶', unit: '瓶', barcode: '6901234567908', sale_price: 0 },
        { code: 'C003', name: '苏打饼干', unit: '', barcode: '', sale_price: 25.9 },
      ]) {
        const saved = await psi(page, 'PsiSaveProduct', { id: 0, status: 1, ...product })
        assert.ok(saved.success, JSON.stringify(saved))
      }
      await page.getByTestId('pos-refresh').click()
      await page.getByTestId('pos-product').filter({ hasText: '绿茶' }).waitFor()

      const search = field(page, 'pos-search')
      const lines = page.getByTestId('pos-line')
      await search.fill('6901234567892')
      await search.press('Enter')
      await lines.first().waitFor()
      assert.equal(await search.inputValue(), '')
      assert.equal(await lines.count(), 1)
      assert.match(await lines.first().innerText(), /矿泉水/)

      await search.fill('6901234567892')
      await search.press('Enter')
      await page.waitForFunction(() => document.querySelector('[data-testid="pos-line-quantity"] input')?.value === '2')
      assert.equal(await lines.count(), 1)
      assert.match(await page.getByTestId('pos-line-amount').innerText(), /¥5\.00/)
      assert.match(await page.getByTestId('pos-checkout').innerText(), /结算 ¥5\.00/)

      await page.getByTestId('pos-product').filter({ hasText: '绿茶' }).click()
      await expectNotice(page, '该商品未设置售价，请先到 商品管理 配置')
      assert.equal(await lines.count(), 1)

      await search.fill('NOPE-42')
      await search.press('Enter')
      await expectNotice(page, '未找到匹配商品：NOPE-42')
      assert.equal(await search.inputValue(), 'NOPE-42')

      // F3 to F6 pick the first four pay methods
      await page.getByTestId('pos-due').click()
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press(`F${i + 3}`)
        await page.waitForFunction(
          (n) => document.querySelectorAll('.pos__pay')[n]?.getAttribute('aria-pressed') === 'true',
          i,
        )
      }
      assert.equal(await page.locator('.pos__pay[aria-pressed="true"]').count(), 1)

      // F2 focuses the search field and selects its text
      await page.getByTestId('pos-due').click()
      await page.keyboard.press('F2')
      const focus = await page.evaluate(() => {
        const el = document.activeElement
        return {
          test: el?.closest('[data-testid]')?.getAttribute('data-testid'),
          start: el?.selectionStart,
          end: el?.selectionEnd,
        }
      })
      assert.deepEqual(focus, { test: 'pos-search', start: 0, end: 'NOPE-42'.length })

      // Escape closes the help before the price editor
      await page.getByTestId('pos-line-price').click()
      const editor = page.getByTestId('pos-price-editor')
      await editor.waitFor({ state: 'visible' })
      await page.keyboard.press('F1')
      const help = page.getByTestId('pos-help-lines')
      await help.waitFor({ state: 'visible' })
      assert.match(await help.innerText(), /F2\s+聚焦扫码 \/ 搜索框/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-help') })
      await page.keyboard.press('Escape')
      await help.waitFor({ state: 'hidden' })
      assert.ok(await editor.isVisible(), 'the price editor closed with the help')
      await page.keyboard.press('Escape')
      await editor.waitFor({ state: 'hidden' })
      assert.match(await page.getByTestId('pos-line-price').innerText(), /¥2\.50/)

      // a typed price is kept and marks the line
      await page.getByTestId('pos-line-price').click()
      await editor.fill('3')
      await editor.press('Enter')
      await page.getByTestId('pos-line-amount').filter({ hasText: '¥6.00' }).waitFor()

      // 抹零 on a whole total
      await page.getByTestId('pos-round-down').click()
      await expectNotice(page, '总额无需抹零')

      // 抹零 (F8) takes the cents of the total; 9折 takes a tenth
      await search.fill('')
      await page.getByTestId('pos-product').filter({ hasText: '苏打饼干' }).click()
      await page.getByTestId('pos-subtotal').filter({ hasText: '¥31.90' }).waitFor()
      await page.getByTestId('pos-due').click()
      await page.keyboard.press('F8')
      await expectNotice(page, '已抹零 ¥0.90')
      assert.equal(await page.getByTestId('pos-discount').inputValue(), '0.90')
      assert.match(await page.getByTestId('pos-due').innerText(), /¥31\.00/)
      await page.getByRole('button', { name: '9折' }).click()
      await expectNotice(page, '已应用 9.0 折')
      assert.match(await page.getByTestId('pos-due').innerText(), /¥28\.71/)

      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-cart') })

      // salesmen: an even split with the remainder on the last, a typed share marks the sum
      const staff = [1, 2, 3].map((id) => ({ member_id: id, member_name: `店员${id}`, status: 1, remark: '' }))
      const savedStaff = await psi(page, 'PsiIndustryCall', 'SaveCommissionStaff', JSON.stringify({ staff }))
      assert.ok(savedStaff.success, JSON.stringify(savedStaff))
      await page.reload()
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      for (let i = 0; i < 3; i++) await page.getByTestId('pos-salesman-add').click()
      const shares = page.getByTestId('pos-salesman-share').locator('input')
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="pos-salesman"]').length === 3)
      assert.deepEqual(await shares.evaluateAll((inputs) => inputs.map((input) => input.value)), [
        '33.33',
        '33.33',
        '33.34',
      ])
      const sum = page.getByTestId('pos-share-sum')
      assert.match(await sum.innerText(), /合计 100\.00%/)
      assert.equal(await sum.evaluate((el) => el.classList.contains('pos__warn')), false)
      await shares.first().fill('50')
      await shares.first().press('Tab')
      await sum.filter({ hasText: '合计 116.67%' }).waitFor()
      assert.equal(await sum.evaluate((el) => el.classList.contains('pos__warn')), true)
      // each row offers only the staff not chosen in the other rows
      await page.getByTestId('pos-salesman').first().locator('.el-select').click()
      const offered = page.locator('.el-select-dropdown__item:visible')
      await offered.first().waitFor()
      assert.deepEqual(await offered.allInnerTexts(), ['店员1'])
      await page.keyboard.press('Escape')
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-salesmen') })
      assert.deepEqual(pageErrors, [])
    } finally {
      await serve.stop()
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)

const OWNER = { phone: '13800001111', email: 'wang@shop.example', password: 'secret-1', nick_name: '王老板' }

/** A signed-in owner's new book and its POS window's serve, both talking to `cloud`. */
async function startSignedInPosWindow(page, dataDir, cloud) {
  const env = { VELMORA_AUTH_URL: cloud.url }
  const first = await startServe({ dataDir, env })
  let book
  try {
    await page.goto(first.url)
    await page.waitForFunction(() => typeof window.__psiCall === 'function')
    const login = await psi(page, 'AuthLogin', OWNER.phone, OWNER.password)
    assert.ok(login.success, JSON.stringify(login))
    const made = await psi(page, 'PsiCreateTenant', { company_name: '西街门店', industry_type: 'general' })
    book = made.data
    assert.ok(book?.id, JSON.stringify(made))
  } finally {
    await first.stop()
  }
  return startServe({ dataDir, env, args: [`--psi-pos=${book.id}`] })
}

const money = (text) => Number(String(text).replace(/[^\d.-]/g, ''))

test(
  'the POS checkout takes cash with change, stored value, cards with a second method and undoes failed charges',
  withPage(async ({ page, pageErrors }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-checkout-'))
    const cloud = await startFakeCloud({
      accounts: [OWNER],
      vip: {
        cards: [
          { card_no: '8800000000000001', pin: '111111', balance: 100 },
          { card_no: '8800000000000002', pin: '', balance: 100 },
          { card_no: '8800000000000003', pin: '', balance: 100 },
        ],
      },
    })
    let serve
    try {
      serve = await startSignedInPosWindow(page, dataDir, cloud)
      await page.goto(serve.url)
      await page.getByTestId('pos-page').waitFor()
      await page.waitForFunction(() => typeof window.__psiCall === 'function')

      // a shift, three products and three members (one at the level of 95) with cloud wallets
      const opened = await psi(page, 'PsiPosOpenShift', 0, '王老板', 0, '')
      assert.ok(opened.success, JSON.stringify(opened))
      const shiftId = opened.data.id
      for (const product of [
        { code: 'A57', name: '礼盒', unit: '盒', sale_price: 57 },
        { code: 'B50', name: '保温杯', unit: '个', sale_price: 50 },
        { code: 'C100', name: '茶叶', unit: '罐', sale_price: 100 },
      ]) {
        const saved = await psi(page, 'PsiSaveProduct', { id: 0, status: 1, barcode: '', ...product })
        assert.ok(saved.success, JSON.stringify(saved))
      }
      const levels = (await psi(page, 'PsiVipLevelList')).data ?? []
      const level = levels.find((l) => l.discount === 95)
      assert.ok(level, JSON.stringify(levels))
      const members = {}
      for (const [name, phone, levelId, wallet] of [
        ['张三', '13800002222', level.id, { balance: 200, points: 0 }],
        ['王五', '13800003333', 0, { balance: 0, points: 0 }],
        ['赵六', '13800004444', 0, { balance: 0, points: 1000 }],
      ]) {
        const saved = await psi(page, 'PsiVipMemberSave', {
          id: 0,
          name,
          phone,
          level_id: levelId,
          level_locked: levelId > 0 ? 1 : 0,
          status: 1,
        })
        assert.ok(saved.success, JSON.stringify(saved))
        // the first wallet call pushes the member and gives it its cloud id
        const summary = await psi(page, 'PsiVipSummary', saved.data.id)
        assert.ok(summary.success, JSON.stringify(summary))
        const cloudId = cloud.vip.masterIds.get(`vip_member:${saved.data.id}`)
        assert.ok(cloudId > 0, 'the member has a cloud id')
        cloud.vip.wallets.set(cloudId, { ...wallet })
        members[name] = { id: saved.data.id, cloudId }
      }
      await page.reload()
      await page.getByTestId('pos-shift').filter({ hasText: '已开班' }).waitFor()
      await page.getByTestId('pos-product').filter({ hasText: '茶叶' }).waitFor()

      const product = (name) => page.getByTestId('pos-product').filter({ hasText: name })
      const receipt = page.getByTestId('pos-receipt-body')
      const checkoutButton = page.getByTestId('pos-checkout')
      const orders = async () => (await psi(page, 'PsiListSalesOrders', '')).data ?? []
      const payments = async (id) =>
        ((await psi(page, 'PsiListPayments', 'sales', id)).data ?? [])
          .map((p) => [p.pay_method, p.amount])
          .sort((a, b) => b[1] - a[1])
      const cashLogs = async () => (await psi(page, 'PsiPosListCashLogs', shiftId)).data ?? []
      async function latestOrder() {
        const list = await orders()
        const newest = list.reduce((a, b) => (b.id > a.id ? b : a))
        return (await psi(page, 'PsiGetSalesOrder', newest.id)).data
      }
      async function chooseMember(search, name) {
        await page.getByTestId('pos-member-open').click()
        await field(page, 'pos-member-search').fill(search)
        await field(page, 'pos-member-search').press('Enter')
        await page.getByTestId('pos-member-result').filter({ hasText: name }).click()
        await page.getByTestId('pos-member-name').filter({ hasText: name }).waitFor()
      }

      // ---- cash 57.00, 60 received: change 3.00, one cash-sale row, the order stays a draft
      await product('礼盒').click()
      await page.getByTestId('pos-due').filter({ hasText: '¥57.00' }).waitFor()
      await field(page, 'pos-received').fill('60')
      await page.getByTestId('pos-change').filter({ hasText: '¥3.00' }).waitFor()
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-cash') })
      await field(page, 'pos-received').press('Enter')
      await receipt.waitFor({ state: 'visible' })
      assert.match(await page.getByTestId('pos-receipt-change').innerText(), /¥3\.00/)
      assert.match(await page.getByTestId('pos-receipt-received').innerText(), /¥60\.00/)
      assert.match(await page.getByTestId('pos-receipt-method').innerText(), /现金/)
      assert.equal(await page.getByTestId('pos-receipt-customer').count(), 0, 'a walk-in sale names no customer')
      assert.match(await receipt.innerText(), /商品明细（1 项 \/ 1 件）/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-receipt') })
      const cashSale = await latestOrder()
      assert.match(cashSale.remark, /^POS-现金/)
      assert.equal(cashSale.audit_status, 0)
      assert.equal(cashSale.total_amount, 57)
      assert.equal(cashSale.paid_amount, 57)
      assert.equal(cashSale.payment_status, 2)
      assert.match(await page.getByTestId('pos-receipt-no').innerText(), new RegExp(cashSale.order_no))
      assert.deepEqual(await payments(cashSale.id), [['cash', 57]])
      const cashRows = (await cashLogs()).filter((r) => r.type === 2)
      assert.deepEqual(
        cashRows.map((r) => [r.order_id, r.amount]),
        [[cashSale.id, 57]],
      )
      assert.equal(await page.getByTestId('pos-line').count(), 0, 'the screen is reset')

      // the receipt ignores other keys, and Escape closes it before another dialog
      await page.keyboard.press('F1')
      assert.equal(await page.getByTestId('pos-help-lines').isVisible(), false)
      await page.getByTestId('pos-help').evaluate((button) => button.click())
      await page.getByTestId('pos-help-lines').waitFor({ state: 'visible' })
      await page.keyboard.press('Escape')
      await receipt.waitFor({ state: 'hidden' })
      assert.ok(await page.getByTestId('pos-help-lines').isVisible(), 'the help stays open')
      await page.keyboard.press('Escape')
      await page.getByTestId('pos-help-lines').waitFor({ state: 'hidden' })

      // ---- member at 95 pays 100 of tea by stored value: total, payments and status follow the discount
      await page.keyboard.press('F7')
      await expectNotice(page, '储值支付需先选择会员')
      await chooseMember('13800002222', '张三')
      await expectNotice(page, '已选会员 张三，享 95 折')
      await page.getByTestId('pos-member-wallet').filter({ hasText: '余额 ¥200.00 · 积分 0' }).waitFor()
      await product('茶叶').click()
      await page.getByTestId('pos-member-discount').filter({ hasText: '5.00' }).waitFor()
      await page.getByTestId('pos-due').filter({ hasText: '¥95.00' }).waitFor()
      await page.getByTestId('pos-due').click()
      await page.keyboard.press('F7')
      await page.getByTestId('pos-balance').filter({ hasText: '会员余额 ¥200.00' }).waitFor()
      assert.doesNotMatch(await page.getByTestId('pos-balance').innerText(), /不足/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-member') })
      await checkoutButton.click()
      await receipt.waitFor({ state: 'visible' })
      assert.match(await page.getByTestId('pos-receipt-customer').innerText(), /张三/)
      assert.match(await page.getByTestId('pos-receipt-method').innerText(), /储值/)
      assert.equal(await page.getByTestId('pos-receipt-change').count(), 0)
      const memberSale = await latestOrder()
      assert.equal(memberSale.total_amount, 95)
      assert.equal(memberSale.paid_amount, 95)
      assert.equal(memberSale.payment_status, 2)
      assert.equal(memberSale.vip_member_id, members['张三'].id)
      assert.match(memberSale.remark, /^POS-储值 \| 会员 张三\(.+\) \| 会员折扣 ¥5\.00$/)
      assert.deepEqual(
        memberSale.items.map((i) => [i.price, i.amount]),
        [[100, 95]],
      )
      assert.deepEqual(await payments(memberSale.id), [['balance', 95]])
      assert.deepEqual(cloud.vip.wallets.get(members['张三'].cloudId), { balance: 105, points: 95 })
      assert.equal((await cashLogs()).filter((r) => r.type === 2 && r.order_id === memberSale.id).length, 0)
      await page.keyboard.press('Enter')
      await receipt.waitFor({ state: 'hidden' })
      assert.equal(await page.getByTestId('pos-member-name').count(), 0, 'the member is cleared for the next sale')

      // ---- quick creation when nothing is found
      await page.getByTestId('pos-member-open').click()
      await field(page, 'pos-member-search').fill('13900001234')
      await page.getByTestId('pos-member-find').click()
      await page.getByTestId('pos-member-create').waitFor()
      await page.getByTestId('pos-member-create-submit').click()
      await expectNotice(page, '请输入会员姓名')
      await field(page, 'pos-member-new-name').fill('李四')
      await field(page, 'pos-member-new-name').press('Enter')
      await expectNotice(page, '已选会员 李四')
      const created = (await psi(page, 'PsiVipFind', '13900001234')).data
      assert.deepEqual(
        created.map((m) => [m.name, m.phone, m.source]),
        [['李四', '13900001234', 'pos']],
      )
      await page.getByTestId('pos-member-clear').click()
      await page.getByTestId('pos-member-open').waitFor()

      // ---- stored-value cards: the same card twice, a refused card, then 30 on a card and 20 by WeChat
      const before = (await orders()).length
      await product('保温杯').click()
      await page.getByTestId('pos-pay-stored_card').click()
      const cardNo = page.locator('[data-testid="pos-card-no"]')
      const cardPin = page.locator('[data-testid="pos-card-pin"]')
      const cardAmount = page.locator('[data-testid="pos-card-amount"]')
      assert.ok(await page.getByTestId('pos-card-remove').first().isDisabled(), 'the last line cannot go')
      await cardNo.nth(0).fill('8800000000000001')
      await cardPin.nth(0).fill('111111')
      await cardAmount.nth(0).fill('30')
      await page.getByTestId('pos-card-add').click()
      await cardNo.nth(1).fill(' 8800000000000001 ')
      await cardAmount.nth(1).fill('5')
      assert.equal(await cardPin.nth(0).getAttribute('type'), 'password')
      await checkoutButton.click()
      await expectNotice(page, '同一张卡不能重复使用，请合并金额')
      assert.equal((await orders()).length, before)

      await cardNo.nth(1).fill('8800000000000003')
      await cardAmount.nth(1).fill('20')
      cloud.vip.cardRefusals.set('consume:8800000000000003', '卡已冻结')
      await checkoutButton.click()
      await expectNotice(page, '储值卡扣款失败，未完成结算：卡 8800000000000003 扣款失败：卡已冻结')
      assert.equal((await orders()).length, before, 'the refused charge leaves no order')
      assert.equal(cloud.vip.cards.get('8800000000000001').balance, 100, 'the first card was given back')
      const firstBack = cloud.vip.sent.find(
        (s) => s.path === '/api/vip/card/recharge' && s.body.card_no === '8800000000000001',
      )
      assert.match(firstBack?.body.request_id ?? '', /^rev-so-/)

      await page.getByTestId('pos-card-remove').nth(1).click()
      await page.getByTestId('pos-card-total').filter({ hasText: '卡合计 ¥30.00 / 应收 ¥50.00' }).waitFor()
      await page.getByTestId('pos-card-rest').filter({ hasText: '其余 ¥20.00 收款方式：' }).waitFor()
      await checkoutButton.click()
      await expectNotice(page, '尚有 ¥20.00 未覆盖，请选择其余收款方式')
      await page.getByTestId('pos-card-second').click()
      await page.locator('.el-select-dropdown__item:visible').filter({ hasText: '微信' }).click()
      await cardAmount.nth(0).fill('60')
      await page.getByTestId('pos-card-over').waitFor()
      await cardAmount.nth(0).fill('30')
      await page.getByTestId('pos-card-over').waitFor({ state: 'hidden' })
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-cards') })
      await checkoutButton.click()
      await receipt.waitFor({ state: 'visible' })
      const cardSale = await latestOrder()
      assert.equal((await orders()).length, before + 1)
      assert.match(cardSale.remark, /^POS-储值卡 \| 储值卡×1 ¥30\.00 \+ 微信 ¥20\.00$/)
      assert.deepEqual(await payments(cardSale.id), [
        ['stored_card', 30],
        ['wechat', 20],
      ])
      assert.equal(cardSale.paid_amount, 50)
      assert.equal(cardSale.payment_status, 2)
      assert.equal((await cashLogs()).filter((r) => r.order_id === cardSale.id).length, 0, 'no cash-sale row')
      assert.equal(cloud.vip.cards.get('8800000000000001').balance, 70)
      // printing: the receipt record of the till, without a share link
      await page.getByTestId('pos-receipt-print').click()
      const printing = page.getByTestId('print-share-dialog')
      await printing.waitFor({ state: 'visible' })
      assert.match(await printing.innerText(), /保温杯/)
      assert.equal(await page.getByTestId('print-share-link').count(), 0)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-print') })
      await page.keyboard.press('Escape')
      await receipt.waitFor({ state: 'hidden' })
      await printing.waitFor({ state: 'hidden' })

      // ---- a member with points to earn while the service refuses: the sale stays
      await chooseMember('13800003333', '王五')
      await product('礼盒').click()
      await page.getByTestId('pos-pay-cash').click()
      await field(page, 'pos-received').fill('57')
      cloud.vip.refusals.set('consume', '服务维护中')
      const beforeEarn = (await orders()).length
      await checkoutButton.click()
      await receipt.waitFor({ state: 'visible' })
      await expectNotice(page, '积分累计失败（可稍后联网重试）：服务维护中')
      assert.equal((await orders()).length, beforeEarn + 1)
      await page.keyboard.press('Enter')
      await receipt.waitFor({ state: 'hidden' })

      // ---- cards charged, then the points refused: the cards come back before the order goes
      await chooseMember('13800004444', '赵六')
      await product('保温杯').click()
      await page.getByTestId('pos-points-switch').click()
      await page.getByTestId('pos-points').filter({ hasText: '-¥10.00（用 1000 分）' }).waitFor()
      await page.getByTestId('pos-due').filter({ hasText: '¥40.00' }).waitFor()
      await page.getByTestId('pos-pay-stored_card').click()
      await cardNo.nth(0).fill('8800000000000002')
      await cardPin.nth(0).fill('')
      await cardAmount.nth(0).fill('40')
      cloud.vip.refusals.set('consume', '积分服务暂停')
      cloud.vip.sent.length = 0
      const beforeFail = (await orders()).length
      await checkoutButton.click()
      await expectNotice(page, '会员扣款失败，未完成结算：积分服务暂停')
      assert.equal((await orders()).length, beforeFail, 'the order is deleted')
      const paths = cloud.vip.sent.map((s) => `${s.path} ${s.body.request_id ?? ''}`)
      const charge = paths.findIndex((p) => /card\/consume so-SO\d+-8800000000000002$/.test(p))
      const giveBack = paths.findIndex((p) => /card\/recharge rev-so-SO\d+-8800000000000002$/.test(p))
      const refund = paths.findIndex((p) => p.startsWith('/api/vip/refund-order'))
      assert.ok(charge >= 0 && giveBack > charge && refund > giveBack, paths.join('\n'))
      assert.equal(cloud.vip.cards.get('8800000000000002').balance, 100)
      assert.deepEqual(cloud.vip.wallets.get(members['赵六'].cloudId), { balance: 0, points: 1000 })
      cloud.vip.refusals.clear()
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('pos-checkout-refused') })
      assert.ok(money(await page.getByTestId('pos-due').innerText()) === 40, 'the cart stays for another try')
      assert.deepEqual(pageErrors, [])
    } finally {
      await serve?.stop()
      await cloud.stop()
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)
