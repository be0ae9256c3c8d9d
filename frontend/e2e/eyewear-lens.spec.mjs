import { test } from 'node:test'
import assert from 'node:assert/strict'
import { withPage } from './harness.mjs'
import { alertShown, industry, localDate, openPage, pick, psi, shot } from './module-pages.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud()

/** A book of the industry with the sample records, in the main window. */
async function sampleBook(page, industryType = 'eyewear') {
  const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry: industryType })
  const made = await psi(page, 'PsiGenerateTestData', true)
  assert.equal(made.success, true, made.message)
  return pending
}

async function setNumber(scope, testid, value) {
  const input = scope.getByTestId(testid).locator('input')
  await input.fill(String(value))
  await input.press('Tab')
}

/** A lens product of the sample records with SKUs of the given powers, each sold at 200. */
async function lensProduct(page, powers, extra = () => ({})) {
  const product = (await psi(page, 'PsiListProducts', '')).data[0]
  const skus = powers.map(([sph, cyl], i) => ({
    attr1_name: 'SPH',
    attr1_value: sph,
    attr2_name: 'CYL',
    attr2_value: cyl,
    sale_price: 200,
    ...extra(i),
  }))
  const saved = await industry(page, 'SaveProductSkus', { product_id: product.id, skus })
  assert.equal(saved.success, true, saved.message)
  const listed = (await industry(page, 'ListProductSkus', { product_id: product.id })).data
  const skuOf = (sph, cyl) => listed.find((s) => s.attr1_value === sph && s.attr2_value === cyl).id
  return { product, skuOf }
}

/** Buys the given SKU quantities into the first warehouse (the editor's default) and approves the order. */
async function buyAndApprove(page, product, lines) {
  const supplier = (await psi(page, 'PsiListSuppliers', '')).data[0]
  const warehouse = (await psi(page, 'PsiListWarehouses')).data.find((w) => w.status !== 0)
  const items = lines.map(([sku_id, quantity]) => ({
    product_id: product.id,
    sku_id,
    unit: '片',
    unit_factor: 1,
    quantity,
    price: 50,
    amount: quantity * 50,
  }))
  const saved = await psi(page, 'PsiSavePurchaseOrder', {
    id: 0,
    supplier_id: supplier.id,
    warehouse_id: warehouse.id,
    order_date: localDate(),
    remark: '',
    items,
  })
  assert.equal(saved.success, true, saved.message)
  const approved = await psi(page, 'PsiApprovePurchaseOrder', saved.data.id)
  assert.equal(approved.success, true, approved.message)
}

const cellAt = (scope, sph, cyl) => scope.locator(`td[data-sph="${sph}"][data-cyl="${cyl}"] .lens-cell`)

test(
  'the SKU generator previews the default grid, refuses too many powers, includes the range end and saves from the product page',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page)
    const product = (await psi(page, 'PsiListProducts', '')).data[0]
    const products = await openPage(page, 'product', 'product-page')
    const row = products.locator('.el-table__body tr', { hasText: product.name }).first()
    await row.getByTestId('product-lens').click()
    const dialog = page.getByTestId('lens-sku-dialog')
    await dialog.waitFor({ state: 'visible' })
    await page.locator('.el-dialog__title', { hasText: `批量生成度数矩阵 — ${product.name}` }).waitFor()

    await page.getByTestId('sku-preview').click()
    assert.equal(
      (await dialog.getByTestId('sku-preview-line').innerText()).trim(),
      '预览: 49 SPH × 17 CYL = 833 个 SKU (已选 833)',
    )
    assert.equal((await page.getByTestId('sku-save').innerText()).trim(), '保存 833 个 SKU')
    await shot(page, 'lens-generator-preview')

    await dialog.getByTestId('sku-back').click()
    await setNumber(dialog, 'sph-start', -20)
    await setNumber(dialog, 'sph-end', 20)
    await setNumber(dialog, 'sph-step', 0.1)
    await setNumber(dialog, 'cyl-start', -6)
    await setNumber(dialog, 'cyl-step', 0.1)
    await page.getByTestId('sku-preview').click()
    assert.equal(await alertShown(page), '生成数量 24461 过多，请缩小范围')

    await setNumber(dialog, 'sph-start', 0)
    await setNumber(dialog, 'sph-end', 1)
    await setNumber(dialog, 'cyl-start', 0)
    await setNumber(dialog, 'cyl-end', 0)
    await page.getByTestId('sku-preview').click()
    assert.equal(
      (await dialog.getByTestId('sku-preview-line').innerText()).trim(),
      '预览: 11 SPH × 1 CYL = 11 个 SKU (已选 11)',
    )
    const spheres = await dialog.getByTestId('grid-sph').allInnerTexts()
    assert.deepEqual([spheres[0], spheres.at(-1)], ['0.00', '1.00'])
    // A cell toggles; a row header sets its row to the opposite of its first cell.
    await cellAt(dialog, '0.50', '0.00').click()
    assert.equal((await cellAt(dialog, '0.50', '0.00').innerText()).trim(), '·')
    await dialog.getByTestId('grid-sph').filter({ hasText: '0.50' }).click()
    assert.equal((await cellAt(dialog, '0.50', '0.00').innerText()).trim(), '✓')
    await cellAt(dialog, '0.30', '0.00').click()
    await shot(page, 'lens-generator-small')

    // The list shows a name changed meanwhile once the save has reloaded it.
    const renamed = await psi(page, 'PsiSaveProduct', { ...product, name: `${product.name}（改）` })
    assert.equal(renamed.success, true, renamed.message)
    await page.getByTestId('sku-save').click()
    await dialog.waitFor({ state: 'hidden' })
    await products.locator('.el-table__body tr', { hasText: `${product.name}（改）` }).waitFor()
    const skus = (await industry(page, 'ListProductSkus', { product_id: product.id })).data
    assert.equal(skus.length, 10)
    assert.ok(skus.some((s) => s.attr1_value === '1.00' && s.attr2_value === '0.00'))
    assert.ok(!skus.some((s) => s.attr1_value === '0.30'))
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the matrix colours the approved stock, counts the cells below the alert and turns them into a purchase draft',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page)
    const { product, skuOf } = await lensProduct(page, [
      ['-1.00', '-0.50'],
      ['-1.00', '0.00'],
      ['-0.50', '-0.50'],
      ['-0.50', '0.00'],
      ['0.00', '-0.50'],
      ['0.00', '0.00'],
    ])
    await buyAndApprove(page, product, [
      [skuOf('-1.00', '0.00'), 2],
      [skuOf('-0.50', '-0.50'), 3],
      [skuOf('-0.50', '0.00'), 5],
      [skuOf('0.00', '-0.50'), 8],
    ])
    const alert = await industry(page, 'SaveStockAlertConfig', {
      product_id: product.id,
      alert_mode: 'sku',
      sku_min_qty: 5,
      is_active: 1,
    })
    assert.equal(alert.success, true, alert.message)

    const matrix = await openPage(page, 'lens_matrix', 'lens-matrix-page')
    await matrix.getByTestId('matrix-empty').getByText('请选择镜片商品查看度数库存矩阵').waitFor()
    await pick(page, 'matrix-product', product.name)
    await matrix.getByTestId('matrix-low').getByText('低于预警(5): 4').waitFor()
    const expected = [
      ['-1.00', '-0.50', '0', 'lens-empty'],
      ['-1.00', '0.00', '2', 'lens-few'],
      ['-0.50', '-0.50', '3', 'lens-few'],
      ['-0.50', '0.00', '5', 'lens-plenty'],
      ['0.00', '-0.50', '8', 'lens-plenty'],
      ['0.00', '0.00', '0', 'lens-empty'],
    ]
    for (const [sph, cyl, text, colour] of expected) {
      const cell = cellAt(matrix, sph, cyl)
      assert.match(await cell.innerText(), new RegExp(`^${text}\\s*未绑$`))
      assert.match(await cell.getAttribute('class'), new RegExp(colour))
    }
    assert.match(await matrix.getByTestId('matrix-counters').innerText(), /总 SKU: 6\s*有货: 4\s*缺货: 2\s*已绑货位: 0/)
    await shot(page, 'lens-matrix-stock')

    // Without a warehouse there are no boxes to offer.
    await cellAt(matrix, '-1.00', '0.00').click({ button: 'right' })
    const bind = page.getByTestId('bind-dialog')
    await bind.waitFor({ state: 'visible' })
    assert.equal(
      (await bind.getByTestId('bind-empty').innerText()).trim(),
      '暂无可选盒格,请先在「仓位结构」中生成盒格(可指定仓库后重试)',
    )
    assert.match(await bind.innerText(), /度数:SPH -1\.00 \/ CYL 0\.00/)
    await shot(page, 'lens-matrix-bind')
    await page.getByTestId('bind-save').click()
    assert.equal(await alertShown(page), '请选择货位/盒格')
    await page.locator('.el-dialog:visible').getByRole('button', { name: '取消' }).click()
    await bind.waitFor({ state: 'hidden' })

    await matrix.getByTestId('matrix-restock-toggle').click()
    await matrix.getByTestId('restock-create').click()
    assert.equal((await matrix.getByTestId('restock-message').innerText()).trim(), '请先勾选缺货度数')
    await matrix.getByTestId('restock-pick-short').click()
    assert.equal(await matrix.getByTestId('restock-row').count(), 4)
    // Each at the last purchase price of its SKU, else 60 % of the sale price.
    assert.match(
      await matrix.getByTestId('restock-foot').innerText(),
      /建议数量 = 预警值\(5\) - 现库存；共 4 项， 金额 ¥1450\.00/,
    )
    await shot(page, 'lens-matrix-restock')
    await matrix.getByTestId('restock-create').click()
    const message = matrix.getByTestId('restock-message')
    await message.getByText('采购单草稿已创建').waitFor()
    const orders = (await psi(page, 'PsiListPurchaseOrders', '')).data
    const draft = orders.find((o) => o.remark === '度数矩阵补货')
    assert.ok(draft, 'the draft is saved')
    assert.equal(
      (await message.innerText()).trim(),
      `采购单草稿已创建：${draft.order_no}，共 4 项，可在采购管理中审核入库`,
    )
    assert.match(draft.order_no, /^PO/)
    const lines = (await psi(page, 'PsiGetPurchaseOrder', draft.id)).data.items
    assert.deepEqual(
      lines.map((l) => [l.remark, l.quantity, l.price, l.sku_id]).sort(),
      [
        ['SPH-1.00 CYL-0.50', 5, 120, skuOf('-1.00', '-0.50')],
        ['SPH-1.00 CYL0.00', 3, 50, skuOf('-1.00', '0.00')],
        ['SPH-0.50 CYL-0.50', 2, 50, skuOf('-0.50', '-0.50')],
        ['SPH0.00 CYL0.00', 5, 120, skuOf('0.00', '0.00')],
      ].sort(),
    )
    assert.equal(await matrix.getByTestId('restock-row').count(), 0)
    await shot(page, 'lens-matrix-draft')
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the sales editor of an eyewear book appends one line per filled power and drafts a purchase for the short ones',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page)
    const { product, skuOf } = await lensProduct(page, [
      ['-1.00', '0.00'],
      ['-0.50', '0.00'],
      ['-0.50', '-0.50'],
    ])
    await buyAndApprove(page, product, [
      [skuOf('-1.00', '0.00'), 2],
      [skuOf('-0.50', '0.00'), 5],
    ])

    await openPage(page, 'sales', 'orders-sales')
    await page.getByTestId('orders-new').click()
    const editor = page.getByTestId('order-editor-sales')
    await editor.waitFor({ state: 'visible' })
    await editor.getByTestId('editor-lens-matrix').click()
    const dialog = page.getByTestId('lens-order-dialog')
    await dialog.waitFor({ state: 'visible' })
    await pick(page, 'entry-product', product.name)
    await dialog.getByTestId('entry-grid').waitFor()
    const qty = (sph, cyl) => dialog.locator(`td[data-sph="${sph}"][data-cyl="${cyl}"] [data-testid="entry-qty"]`)
    await qty('-0.50', '0.00').fill('2')
    await qty('-1.00', '0.00').fill('3')
    const foot = dialog.getByTestId('entry-foot')
    assert.match(await foot.innerText(), /已录 2 个度数 \/ 5 片\s*缺货 1 个度数\s*金额约 ¥1000\.00/)
    await shot(page, 'lens-entry-dialog')

    await page.getByTestId('entry-shortage').click()
    const text = await alertShown(page)
    const draft = (await psi(page, 'PsiListPurchaseOrders', '')).data.find(
      (o) => o.remark === '批发开单缺货度数补货(草稿)',
    )
    assert.ok(draft, 'the shortage draft is saved')
    assert.equal(text, `已生成采购草稿：${draft.order_no}（1 个度数,请在采购单中补充供应商与单价）`)
    const draftLines = (await psi(page, 'PsiGetPurchaseOrder', draft.id)).data.items
    assert.deepEqual(
      draftLines.map((l) => [l.quantity, l.price, l.remark]),
      [[1, 0, 'SPH-1.00 CYL0.00']],
    )

    await page.getByTestId('entry-hand').click()
    await dialog.waitFor({ state: 'hidden' })
    assert.equal(await editor.getByTestId('editor-line').count(), 2)
    assert.match(await editor.getByTestId('editor-total').innerText(), /合计：1000\.00/)
    await shot(page, 'lens-entry-lines')

    await editor.getByTestId('editor-party').click()
    await editor.getByTestId('editor-party').locator('input').fill('批发客户')
    await page.locator('.el-select-dropdown__item:visible', { hasText: '批发客户' }).first().click()
    await page.locator('[data-testid="editor-save"]:visible').click()
    await editor.waitFor({ state: 'hidden' })
    const order = (await psi(page, 'PsiListSalesOrders', '')).data.reduce((a, b) => (b.id > a.id ? b : a))
    const items = (await psi(page, 'PsiGetSalesOrder', order.id)).data.items
    assert.deepEqual(
      items.map((i) => [i.product_id, i.sku_id, i.unit, i.unit_factor, i.quantity, i.price, i.amount, i.remark]),
      [
        [product.id, skuOf('-1.00', '0.00'), '片', 1, 3, 200, 600, 'SPH-1.00 CYL0.00'],
        [product.id, skuOf('-0.50', '0.00'), '片', 1, 2, 200, 400, 'SPH-0.50 CYL0.00'],
      ],
    )
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a general book has no lens buttons',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page, 'general')
    const products = await openPage(page, 'product', 'product-page')
    await products.getByTestId('product-edit').first().waitFor()
    await page.waitForLoadState('networkidle')
    assert.equal(await products.getByTestId('product-lens').count(), 0)
    await openPage(page, 'sales', 'orders-sales')
    await page.getByTestId('orders-new').click()
    const editor = page.getByTestId('order-editor-sales')
    // The warehouse is chosen once the editor knows the book's industry.
    await editor.getByTestId('editor-warehouse').locator('.el-select__placeholder:not(.is-transparent)').waitFor()
    assert.equal(await editor.getByTestId('editor-lens-matrix').count(), 0)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'contact lenses show their days left and the stock alert settings save by series or SKU',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page)
    const { product, skuOf } = await lensProduct(
      page,
      [
        ['-2.00', '0.00'],
        ['-3.00', '0.00'],
      ],
      (i) => ({ batch_no: `CL${i + 1}`, expiry_date: i === 0 ? localDate(-10) : localDate(20) }),
    )
    await buyAndApprove(page, product, [
      [skuOf('-2.00', '0.00'), 4],
      [skuOf('-3.00', '0.00'), 9],
    ])

    const lenses = await openPage(page, 'contact_lens_stock', 'contact-lens-page')
    await lenses.getByTestId('cl-stock').getByTestId('cl-row').nth(1).waitFor()
    await lenses.getByTestId('cl-tab-expiring').click()
    const expiring = lenses.getByTestId('cl-expiring')
    await expiring.getByTestId('cl-row').nth(1).waitFor()
    const badges = expiring.getByTestId('cl-days-left')
    assert.match((await badges.nth(0).innerText()).trim(), /^已过期 (9|10|11)天$/)
    assert.match(await badges.nth(0).getAttribute('class'), /lens-badge--expired/)
    assert.match((await badges.nth(1).innerText()).trim(), /^(19|20)天$/)
    assert.match(await badges.nth(1).getAttribute('class'), /lens-badge--urgent/)
    await shot(page, 'contact-lens-expiring')

    const alerts = await openPage(page, 'stock_alert', 'stock-alert-page')
    await alerts.getByText('暂无预警，库存与效期均在安全范围内').waitFor()
    await alerts.getByTestId('sa-tab-configs').click()
    await alerts.getByText('尚未配置预警规则，点击「新增配置」开始').waitFor()
    await alerts.getByTestId('sa-new').click()
    const dialog = page.getByTestId('sa-dialog')
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('sa-series-total').inputValue(), '10')
    await page.getByTestId('sa-save').click()
    assert.equal(await alertShown(page), '请填写商品 ID')

    await dialog.getByTestId('sa-product').fill(String(product.id))
    await dialog.getByTestId('sa-mode').click()
    await page.locator('.el-select-dropdown__item:visible', { hasText: '按单 SKU 数量' }).click()
    await dialog.getByTestId('sa-sku-min').fill('5')
    await shot(page, 'stock-alert-dialog')
    await page.getByTestId('sa-save').click()
    await dialog.waitFor({ state: 'hidden' })
    await alerts.getByTestId('sa-config').first().waitFor()
    assert.equal((await alerts.getByTestId('sa-message').innerText()).trim(), '已保存')

    const other = (await psi(page, 'PsiListProducts', '')).data[1]
    await alerts.getByTestId('sa-new').click()
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('sa-product').inputValue(), '')
    await dialog.getByTestId('sa-product').fill(String(other.id))
    await page.getByTestId('sa-save').click()
    await dialog.waitFor({ state: 'hidden' })
    await alerts.getByTestId('sa-config').nth(1).waitFor()
    const rows = await alerts
      .getByTestId('sa-config')
      .evaluateAll((trs) =>
        trs.map((tr) => [...tr.querySelectorAll('td')].slice(0, 7).map((td) => td.textContent.trim())),
      )
    assert.deepEqual(rows, [
      [other.name, '按系列', '10', '0', '1', '90', '✓'],
      [product.name, '按 SKU', '10', '0', '5', '90', '✓'],
    ])
    await shot(page, 'stock-alert-configs')

    // The active settings give the expiry alert of the expired lens and the short SKU.
    await alerts.getByTestId('sa-tab-alerts').click()
    await alerts.getByTestId('sa-alert').first().waitFor()
    const count = await alerts.getByTestId('sa-alert').count()
    assert.equal((await alerts.getByTestId('sa-tab-alerts').innerText()).trim(), `当前预警（${count}）`)
    assert.match(await alerts.getByTestId('sa-alerts').innerText(), /临期\/过期[\s\S]*已过期/)
    await shot(page, 'stock-alert-alerts')

    await alerts.getByTestId('sa-tab-configs').click()
    await alerts.getByTestId('sa-config').nth(1).waitFor()
    await alerts.getByTestId('sa-delete').first().click()
    await alerts.getByTestId('sa-message').getByText('已删除').waitFor()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="sa-config"]').length === 1)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the batch purchase asks for product, supplier and warehouse and saves one line per ticked power',
  withPage(async ({ page, pageErrors }) => {
    const pending = await sampleBook(page)
    // 60 % of 268 is 160.79999999999998 in floating point.
    const { product } = await lensProduct(
      page,
      [
        ['-1.00', '0.00'],
        ['-0.50', '0.00'],
      ],
      (i) => (i === 1 ? { sale_price: 268 } : {}),
    )
    const supplier = (await psi(page, 'PsiListSuppliers', '')).data[0]
    const warehouse = (await psi(page, 'PsiListWarehouses')).data.find((w) => w.status !== 0)
    const sent = []
    page.on('request', (request) => {
      if (request.url().includes('/api/call/PsiSavePurchaseOrder')) sent.push(JSON.parse(request.postData() ?? '[]'))
    })
    const batch = await openPage(page, 'batch_purchase', 'batch-purchase-page')
    await batch.getByText('请先选择镜片商品，查看可采购的度数矩阵').waitFor()
    await pick(page, 'batch-product', product.name)
    await batch.getByTestId('batch-grid').waitFor()
    await batch.getByTestId('batch-create').click()
    assert.equal((await batch.getByTestId('batch-message').innerText()).trim(), '请先选择商品、供应商和仓库')
    await pick(page, 'batch-supplier', supplier.name)
    await pick(page, 'batch-warehouse', warehouse.name)
    await batch.getByTestId('batch-create').click()
    assert.equal((await batch.getByTestId('batch-message').innerText()).trim(), '请至少勾选一个度数')
    await batch.getByTestId('batch-all').click()
    assert.match(await batch.getByTestId('batch-foot').innerText(), /共 2 项， 数量 20， 金额 ¥2808\.00/)
    // The prices show to the cent; the order gets them unrounded.
    assert.deepEqual(
      (
        await batch
          .getByTestId('batch-line-price')
          .locator('input')
          .evaluateAll((all) => all.map((i) => i.value))
      ).sort(),
      ['120.00', '160.80'],
    )
    await shot(page, 'lens-batch-purchase')
    await batch.getByTestId('batch-create').click()
    await batch.getByTestId('batch-message').getByText('采购单已创建').waitFor()
    const order = (await psi(page, 'PsiListPurchaseOrders', '')).data.find((o) => o.remark === '镜片批量采购')
    assert.equal(
      (await batch.getByTestId('batch-message').innerText()).trim(),
      `采购单已创建：${order.order_no}，共 2 项`,
    )
    assert.deepEqual(
      sent
        .at(-1)[0]
        .items.map((l) => l.price)
        .sort(),
      [120, 268 * 0.6],
    )
    const lines = (await psi(page, 'PsiGetPurchaseOrder', order.id)).data.items
    assert.deepEqual(
      lines.map((l) => [l.remark, l.quantity, l.price]),
      [
        ['SPH-1.00 CYL0.00', 10, 120],
        ['SPH-0.50 CYL0.00', 10, 268 * 0.6],
      ],
    )
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
