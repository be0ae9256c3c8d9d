// Choices as a new user meets them at 1366×768: warehouse selects of the
// stocktake and transfer forms show their placeholder, not an id; the
// name-or-new pickers of an order offer existing records first and take a
// new name only from the entry marked as new.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { chooseOption, ok, openPage, shot } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

/** What an element-plus select shows in its box. */
const shown = (select) => select.locator('.el-select__selected-item:not(.el-select__input-wrapper)').innerText()

/** The offers of the open dropdown for the typed `text`, and the one the keyboard would take. */
async function offers(page, text) {
  const fresh = page.locator('[data-testid="name-or-new-fresh"]', { hasText: `新建「${text}」` })
  await fresh.waitFor()
  const list = page.locator('.el-select-dropdown:visible', { has: fresh })
  return {
    texts: (await list.locator('.el-select-dropdown__item').allInnerTexts()).map((t) => t.trim()),
    hovered: (await list.locator('.el-select-dropdown__item.is-hovering').allInnerTexts()).map((t) => t.trim()),
  }
}

test(
  'warehouse selects show their placeholder; order pickers list matches first and create only from 新建「…」',
  withPage(async ({ page, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const { pending } = await enterNewBook(page, running.serve.url, { name: '可口商行' })
    await ok(page, 'PsiSaveProduct', {
      id: 0,
      name: '可口可乐 500ml',
      unit: '瓶',
      purchase_price: 2.5,
      sale_price: 3.5,
      status: 1,
      track_stock: 1,
    })
    await ok(page, 'PsiSaveProduct', {
      id: 0,
      name: '雪碧 500ml',
      unit: '瓶',
      purchase_price: 2,
      sale_price: 3,
      status: 1,
      track_stock: 1,
    })
    const supplierType = (await ok(page, 'PsiListPartnerTypes')).find((t) => t.name === '供应商')
    await ok(page, 'PsiSavePartner', { id: 0, name: '可口贸易', status: 1, type_ids: [supplierType.id] })
    const productsBefore = (await ok(page, 'PsiListProducts', '')).length

    // Stocktake and transfer: no warehouse chosen yet reads "请选择", never 0.
    const stocktake = await openPage(page, 'adjust', 'stocktake-page')
    await stocktake.getByTestId('stocktake-new').click()
    const stocktakeWarehouse = page.locator('[data-testid="stocktake-form"]:visible').getByTestId('stocktake-warehouse')
    await stocktakeWarehouse.waitFor()
    assert.equal((await shown(stocktakeWarehouse)).trim(), '请选择')
    await chooseOption(page, stocktakeWarehouse, '默认仓库')
    assert.equal((await shown(stocktakeWarehouse)).trim(), '默认仓库')
    await page.locator('.el-dialog:visible').getByRole('button', { name: '取消' }).click()
    await page.locator('[data-testid="stocktake-form"]:visible').waitFor({ state: 'hidden' })

    const transfer = await openPage(page, 'transfer', 'transfer-page')
    await transfer.getByTestId('transfer-new').click()
    const form = page.locator('[data-testid="transfer-form"]:visible')
    await form.waitFor()
    assert.deepEqual(
      [(await shown(form.getByTestId('transfer-from'))).trim(), (await shown(form.getByTestId('transfer-to'))).trim()],
      ['请选择', '请选择'],
    )
    await shot(page, 'choices-transfer-form')
    await page.locator('.el-dialog:visible').getByRole('button', { name: '取消' }).click()
    await form.waitFor({ state: 'hidden' })

    // A purchase order: "可口" offers the supplier first, the new name last and marked; Enter takes the supplier.
    await openPage(page, 'purchase', 'orders-purchase')
    await page.getByTestId('orders-new').click()
    const editor = page.getByTestId('order-editor-purchase')
    await editor.waitFor({ state: 'visible' })
    const party = editor.getByTestId('editor-party')
    await party.click()
    await party.locator('input').fill('可口')
    assert.deepEqual(await offers(page, '可口'), { texts: ['可口贸易', '新建「可口」'], hovered: ['可口贸易'] })
    await page.locator('.el-select-dropdown:visible [data-testid="name-or-new-fresh"]').waitFor()
    await party.locator('input').press('Enter')
    assert.equal((await shown(party)).trim(), '可口贸易')

    // A product line the same way; the product brings its unit and price.
    await editor.getByTestId('editor-add-line').click()
    const line = editor.getByTestId('editor-line').first()
    const product = line.getByTestId('line-product')
    await product.click()
    await product.locator('input').fill('可口')
    assert.deepEqual(await offers(page, '可口'), {
      texts: ['可口可乐 500ml', '新建「可口」'],
      hovered: ['可口可乐 500ml'],
    })
    await shot(page, 'choices-product-offers')
    await product.locator('input').press('Enter')
    assert.equal((await shown(product)).trim(), '可口可乐 500ml')
    assert.equal(await line.getByTestId('line-price').locator('input').inputValue(), '2.5')

    // A second line: a typed name that is left, not chosen, takes nothing.
    await editor.getByTestId('editor-add-line').click()
    const second = editor.getByTestId('editor-line').nth(1)
    const secondProduct = second.getByTestId('line-product')
    await secondProduct.click()
    await secondProduct.locator('input').fill('芬达')
    assert.deepEqual((await offers(page, '芬达')).texts, ['新建「芬达」'])
    await editor.getByTestId('editor-total').click()
    await page.locator('[data-testid="name-or-new-fresh"]:visible').waitFor({ state: 'hidden' })
    assert.equal((await shown(secondProduct)).trim(), '选择或输入新商品')
    // Chosen on purpose, the marked entry takes the new name.
    await secondProduct.click()
    await secondProduct.locator('input').fill('芬达')
    await page.locator('.el-select-dropdown:visible [data-testid="name-or-new-fresh"]').click()
    assert.equal((await shown(secondProduct)).trim(), '芬达')

    await page.locator('[data-testid="editor-save"]:visible').click()
    await editor.waitFor({ state: 'hidden' })
    const [order] = await ok(page, 'PsiListPurchaseOrders', '')
    assert.equal(order.supplier_name, '可口贸易')
    const names = (await ok(page, 'PsiListProducts', '')).map((p) => p.name)
    assert.equal(names.length, productsBefore + 1)
    assert.ok(names.includes('芬达') && !names.includes('可口'), names.join(','))
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
