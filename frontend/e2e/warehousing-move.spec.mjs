import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { action, localDate, openPage, pick, shot, toast } from './module-pages.mjs'
import { defaultWarehouse, enterWarehousingBook, saveNode, stockProduct } from './warehousing-book.mjs'

const running = serveForTests()

/** A bin "一层" with the boxes A-01-001 and A-01-002 in the default warehouse. */
async function twoBoxes(page) {
  const warehouse = await defaultWarehouse(page)
  const bin = await saveNode(page, warehouse.id, 0, 'bin', '一层', 'A-01')
  await action(page, 'GenerateBoxes', { parent_id: bin.id, prefix: 'A-01-', start: 1, end: 2, digits: 3 })
  const [root] = await action(page, 'ListLocationTree', { warehouse_id: warehouse.id })
  const boxes = Object.fromEntries(root.children.map((b) => [b.code, b]))
  return { warehouse, boxes }
}

const editor = (page) => page.locator('[data-testid="move-editor"]:visible')
const row = (scope, no) => scope.locator(`[data-testid="move-row"][data-no="${no}"]`)

/** Chooses the cell `code` in the cell select `testid` of the editor's first line. */
async function chooseCell(page, testid, code) {
  await editor(page).getByTestId(testid).first().click()
  const option = page.locator('.el-select-dropdown__item:visible', { hasText: code }).first()
  await option.click()
  await option.waitFor({ state: 'hidden' })
}

/** Fills the editor's first line. */
async function fillLine(page, { product, batch = '', expiry = '', from, to, quantity }) {
  await pick(page, 'move-line-product-0', product)
  const line = editor(page).getByTestId('move-line').first()
  await line.getByTestId('move-line-batch').fill(batch)
  if (expiry) {
    const box = line.getByTestId('move-line-expiry').locator('input')
    await box.fill(expiry)
    await box.press('Enter')
  }
  if (from) await chooseCell(page, 'move-line-from', from)
  if (to) await chooseCell(page, 'move-line-to', to)
  await line.getByTestId('move-line-qty').fill(quantity)
}

const formError = (page) => editor(page).getByTestId('move-error')

/** The location stock of the warehouse as [cell code, quantity, expiry] rows. */
async function locationStock(page, warehouse) {
  const rows = await action(page, 'ListLocationStock', { warehouse_id: warehouse.id })
  return rows.map((r) => [r.location_name, r.location_code, r.quantity, r.expire_date]).sort()
}

/** Opens 货位库存 and waits for `rows` ([product, cell, quantity]) and the summed quantity. */
async function stockShown(page, rows, total) {
  const stock = await openPage(page, 'wh_location_stock', 'location-stock-page')
  const totals = stock.getByTestId('location-stock-totals')
  await totals.getByTestId('location-stock-count').getByText(String(rows.length), { exact: true }).waitFor()
  assert.equal(await totals.getByTestId('location-stock-total-qty').innerText(), total)
  const shown = []
  for (const row of await stock.getByTestId('location-stock-row').all()) {
    shown.push([
      await row.getByTestId('location-stock-product').innerText(),
      await row.getByTestId('location-stock-cell').innerText(),
      await row.getByTestId('location-stock-qty').innerText(),
    ])
  }
  assert.deepEqual(shown, rows)
}

const movesOf = async (page, warehouse) =>
  (await action(page, 'ListMoves', { warehouse_id: warehouse.id })).map((m) => [m.move_type, m.status])

test(
  'a putaway is saved, confirmed and viewed; a pick beyond the stock stays a draft and is deleted; a relocation moves the stock',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '江畔仓储')
    const { warehouse, boxes } = await twoBoxes(page)
    const water = await stockProduct(page, '山泉矿泉水', { unit: '瓶' })

    // ---- putaway on 上架/下架
    const putawayPage = await openPage(page, 'wh_putaway', 'putaway-move-page')
    await putawayPage.getByTestId('move-warehouse').getByText(warehouse.name).waitFor({ state: 'visible' })
    await putawayPage.getByTestId('move-list-empty').getByText('暂无单据').waitFor({ state: 'visible' })

    await putawayPage.getByTestId('move-new').click()
    await editor(page).waitFor({ state: 'visible' })
    await page.locator('.el-dialog__title:visible', { hasText: '新建单据' }).waitFor()
    assert.equal(await editor(page).getByTestId('move-date').locator('input').inputValue(), localDate())
    await editor(page).locator('.el-radio-button.is-active', { hasText: '上架' }).waitFor()
    assert.equal(await editor(page).getByTestId('move-line').count(), 1)
    // A putaway line takes only a target cell.
    assert.equal(await editor(page).getByTestId('move-line-from').count(), 0)

    // Saving without a product and a quantity is refused on the page.
    await page.getByTestId('move-save').click()
    await formError(page).getByText('请至少添加一条有效明细(选商品并填数量)').waitFor({ state: 'visible' })
    assert.deepEqual(await movesOf(page, warehouse), [])

    await fillLine(page, { product: water.name, expiry: '2027-06-30', to: 'A-01-001', quantity: '10' })
    await editor(page).getByTestId('move-operator').fill('老王')
    await shot(page, 'warehousing-move-putaway-editor')
    await page.getByTestId('move-save').click()
    await toast(page, '保存成功')
    await editor(page).waitFor({ state: 'hidden' })

    const [putaway] = await action(page, 'ListMoves', { warehouse_id: warehouse.id })
    assert.match(putaway.order_no, /^PA\d{14}$/)
    assert.equal(putaway.operator, '老王')
    const putawayRow = row(putawayPage, putaway.order_no)
    await putawayRow.getByTestId('move-row-status').getByText('草稿').waitFor({ state: 'visible' })
    await putawayRow.getByText('上架').waitFor({ state: 'visible' })

    // The draft opens for editing with its line and is confirmed.
    await putawayRow.getByTestId('move-edit').click()
    await page.locator('.el-dialog__title:visible', { hasText: '编辑单据 ' + putaway.order_no }).waitFor()
    const line = editor(page).getByTestId('move-line')
    assert.equal(await line.count(), 1)
    assert.equal(await line.getByTestId('move-line-product-0').inputValue(), water.name)
    assert.equal(await line.getByTestId('move-line-qty').inputValue(), '10')
    assert.equal(await line.getByTestId('move-line-expiry').locator('input').inputValue(), '2027-06-30')
    await line.getByTestId('move-line-to').getByText('A-01-001').waitFor({ state: 'visible' })
    await page.getByTestId('move-confirm').click()
    await toast(page, '已确认,货位库存已更新')
    await editor(page).waitFor({ state: 'hidden' })
    await putawayRow.getByTestId('move-row-status').getByText('已确认').waitFor({ state: 'visible' })
    assert.equal(await putawayRow.getByTestId('move-edit').count(), 0)
    assert.equal(await putawayRow.getByTestId('move-delete').count(), 0)

    // A confirmed move opens read-only.
    await putawayRow.getByTestId('move-view').click()
    await page.locator('.el-dialog__title:visible', { hasText: '查看单据 ' + putaway.order_no }).waitFor()
    const viewed = editor(page).getByTestId('move-view-line')
    assert.equal(await viewed.getByTestId('move-view-product').innerText(), water.name)
    assert.equal(await viewed.getByTestId('move-view-to').innerText(), 'A-01-001 (盒格)')
    assert.equal(await viewed.getByTestId('move-view-qty').innerText(), '10')
    assert.equal(await editor(page).locator('input').count(), 0)
    assert.equal(await page.locator('[data-testid="move-save"]:visible').count(), 0)
    assert.equal(await page.locator('[data-testid="move-confirm"]:visible').count(), 0)
    await shot(page, 'warehousing-move-putaway-view')
    await page.getByTestId('move-close').click()
    await editor(page).waitFor({ state: 'hidden' })

    assert.deepEqual(await locationStock(page, warehouse), [['A-01-001', 'A-01-001', 10, '2027-06-30']])
    // 货位库存 shows the row with the cell as name (code), and the totals.
    await stockShown(page, [[water.name, 'A-01-001 (A-01-001)', '10']], '10')
    await shot(page, 'warehousing-move-location-stock')

    // ---- a pick of 12 from a box holding 10
    await openPage(page, 'wh_putaway', 'putaway-move-page')
    await putawayPage.getByTestId('move-new').click()
    await editor(page).getByTestId('move-type').getByText('下架').click()
    // A pick line takes only a source cell.
    await editor(page).getByTestId('move-line-from').waitFor({ state: 'visible' })
    assert.equal(await editor(page).getByTestId('move-line-to').count(), 0)
    await fillLine(page, { product: water.name, from: 'A-01-001', quantity: '12' })
    await page.getByTestId('move-confirm').click()
    const shortage = `货位库存不足:商品#${water.id} 批次[] 来源货位#${boxes['A-01-001'].id} 现存 10,需出 12`
    await formError(page).getByText(shortage).waitFor({ state: 'visible' })
    await shot(page, 'warehousing-move-pick-refused')
    // Confirming again keeps working on the one saved draft.
    await page.getByTestId('move-confirm').click()
    await formError(page).getByText(shortage).waitFor({ state: 'visible' })
    await page.getByTestId('move-close').click()
    await editor(page).waitFor({ state: 'hidden' })

    const pickMove = (await action(page, 'ListMoves', { warehouse_id: warehouse.id })).find(
      (m) => m.move_type === 'pick',
    )
    assert.equal(pickMove.status, 0)
    assert.deepEqual(await movesOf(page, warehouse), [
      ['pick', 0],
      ['putaway', 1],
    ])
    const pickRow = row(putawayPage, pickMove.order_no)
    await pickRow.getByTestId('move-row-status').getByText('草稿').waitFor({ state: 'visible' })
    await pickRow.getByText('下架').waitFor({ state: 'visible' })
    assert.deepEqual(await locationStock(page, warehouse), [['A-01-001', 'A-01-001', 10, '2027-06-30']])

    // The draft is deleted after the question.
    await pickRow.getByTestId('move-delete').click()
    const box = page.locator('.el-message-box:visible')
    await box.waitFor({ state: 'visible' })
    assert.equal(
      (await box.locator('.el-message-box__message').innerText()).trim(),
      `确认删除草稿「${pickMove.order_no}」?`,
    )
    await box.locator('.el-button--primary').click()
    await toast(page, '已删除')
    await pickRow.waitFor({ state: 'detached' })
    assert.deepEqual(await movesOf(page, warehouse), [['putaway', 1]])

    // ---- a relocation on 库内移库
    const movePage = await openPage(page, 'wh_move', 'move-page')
    // The putaway is not a move of this page.
    await movePage.getByTestId('move-list-empty').waitFor({ state: 'visible' })
    await movePage.getByTestId('move-new').click()
    await editor(page).getByTestId('move-type-word').getByText('移位').waitFor({ state: 'visible' })
    await fillLine(page, { product: water.name, from: 'A-01-001', to: 'A-01-001', quantity: '4' })
    await page.getByTestId('move-confirm').click()
    await formError(page).getByText('来源与目标货位不能相同').waitFor({ state: 'visible' })
    assert.deepEqual(await movesOf(page, warehouse), [['putaway', 1]])

    await chooseCell(page, 'move-line-to', 'A-01-002')
    await shot(page, 'warehousing-move-relocate-editor')
    await page.getByTestId('move-confirm').click()
    await toast(page, '已确认,货位库存已更新')
    await editor(page).waitFor({ state: 'hidden' })
    const relocation = (await action(page, 'ListMoves', { warehouse_id: warehouse.id }))[0]
    assert.match(relocation.order_no, /^RL\d{14}$/)
    const relocationRow = row(movePage, relocation.order_no)
    await relocationRow.getByTestId('move-row-status').getByText('已确认').waitFor({ state: 'visible' })
    await relocationRow.getByText('移位').waitFor({ state: 'visible' })
    assert.deepEqual(await locationStock(page, warehouse), [
      ['A-01-001', 'A-01-001', 6, '2027-06-30'],
      ['A-01-002', 'A-01-002', 4, ''],
    ])
    await shot(page, 'warehousing-move-relocate-list')
    await stockShown(
      page,
      // Rows without an expiry date come first.
      [
        [water.name, 'A-01-002 (A-01-002)', '4'],
        [water.name, 'A-01-001 (A-01-001)', '6'],
      ],
      '10',
    )

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
