import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, startServe, withPage } from './harness.mjs'

const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])

/** A data folder holding one new book, made through the interface, and a POS window's serve for it. */
async function startPosWindow(page, dataDir) {
  const first = await startServe({ dataDir })
  let book
  try {
    await page.goto(first.url)
    await page.waitForFunction(() => typeof window.__psiCall === 'function')
    const made = await psi(page, 'PsiCreateTenant', { company_name: '东街门店', industry_type: 'general' })
    book = made.data
    assert.ok(book?.id, JSON.stringify(made))
  } finally {
    await first.stop()
  }
  return startServe({ dataDir, args: [`--psi-pos=${book.id}`] })
}

/** The text field of an Element Plus input, whichever element carries the test id. */
const field = (page, id) => page.locator(`input[data-testid="${id}"], [data-testid="${id}"] input`)

const notice = (page) => page.getByTestId('pos-notice')

async function expectNotice(page, text) {
  await notice(page).filter({ hasText: text }).waitFor({ state: 'visible' })
}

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
      await page.waitForFunction(() => document.querySelector('[data-testid="pos-line-quantity"]')?.value === '2')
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
      const shares = page.getByTestId('pos-salesman-share')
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
