import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { action, localDate, ok, openPage, shot } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'
import { defaultWarehouse, enterWarehousingBook, saveNode, stockProduct } from './warehousing-book.mjs'

const running = serveForTests()

const RED = 'rgb(245, 108, 108)'
const AMBER = 'rgb(230, 162, 60)'
const colourOf = (locator) => locator.evaluate((el) => getComputedStyle(el).color)

/** A zone with one shelf and the boxes `cells` ([name, code]) under it; answers the boxes by code. */
async function cellsIn(page, warehouseId, cells) {
  const zone = await saveNode(page, warehouseId, 0, 'zone', '常温区', 'A')
  const shelf = await saveNode(page, warehouseId, zone.id, 'shelf', '一号货架', 'A-01')
  const boxes = {}
  for (const [name, code] of cells) {
    boxes[code] = await saveNode(page, warehouseId, shelf.id, 'box', name, code)
  }
  return boxes
}

/**
 * Brings `lines` into cells through one confirmed putaway move; `prefix` is
 * "warehousing." where the book's industry does not answer the move actions.
 */
async function putAway(page, warehouseId, lines, prefix = '') {
  const move = await action(page, prefix + 'SaveMove', {
    warehouse_id: warehouseId,
    move_type: 'putaway',
    items: lines.map((line) => ({ cost_price: 2, ...line })),
  })
  await action(page, prefix + 'ConfirmMove', { id: move.id })
}

const stockRows = (page) => page.locator('[data-testid="location-stock-row"]:visible')

async function stockTable(page) {
  return stockRows(page).evaluateAll((rows) =>
    rows.map((row) =>
      [...row.querySelectorAll('td')].slice(0, 6).map((cell) => cell.textContent.replace(/\s+/g, ' ').trim()),
    ),
  )
}

async function totalsShown(page, quantity, count) {
  const totals = page.locator('[data-testid="location-stock-totals"]:visible')
  await totals.getByTestId('location-stock-count').getByText(String(count), { exact: true }).waitFor()
  assert.equal(await totals.getByTestId('location-stock-total-qty').innerText(), String(quantity))
}

test(
  'location stock and batch expiry of a warehousing book: cells, totals, expired rows and days left',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '江畔冷链仓')
    const warehouse = await defaultWarehouse(page)
    const boxes = await cellsIn(page, warehouse.id, [
      ['一号盒', 'A-01-001'],
      ['二号盒', 'A-01-002'],
    ])
    const milk = await stockProduct(page, '鲜牛奶', { code: 'MILK-01' })
    const yogurt = await stockProduct(page, '原味酸奶', { code: 'YOG-01' })
    const box1 = boxes['A-01-001'].id
    const box2 = boxes['A-01-002'].id
    await putAway(page, warehouse.id, [
      { product_id: milk.id, batch_no: 'B-OLD', expire_date: localDate(-3), to_location_id: box1, quantity: 4 },
      {
        product_id: yogurt.id,
        batch_no: 'B-SOON',
        prod_date: localDate(-10),
        expire_date: localDate(5),
        to_location_id: box1,
        quantity: 6,
      },
      { product_id: milk.id, batch_no: '', to_location_id: box2, quantity: 10 },
      { product_id: yogurt.id, batch_no: 'B-LATER', expire_date: localDate(20), to_location_id: box2, quantity: 2.5 },
      { product_id: yogurt.id, batch_no: 'B-FAR', expire_date: localDate(45), to_location_id: box2, quantity: 1 },
    ])

    // ---- location stock: the first warehouse is chosen
    await openPage(page, 'wh_location_stock', 'location-stock-page')
    await page.getByTestId('location-stock-warehouse').getByText(warehouse.name).waitFor()
    await totalsShown(page, 23.5, 5)
    // By product, then expiry date, then cell.
    assert.deepEqual(await stockTable(page), [
      ['鲜牛奶', 'MILK-01', '二号盒 (A-01-002)', '', '', '10'],
      ['鲜牛奶', 'MILK-01', '一号盒 (A-01-001)', 'B-OLD', `${localDate(-3)} 已过期`, '4'],
      ['原味酸奶', 'YOG-01', '一号盒 (A-01-001)', 'B-SOON', localDate(5), '6'],
      ['原味酸奶', 'YOG-01', '二号盒 (A-01-002)', 'B-LATER', localDate(20), '2.5'],
      ['原味酸奶', 'YOG-01', '二号盒 (A-01-002)', 'B-FAR', localDate(45), '1'],
    ])
    const expiryOf = (batch) =>
      page.locator(`[data-testid="location-stock-row"][data-batch="${batch}"] [data-testid="location-stock-expiry"]`)
    assert.equal(await colourOf(expiryOf('B-OLD')), RED)
    assert.notEqual(await colourOf(expiryOf('B-SOON')), RED)
    await shot(page, 'warehousing-location-stock')

    // The keyword runs on Enter and on "查询"; it matches names, codes and batches.
    const keyword = page.getByTestId('location-stock-keyword')
    await keyword.fill('B-SOON')
    await keyword.press('Enter')
    await totalsShown(page, 6, 1)
    assert.equal(await stockRows(page).getAttribute('data-batch'), 'B-SOON')
    await keyword.fill('MILK')
    await page.getByTestId('location-stock-query').click()
    await totalsShown(page, 14, 2)
    await keyword.fill('无此商品')
    await keyword.press('Enter')
    await totalsShown(page, 0, 0)
    await page
      .getByTestId('location-stock-empty')
      .getByText('暂无货位库存(通过「上架/下架」「库内移库」维护)', { exact: true })
      .waitFor()
    await shot(page, 'warehousing-location-stock-empty')
    await keyword.fill('')
    await keyword.press('Enter')
    await totalsShown(page, 23.5, 5)

    // ---- batches and expiry, 30 days first
    await openPage(page, 'wh_batch', 'batch-expiry-page')
    await page.getByTestId('batch-expiry-warehouse').getByText(warehouse.name).waitFor()
    await page.getByTestId('batch-expiry-threshold').getByText('30 天').waitFor()
    const expiring = page.locator('[data-testid="expiring-row"]')
    const daysOf = (batch) =>
      page.locator(`[data-testid="expiring-row"][data-batch="${batch}"] [data-testid="expiring-days"]`)
    await daysOf('B-LATER').waitFor()
    assert.deepEqual(await expiring.evaluateAll((rows) => rows.map((r) => r.dataset.batch)), [
      'B-OLD',
      'B-SOON',
      'B-LATER',
    ])
    const expected = [
      ['B-OLD', '已过期 3 天', 'expired', RED],
      ['B-SOON', '5', 'soon', AMBER],
      ['B-LATER', '20', 'normal', null],
    ]
    for (const [batch, text, tone, colour] of expected) {
      const cell = daysOf(batch)
      assert.equal((await cell.innerText()).trim(), text, batch)
      assert.equal(await cell.getAttribute('data-tone'), tone, batch)
      if (colour) assert.equal(await colourOf(cell), colour, batch)
      else assert.ok(![RED, AMBER].includes(await colourOf(cell)), batch)
    }
    const oldRow = page.locator('[data-testid="expiring-row"][data-batch="B-OLD"]')
    await oldRow.getByText('一号盒 (A-01-001)').waitFor()
    await oldRow.getByText('鲜牛奶').waitFor()

    // The batch summary leaves out stock without a batch.
    const summary = page.locator('[data-testid="batch-summary-row"]')
    assert.deepEqual(await summary.evaluateAll((rows) => rows.map((r) => r.dataset.batch)), [
      'B-OLD',
      'B-SOON',
      'B-LATER',
      'B-FAR',
    ])
    const soonSummary = page.locator('[data-testid="batch-summary-row"][data-batch="B-SOON"]')
    await soonSummary.getByText(localDate(-10), { exact: true }).waitFor()
    assert.equal(
      await page
        .locator('[data-testid="batch-summary-row"][data-batch="B-LATER"] [data-testid="batch-summary-qty"]')
        .innerText(),
      '2.5',
    )
    await shot(page, 'warehousing-batch-expiry')

    // A longer threshold reaches the far batch.
    await page.getByTestId('batch-expiry-threshold').click()
    await page.locator('.el-select-dropdown__item:visible', { hasText: '60 天' }).click()
    await daysOf('B-FAR').getByText('45', { exact: true }).waitFor()
    assert.equal(await expiring.count(), 4)

    // Coming back to the location stock shows what changed meanwhile.
    await putAway(page, warehouse.id, [{ product_id: milk.id, batch_no: 'B-NEW', to_location_id: box1, quantity: 3 }])
    await page.getByTestId('tab-wh_location_stock').click()
    await totalsShown(page, 26.5, 6)
    await page.locator('[data-testid="location-stock-row"][data-batch="B-NEW"]').waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a general book opens the location stock of the warehouse chosen on the warehouse page',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '松风百货' })
    await ok(page, 'PsiSaveWarehouse', { name: '二号仓', address: '', manager: '', remark: '', status: 1 })
    const warehouses = await ok(page, 'PsiListWarehouses')
    const first = warehouses[0]
    const second = warehouses.find((w) => w.name === '二号仓')
    assert.notEqual(first.id, second.id)
    const boxes = await cellsIn(page, second.id, [['冷柜一格', 'C-01']])
    const water = await stockProduct(page, '山泉矿泉水', { code: 'WATER-1' })
    // Move actions reach the module only with its prefix in a general book.
    await putAway(
      page,
      second.id,
      [
        {
          product_id: water.id,
          batch_no: 'W1',
          expire_date: localDate(-1),
          to_location_id: boxes['C-01'].id,
          quantity: 7,
        },
      ],
      'warehousing.',
    )

    await openPage(page, 'warehouse', 'warehouse-page')
    const table = page.getByTestId('warehouse-table')
    const openStockOf = async (name) => {
      await openPage(page, 'warehouse', 'warehouse-page')
      await table.locator('.el-table__row', { hasText: name }).click({ button: 'right' })
      await page.getByTestId('context-menu').getByTestId('warehouse-menu-location-stock').click()
      await page.getByTestId('page-wh_location_stock').getByTestId('location-stock-page').waitFor()
    }

    await openStockOf('二号仓')
    await page.getByTestId('location-stock-warehouse').getByText('二号仓').waitFor()
    await totalsShown(page, 7, 1)
    assert.deepEqual(await stockTable(page), [
      ['山泉矿泉水', 'WATER-1', '冷柜一格 (C-01)', 'W1', `${localDate(-1)} 已过期`, '7'],
    ])
    await shot(page, 'warehousing-location-stock-general')

    // The open page switches to the next warehouse asked for.
    await openStockOf(first.name)
    await page.getByTestId('location-stock-warehouse').getByText(first.name).waitFor()
    await totalsShown(page, 0, 0)
    await page.getByTestId('location-stock-empty').waitFor()
    assert.equal(await page.locator('[data-testid="location-stock-page"]').count(), 1)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
