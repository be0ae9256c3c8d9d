import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { ok } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

async function openPage(page, key, testId) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  await page.getByTestId(testId).waitFor({ state: 'visible' })
}

// Waits until the element shows the text: summaries fill in after their lists load.
async function textShows(page, testId, text) {
  await page.waitForFunction(
    ([id, want]) => document.querySelector(`[data-testid="${id}"]`)?.innerText.includes(want),
    [testId, text],
  )
}

async function confirmBox(page) {
  await page.locator('.el-message-box .el-button--primary').click()
  await page.locator('.el-message-box').waitFor({ state: 'hidden' })
}

async function chooseOption(page, select, text) {
  await select.click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: text }).first().click()
  // Let the list close before the next one opens, so its options are not taken for the next list's.
  await page.waitForFunction(() =>
    [...document.querySelectorAll('.el-select__popper')].every((p) => getComputedStyle(p).display === 'none'),
  )
}

async function productId(page, name) {
  return (await ok(page, 'PsiListProducts', name)).find((p) => p.name === name).id
}

/** The book's default warehouse, made first when the book has none. */
async function defaultWarehouse(page) {
  if ((await ok(page, 'PsiListWarehouses')).length === 0)
    await ok(page, 'PsiSaveWarehouse', {
      name: '一号仓',
      address: '',
      manager: '',
      remark: '',
      is_default: 1,
      status: 1,
    })
  const warehouses = await ok(page, 'PsiListWarehouses')
  return warehouses.find((w) => w.is_default === 1) ?? warehouses[0]
}

test(
  'a product with an extra unit goes to the recycle bin and back; the category filter takes subcategories',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '青山百货' })
    await ok(page, 'PsiSaveCategory', { name: '饮料', parent_id: 0, sort_order: 0 })
    const top = (await ok(page, 'PsiListCategories')).find((c) => c.name === '饮料')
    await ok(page, 'PsiSaveCategory', { name: '茶饮', parent_id: top.id, sort_order: 0 })
    await ok(page, 'PsiSaveProduct', { name: '无分类纸巾', unit: '包', status: 1, track_stock: 1 })

    await openPage(page, 'product', 'product-page')
    await page.getByTestId('product-new').click()
    const editor = page.getByTestId('product-editor')
    await editor.waitFor({ state: 'visible' })
    await editor.getByTestId('product-name').fill('冰红茶')
    await editor.getByTestId('product-unit').fill('瓶')
    await chooseOption(page, editor.getByTestId('product-category'), '饮料/茶饮')
    await editor.getByTestId('product-add-unit').click()
    const unitRow = editor.getByTestId('product-unit-row').first()
    await unitRow.getByTestId('unit-name').fill('箱')
    await unitRow.getByTestId('unit-factor').fill('12')
    await unitRow.getByTestId('unit-factor').press('Tab')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-editor') })
    await page.getByTestId('product-save').click()
    await editor.waitFor({ state: 'hidden' })

    const saved = (await ok(page, 'PsiListProducts', '冰红茶'))[0]
    assert.deepEqual(
      saved.units.map((u) => [u.unit, u.factor]),
      [['箱', 12]],
    )
    const table = page.getByTestId('product-table')
    await table.getByText('冰红茶').waitFor({ state: 'visible' })

    // The top category shows the product of its subcategory; "未分类" only the other one.
    await chooseOption(page, page.getByTestId('product-category-filter'), '饮料')
    await table.getByText('冰红茶').waitFor({ state: 'visible' })
    assert.equal(await table.getByText('无分类纸巾').count(), 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-list-category') })
    await chooseOption(page, page.getByTestId('product-category-filter'), '未分类')
    await table.getByText('无分类纸巾').waitFor({ state: 'visible' })
    assert.equal(await table.getByText('冰红茶').count(), 0)
    await chooseOption(page, page.getByTestId('product-category-filter'), '饮料')

    // To the recycle bin and back.
    await table.locator('.el-table__body tr', { hasText: '冰红茶' }).getByTestId('product-delete').click()
    await confirmBox(page)
    await table.getByText('冰红茶').waitFor({ state: 'hidden' })
    await page.getByTestId('product-recycle').click()
    const bin = page.getByTestId('recycle-bin')
    await bin.getByText('冰红茶').waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-recycle-bin') })
    await bin.getByTestId('recycle-restore').click()
    await bin.getByText('回收站为空').waitFor({ state: 'visible' })
    await page.keyboard.press('Escape')
    await table.getByText('冰红茶').waitFor({ state: 'visible' })
    assert.equal((await ok(page, 'PsiListProducts', '冰红茶'))[0].units[0].factor, 12)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** Opens a row's context menu and chooses `label` in the submenu of the entry `entryTestId`. */
async function chooseInSubmenu(page, target, entryTestId, label) {
  await target.click({ button: 'right' })
  const menu = page.getByTestId('context-menu')
  await menu.waitFor({ state: 'visible' })
  await menu.getByTestId(entryTestId).hover()
  await menu.locator('.context-menu--sub .context-menu__item').getByText(label, { exact: true }).click()
  await menu.waitFor({ state: 'hidden' })
}

/** Types a name into a name-or-new picker and takes it. */
async function typeNewName(page, picker, name) {
  await picker.click()
  await page.keyboard.type(name)
  await page.keyboard.press('Enter')
}

test(
  "row submenus set a product's category and unit; the editor creates a typed category and brand",
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '东篱茶行' })
    await ok(page, 'PsiSaveCategory', { name: '饮料', parent_id: 0, sort_order: 0 })
    await ok(page, 'PsiSaveUnit', { name: '礼盒', sort_order: 0 })
    await ok(page, 'PsiSaveProduct', { name: '乌龙茶', unit: '瓶', status: 1, track_stock: 1 })

    await openPage(page, 'product', 'product-page')
    const table = page.getByTestId('product-table')
    const row = table.locator('.el-table__body tr', { hasText: '乌龙茶' })
    await row.waitFor({ state: 'visible' })

    // The category submenu, with the menu open for the screenshot.
    await row.click({ button: 'right' })
    const menu = page.getByTestId('context-menu')
    await menu.getByTestId('product-menu-category').hover()
    await menu.locator('.context-menu--sub').waitFor({ state: 'visible' })
    await page.screenshot({ path: artifactPath('product-row-menu') })
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'hidden' })

    await chooseInSubmenu(page, row, 'product-menu-category', '饮料')
    await row.getByText('饮料').waitFor({ state: 'visible' })
    await chooseInSubmenu(page, row, 'product-menu-unit', '礼盒')
    await row.getByText('礼盒').waitFor({ state: 'visible' })
    const oolong = (await ok(page, 'PsiListProducts', '乌龙茶'))[0]
    assert.equal(oolong.category_name, '饮料')
    assert.equal(oolong.unit, '礼盒')

    // "未分类" clears the category for good (the old name is not looked up again).
    await chooseInSubmenu(page, row, 'product-menu-category', '未分类')
    await row.getByText('饮料').waitFor({ state: 'hidden' })
    assert.equal((await ok(page, 'PsiListProducts', '乌龙茶'))[0].category_id, 0)

    // A new category and brand typed in the editor are created on save; prices take only a number.
    await page.getByTestId('product-new').click()
    const editor = page.getByTestId('product-editor')
    await editor.waitFor({ state: 'visible' })
    await editor.getByTestId('product-name').fill('碧螺春')
    await typeNewName(page, editor.getByTestId('product-category'), '绿茶')
    await typeNewName(page, editor.getByTestId('product-brand'), '东山')
    await editor.getByTestId('product-purchase-price').pressSequentially('1a2.3.4')
    assert.equal(await editor.getByTestId('product-purchase-price').inputValue(), '12.34')
    await editor.getByTestId('product-sale-price').pressSequentially('-')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-editor-new-names') })
    await page.getByTestId('product-save').click()
    await editor.waitFor({ state: 'hidden' })
    const tea = (await ok(page, 'PsiListProducts', '碧螺春'))[0]
    assert.equal(tea.purchase_price, 12.34)
    assert.equal(tea.sale_price, 0)
    assert.equal(tea.category_name, '绿茶')
    assert.equal(tea.brand_name, '东山')
    assert.ok((await ok(page, 'PsiListCategories')).some((c) => c.name === '绿茶' && c.id === tea.category_id))
    assert.ok((await ok(page, 'PsiListBrands')).some((b) => b.name === '东山' && b.id === tea.brand_id))

    // The card view is remembered; a card has the row menu too.
    await page.getByTestId('view-card').click()
    const card = page.getByTestId('product-card').filter({ hasText: '碧螺春' })
    await card.waitFor({ state: 'visible' })
    assert.equal(await page.evaluate(() => localStorage.getItem('psi_product_view')), 'card')
    await chooseInSubmenu(page, card, 'product-menu-category', '饮料')
    await card.getByText('饮料').waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-cards') })
    await page.getByTestId('view-list').click()
    await table.waitFor({ state: 'visible' })

    // The page menu opens the recycle bin.
    await page.getByTestId('product-page').click({ button: 'right', position: { x: 600, y: 12 } })
    await page.getByTestId('context-menu').getByTestId('product-menu-recycle').click()
    await page.getByTestId('recycle-bin').waitFor({ state: 'visible' })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** The names the open suggestion list shows, once it shows them (no longer loading). */
async function suggested(page) {
  const list = page.locator('.el-autocomplete-suggestion__list:visible')
  await list.locator('li').first().waitFor()
  await page.waitForFunction(() => !document.querySelector('.el-autocomplete-suggestion__list .is-loading'))
  return (await list.locator('li').allInnerTexts()).map((text) => text.trim())
}

test(
  "a new product's unit field opens on every unit of the book, typing narrows them, and a new unit is taken",
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '北岸杂货' })
    const units = (await ok(page, 'PsiListUnits')).map((u) => u.name)
    assert.ok(units.length > 2 && units.includes('个'), `the book's units: ${units}`)

    await openPage(page, 'product', 'product-page')
    await page.getByTestId('product-new').click()
    const editor = page.getByTestId('product-editor')
    await editor.waitFor({ state: 'visible' })
    await editor.getByTestId('product-name').fill('麻绳')
    const unit = editor.getByTestId('product-unit')
    assert.equal(await unit.inputValue(), '个')
    await unit.click()
    assert.deepEqual(await suggested(page), units)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('product-unit-list') })

    // Typing narrows the list to the units holding the text, the exact one first.
    await unit.fill('克')
    await page.waitForFunction(
      (all) => document.querySelectorAll('.el-autocomplete-suggestion__list li').length < all,
      units.length,
    )
    assert.deepEqual(await suggested(page), ['克', '千克'])

    // A unit the book does not have yet is still taken.
    await unit.fill('卷')
    await page.getByTestId('product-save').click()
    await editor.waitFor({ state: 'hidden' })
    assert.equal((await ok(page, 'PsiListProducts', '麻绳'))[0].unit, '卷')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a partner type is added from the list menu and a partner takes it besides its own, then only it',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '远帆贸易' })
    const customer = (await ok(page, 'PsiListPartnerTypes')).find((t) => t.name === '客户')
    assert.ok(customer, 'a built-in customer type')
    await ok(page, 'PsiSavePartner', { name: '远山商贸', status: 1, type_ids: [customer.id] })

    await openPage(page, 'partner', 'partner-page')
    const list = page.getByTestId('partner-list')
    const box = await list.boundingBox()
    await list.click({ button: 'right', position: { x: 20, y: box.height - 20 } })
    await page.getByTestId('context-menu').waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('partner-list-menu') })
    await page.getByTestId('context-menu').getByTestId('partner-menu-quick-type').click()
    const dialog = page.getByTestId('partner-type-quick-add')
    await dialog.waitFor({ state: 'visible' })
    await page.getByTestId('partner-type-quick-save').click()
    assert.equal(await dialog.getByTestId('partner-type-quick-error').innerText(), '分类名称不能为空')
    await dialog.getByTestId('partner-type-quick-name').fill('  分销商 ')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('partner-type-quick-add') })
    await page.getByTestId('partner-type-quick-save').click()
    await dialog.waitFor({ state: 'hidden' })
    const reseller = (await ok(page, 'PsiListPartnerTypes')).find((t) => t.name === '分销商')
    assert.ok(reseller, 'the new type is stored trimmed')
    const group = (name) => page.getByTestId('partner-group').filter({ hasText: name })
    await group('分销商').waitFor({ state: 'visible' })

    // Add the new type beside the customer type.
    await group('客户').locator('.group__head').click()
    const item = group('客户').getByTestId('partner-item').filter({ hasText: '远山商贸' })
    await chooseInSubmenu(page, item, 'partner-menu-types', '分销商')
    await group('分销商').getByText('1/1').waitFor({ state: 'visible' })
    const typesOf = async () =>
      (await ok(page, 'PsiListPartners', '远山商贸', 0))[0].type_ids.slice().sort((a, b) => a - b)
    assert.deepEqual(
      await typesOf(),
      [customer.id, reseller.id].sort((a, b) => a - b),
    )
    await item.click({ button: 'right' })
    await page.getByTestId('context-menu').getByTestId('partner-menu-types').hover()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('partner-types-menu') })
    await page.keyboard.press('Escape')

    // "转移到分类" leaves only the chosen type.
    await chooseInSubmenu(page, item, 'partner-menu-move', '分销商')
    await group('客户').getByText('0/0').waitFor({ state: 'visible' })
    assert.deepEqual(await typesOf(), [reseller.id])

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** Resolves once `condition` holds; the page's requests reach the test a little after they are sent. */
async function until(condition) {
  const limit = Date.now() + 30_000
  while (!condition()) {
    if (Date.now() > limit) throw new Error('condition not met')
    await new Promise((resolve) => setTimeout(resolve, 10))
  }
}

test(
  'a stocktake line counts the book quantity until a count is typed: an untouched line saves no difference',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '晨光便利' })
    const stocked = { 矿泉水: 10, 方便面: 5 }
    for (const name of Object.keys(stocked))
      await ok(page, 'PsiSaveProduct', { name, unit: '件', purchase_price: 2, status: 1, track_stock: 1 })
    const main = await defaultWarehouse(page)
    const ids = {}
    for (const [name, quantity] of Object.entries(stocked)) {
      ids[name] = await productId(page, name)
      await ok(page, 'PsiSaveStockAdjust', {
        warehouse_id: main.id,
        items: [{ product_id: ids[name], product_name: name, system_qty: 0, actual_qty: quantity, cost_price: 2 }],
      })
    }

    await openPage(page, 'adjust', 'stocktake-page')
    await page.getByTestId('stocktake-new').click()
    const form = page.getByTestId('stocktake-form')
    await form.waitFor({ state: 'visible' })
    await chooseOption(page, form.getByTestId('stocktake-warehouse'), main.name)
    const lines = form.getByTestId('stocktake-line')
    const actual = (n) => lines.nth(n).getByTestId('line-actual').locator('input')

    // A picked product counts its 10 in stock: no loss shown.
    await form.getByTestId('stocktake-add-line').click()
    await chooseOption(page, form.getByTestId('line-product').last(), '矿泉水')
    await lines.nth(0).getByTestId('line-system').getByText('10').waitFor()
    assert.equal(await actual(0).inputValue(), '10')
    assert.equal(await lines.nth(0).getByTestId('line-diff').innerText(), '0')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('stocktake-picked-line') })

    // A count typed while the system quantity is still on its way is kept when it arrives.
    const held = []
    await page.route('**/api/call/PsiGetSystemStock', (route) => held.push(route))
    await form.getByTestId('stocktake-add-line').click()
    await chooseOption(page, form.getByTestId('line-product').last(), '方便面')
    await until(() => held.length === 1)
    await actual(1).fill('4')
    await held[0].continue()
    await page.unroute('**/api/call/PsiGetSystemStock')
    await lines.nth(1).getByTestId('line-system').getByText('5').waitFor()
    await actual(1).press('Tab')
    assert.equal(await actual(1).inputValue(), '4')
    await lines.nth(1).getByTestId('line-diff').getByText('-1').waitFor()

    await page.getByTestId('stocktake-save').click()
    await form.waitFor({ state: 'hidden' })
    const [saved] = await ok(page, 'PsiListStockAdjusts', '')
    const items = (await ok(page, 'PsiGetStockAdjust', saved.id)).items
    assert.deepEqual(
      items.map((i) => [i.product_name, i.system_qty, i.actual_qty, i.diff_qty]),
      [
        ['矿泉水', 10, 10, 0],
        ['方便面', 5, 4, -1],
      ],
    )
    const stock = await ok(page, 'PsiListStock', '')
    const qty = (id) => stock.filter((s) => s.product_id === id).reduce((sum, s) => sum + s.quantity, 0)
    assert.deepEqual([qty(ids['矿泉水']), qty(ids['方便面'])], [10, 4])

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a stocktake counts one product up and one down; a transfer beyond stock is refused',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '绿洲超市' })
    await ok(page, 'PsiSaveProduct', { name: '矿泉水', unit: '瓶', purchase_price: 1, status: 1, track_stock: 1 })
    await ok(page, 'PsiSaveProduct', { name: '方便面', unit: '包', purchase_price: 3, status: 1, track_stock: 1 })
    const water = await productId(page, '矿泉水')
    const noodles = await productId(page, '方便面')
    const main = await defaultWarehouse(page)
    await ok(page, 'PsiSaveWarehouse', {
      name: '二号仓',
      address: '',
      manager: '',
      remark: '',
      is_default: 0,
      status: 1,
    })
    // Ten packs of noodles to start with.
    await ok(page, 'PsiSaveStockAdjust', {
      warehouse_id: main.id,
      items: [{ product_id: noodles, product_name: '方便面', system_qty: 0, actual_qty: 10, cost_price: 3 }],
    })

    await openPage(page, 'adjust', 'stocktake-page')
    await page.getByTestId('stocktake-new').click()
    const form = page.getByTestId('stocktake-form')
    await form.waitFor({ state: 'visible' })
    for (const name of ['矿泉水', '方便面']) {
      await form.getByTestId('stocktake-add-line').click()
      await chooseOption(page, form.getByTestId('line-product').last(), name)
    }
    // The warehouse chosen after the lines fills every line's system quantity.
    await chooseOption(page, form.getByTestId('stocktake-warehouse'), main.name)
    const lines = form.getByTestId('stocktake-line')
    await lines.nth(1).getByTestId('line-system').getByText('10').waitFor()
    assert.equal(await lines.nth(0).getByTestId('line-system').innerText(), '0')
    await lines.nth(0).getByTestId('line-actual').locator('input').fill('6')
    await lines.nth(0).getByTestId('line-actual').locator('input').press('Tab')
    await lines.nth(1).getByTestId('line-actual').locator('input').fill('7')
    await lines.nth(1).getByTestId('line-actual').locator('input').press('Tab')
    assert.equal(await lines.nth(0).getByTestId('line-diff').innerText(), '+6')
    assert.equal(await lines.nth(1).getByTestId('line-diff').innerText(), '-3')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('stocktake-form') })
    await page.getByTestId('stocktake-save').click()
    await form.waitFor({ state: 'hidden' })
    await page.getByTestId('stocktake-table').locator('.el-table__body tr').nth(1).waitFor({ state: 'visible' })

    const stock = await ok(page, 'PsiListStock', '')
    const qty = (id) => stock.filter((s) => s.product_id === id).reduce((sum, s) => sum + s.quantity, 0)
    assert.equal(qty(water), 6)
    assert.equal(qty(noodles), 7)

    // Both rows of the stocktake in the stock log.
    await openPage(page, 'stocklog', 'stocklog-page')
    const log = page.getByTestId('stocklog-table')
    await log.locator('.el-table__body tr', { hasText: '矿泉水' }).waitFor({ state: 'visible' })
    const logRows = (await log.locator('.el-table__body tr').allInnerTexts()).map((text) => text.replace(/\s+/g, ' '))
    assert.ok(
      logRows.some((text) => /矿泉水 .*库存盘点 .* \+6 /.test(text)),
      logRows.join('\n'),
    )
    assert.ok(
      logRows.some((text) => /方便面 .*库存盘点 .* -3 /.test(text)),
      logRows.join('\n'),
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('stock-log') })

    // A transfer of more than the source holds.
    await openPage(page, 'transfer', 'transfer-page')
    await page.getByTestId('transfer-new').click()
    const transfer = page.getByTestId('transfer-form')
    await transfer.waitFor({ state: 'visible' })
    await chooseOption(page, transfer.getByTestId('transfer-from'), main.name)
    await chooseOption(page, transfer.getByTestId('transfer-to'), '二号仓')
    await transfer.getByTestId('transfer-add-line').click()
    await chooseOption(page, transfer.getByTestId('line-product'), '方便面')
    await transfer.getByTestId('line-quantity').locator('input').fill('100')
    await transfer.getByTestId('line-quantity').locator('input').press('Tab')
    await page.getByTestId('transfer-save').click()
    const refusal = transfer.getByTestId('transfer-form-error')
    await refusal.waitFor({ state: 'visible' })
    assert.equal(await refusal.innerText(), '方便面 库存不足（当前7.00，需要100.00）')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('transfer-refused') })
    assert.equal((await ok(page, 'PsiListStockTransfers', '')).length, 0)
    const after = await ok(page, 'PsiListStock', '方便面')
    assert.deepEqual(
      after.map((s) => [s.warehouse_id, s.quantity]),
      [[main.id, 7]],
    )

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a sales order is listed as receivable and paying it from the party detail clears it',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '河畔商店' })
    await ok(page, 'PsiSaveProduct', { name: '台灯', unit: '个', sale_price: 80, status: 1, track_stock: 0 })
    const lamp = await productId(page, '台灯')
    await ok(page, 'PsiSaveSalesOrder', {
      customer_name: '南湖书店',
      items: [{ product_id: lamp, product_name: '台灯', unit: '个', quantity: 2, price: 80, amount: 160 }],
    })

    await openPage(page, 'account', 'account-page')
    const table = page.getByTestId('account-table')
    const row = table.locator('.el-table__body tr', { hasText: '南湖书店' })
    assert.equal(await row.getByTestId('account-unpaid').innerText(), '160.00')
    await textShows(page, 'account-summary', '应收合计：¥160.00')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('receivables') })

    await row.getByTestId('account-party').dblclick()
    const detail = page.getByTestId('account-party-detail')
    await detail.waitFor({ state: 'visible' })
    await textShows(page, 'party-summary', '应收未收：¥160.00')
    await detail.getByTestId('party-pay').click()
    const dialog = page.getByTestId('payment-dialog')
    await dialog.waitFor({ state: 'visible' })
    await page.waitForFunction(() => document.querySelector('[data-testid="pay-amount"] input')?.value === '160.00')
    await dialog.getByTestId('pay-confirm').click()
    await dialog.getByTestId('pay-remainder').getByText('¥0.00').waitFor()
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })
    await detail.getByText('该客户暂无往来记录').waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('party-detail-paid') })
    await page.getByTestId('party-back').click()
    await table.getByText('暂无应收记录').waitFor({ state: 'visible' })
    assert.equal((await ok(page, 'PsiListReceivables')).length, 0)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
