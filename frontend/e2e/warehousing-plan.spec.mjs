import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { reenterBook } from './open-book.mjs'
import { action, openPage, shot, toast } from './module-pages.mjs'
import { defaultWarehouse, enterWarehousingBook, saveNode, stockProduct } from './warehousing-book.mjs'

const running = serveForTests()

const block = (page, name) => page.locator(`[data-testid="plan-block"][data-name="${name}"]`)
const frame = (page, name) => page.locator(`[data-testid="plan-frame"][data-name="${name}"]`)
const cell = (page, label) => page.locator(`[data-testid="plan-cell"][data-label="${label}"]`)
const decor = (page) => page.locator('[data-testid="plan-decor"]')

async function openPlan(page) {
  return openPage(page, 'wh_layout', 'warehouse-layout-page')
}

/** Where blocks and frames stand: name -> [x, y]. */
async function positions(page) {
  return page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('[data-testid="plan-block"], [data-testid="plan-frame"]')].map((el) => [
        el.dataset.name,
        [Number(el.dataset.x), Number(el.dataset.y)],
      ]),
    ),
  )
}

async function waitForPositions(page, expected) {
  await page.waitForFunction(
    (want) =>
      Object.entries(want).every(([name, [x, y]]) => {
        const el = document.querySelector(`[data-name="${name}"][data-x]`)
        return el && Number(el.dataset.x) === x && Number(el.dataset.y) === y
      }),
    expected,
  )
}

/** The screen point of a plan point. */
async function screenAt(page, x, y) {
  return page.evaluate(
    ([px, py]) => {
      const world = document.querySelector('[data-testid="plan-world"]')
      const zoom = Number(document.querySelector('[data-testid="plan-zoom"]').dataset.zoom)
      const box = world.getBoundingClientRect()
      return { x: box.left + px * zoom, y: box.top + py * zoom }
    },
    [x, y],
  )
}

/** Drags with the mouse from one plan point to another. */
async function dragPlan(page, from, to) {
  const a = await screenAt(page, from.x, from.y)
  const b = await screenAt(page, to.x, to.y)
  await page.mouse.move(a.x, a.y)
  await page.mouse.down()
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 5 })
  await page.mouse.move(b.x, b.y, { steps: 5 })
  await page.mouse.up()
}

async function menuOn(page, locator, position) {
  await locator.click({ button: 'right', position })
  const menu = page.getByTestId('context-menu')
  await menu.waitFor({ state: 'visible' })
  return menu
}

async function menuTexts(menu) {
  return (await menu.locator('.context-menu__item').allInnerTexts()).map((t) => t.trim())
}

async function zoomTo(page, testId) {
  const button = page.getByTestId(testId)
  while (await button.isEnabled()) await button.click()
  return Number(await page.getByTestId('plan-zoom').getAttribute('data-zoom'))
}

test(
  'two zones lay out automatically; a shelf dropped on the other zone moves there; the layout is saved and reset; zoom stops at 0.4 and 2',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterWarehousingBook(page, running.serve, '东港仓储')
    const wh = (await defaultWarehouse(page)).id
    const a = await saveNode(page, wh, 0, 'zone', 'A区', 'A')
    const b = await saveNode(page, wh, 0, 'zone', 'B区', 'B')
    const a1 = await saveNode(page, wh, a.id, 'shelf', 'A1架')
    const a2 = await saveNode(page, wh, a.id, 'shelf', 'A2架')
    await saveNode(page, wh, b.id, 'shelf', 'B1架')
    await saveNode(page, wh, b.id, 'shelf', 'B2架')
    const level = await saveNode(page, wh, a1.id, 'bin', '1层')
    await action(page, 'GenerateBoxes', { parent_id: level.id, prefix: 'A1-', start: 1, end: 3, digits: 3 })

    // Opened from the warehouse page for its warehouse.
    await openPage(page, 'warehouse', 'warehouse-page')
    await page
      .getByTestId('warehouse-table')
      .locator('.el-table__row', { hasText: '默认仓库' })
      .click({ button: 'right' })
    await page.getByTestId('warehouse-menu-layout').click()
    await page.getByTestId('page-wh_layout').getByTestId('warehouse-layout-page').waitFor({ state: 'visible' })
    const automatic = {
      A区: [20, 20],
      B区: [480, 20],
      A1架: [28, 28],
      A2架: [428, 28],
      B1架: [488, 28],
      B2架: [888, 28],
    }
    await waitForPositions(page, automatic)
    assert.deepEqual(await positions(page), automatic)
    assert.equal(await cell(page, 'A1-002').count(), 1)
    await shot(page, 'plan-automatic')

    // Editing at a smaller zoom so that the whole floor is in sight.
    await page.getByTestId('plan-edit').click()
    for (let i = 0; i < 3; i++) await page.getByTestId('plan-zoom-out').click()
    // The second shelf of A区 goes onto B区: grabbed by its header, dropped inside B区.
    await dragPlan(page, { x: 450, y: 40 }, { x: 530, y: 212 })
    await toast(page, '移动成功')
    await page.waitForFunction(
      (id) => document.querySelector(`[data-testid="plan-frame"][data-name="A2架"]`)?.dataset.parent === String(id),
      b.id,
    )
    const [, zoneB] = await action(page, 'ListLocationTree', { warehouse_id: wh })
    assert.ok(zoneB.children.some((c) => c.id === a2.id))
    // B区 is dragged down, out of the way of A区.
    await dragPlan(page, { x: 1100, y: 200 }, { x: 1100, y: 580 })
    await waitForPositions(page, { B区: [480, 400], A2架: [508, 580] })
    const moved = await positions(page)
    await shot(page, 'plan-edited')

    await page.getByTestId('plan-save').click()
    await toast(page, '布局已保存')
    await page.reload()
    await reenterBook(page, book)
    await openPlan(page)
    await waitForPositions(page, moved)
    assert.deepEqual(await positions(page), moved)

    // The tree page shows the shelf under B区.
    await openPage(page, 'wh_tree', 'warehouse-tree-page')
    const treePage = page.getByTestId('page-wh_tree')
    await treePage.locator('[data-testid="location-row"][data-name="A2架"]').waitFor({ state: 'visible' })
    const rows = await treePage
      .locator('[data-testid="location-row"]')
      .evaluateAll((els) => els.map((el) => el.dataset.name))
    assert.deepEqual(rows.slice(rows.indexOf('B区')), ['B区', 'A2架', 'B1架', 'B2架'])

    // Back to the automatic layout, after its question.
    await openPlan(page)
    await page.getByTestId('plan-edit').click()
    await page.getByTestId('plan-reset').click()
    const box = page.locator('.el-message-box:visible')
    await box.waitFor({ state: 'visible' })
    assert.equal(
      (await box.locator('.el-message-box__message').innerText()).trim(),
      '恢复自动排布？将清除已保存的自定义布局。',
    )
    await box.getByRole('button', { name: '确定' }).click()
    await toast(page, '已恢复自动排布')
    const reset = {
      A区: [20, 20],
      B区: [480, 20],
      A1架: [28, 28],
      A2架: [488, 28],
      B1架: [888, 28],
      B2架: [488, 308],
    }
    await waitForPositions(page, reset)
    assert.deepEqual(await positions(page), reset)
    const stored = await action(page, 'ListLocationTree', { warehouse_id: wh })
    assert.deepEqual(
      stored.map((z) => [z.pos_x, z.pos_y]),
      [
        [-1, -1],
        [-1, -1],
      ],
    )
    await page.getByTestId('plan-edit').click()

    assert.equal(await zoomTo(page, 'plan-zoom-in'), 2)
    await shot(page, 'plan-zoom-2')
    assert.equal(await zoomTo(page, 'plan-zoom-out'), 0.4)
    await shot(page, 'plan-zoom-0.4')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a forklift is added at (60, 60), turned, moved and deleted; a search marks boxes and Enter steps through them',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterWarehousingBook(page, running.serve, '北岭仓储')
    const wh = (await defaultWarehouse(page)).id
    const zone = await saveNode(page, wh, 0, 'zone', '收货区', 'R')
    const shelf = await saveNode(page, wh, zone.id, 'shelf', 'R1架')
    const level = await saveNode(page, wh, shelf.id, 'bin', '1层')
    await action(page, 'GenerateBoxes', { parent_id: level.id, prefix: 'R1-', start: 1, end: 4, digits: 3 })
    await openPlan(page)
    await cell(page, 'R1-004').waitFor({ state: 'visible' })

    await page.getByTestId('plan-decor-add-forklift').click()
    const forklift = decor(page)
    await forklift.waitFor({ state: 'visible' })
    assert.deepEqual(
      await forklift.evaluate((el) => [
        el.dataset.type,
        el.dataset.x,
        el.dataset.y,
        el.dataset.rotation,
        el.innerText.trim(),
      ]),
      ['forklift', '60', '60', '0', '叉车'],
    )
    let menu = await menuOn(page, forklift)
    assert.deepEqual(await menuTexts(menu), ['旋转 90°', '删除元素'])
    await menu.getByTestId('plan-menu-rotate').click()
    await page.locator('[data-testid="plan-decor"][data-rotation="90"]').waitFor({ state: 'attached' })

    await page.reload()
    await reenterBook(page, book)
    await openPlan(page)
    await page.locator('[data-testid="plan-decor"][data-rotation="90"]').waitFor({ state: 'visible' })
    const [saved] = await action(page, 'ListLayoutDecor', { warehouse_id: wh })
    assert.deepEqual([saved.decor_type, saved.pos_x, saved.pos_y, saved.rotation], ['forklift', 60, 60, 90])

    // Dragging saves the whole record when released.
    await dragPlan(page, { x: 92, y: 78 }, { x: 192, y: 478 })
    await page.locator('[data-testid="plan-decor"][data-x="160"][data-y="460"]').waitFor({ state: 'attached' })
    const [dragged] = await action(page, 'ListLayoutDecor', { warehouse_id: wh })
    assert.deepEqual([dragged.pos_x, dragged.pos_y, dragged.rotation], [160, 460, 90])
    await shot(page, 'plan-decor')

    menu = await menuOn(page, decor(page))
    await menu.getByTestId('plan-menu-decor-delete').click()
    await decor(page).waitFor({ state: 'detached' })
    assert.deepEqual(await action(page, 'ListLayoutDecor', { warehouse_id: wh }), [])

    // A box code marks that box; a common part marks all and Enter steps through them.
    const search = page.getByTestId('plan-search')
    await search.fill('R1-003')
    await page.locator('[data-testid="plan-cell"][data-marked="1"]').first().waitFor({ state: 'attached' })
    const markedLabels = () =>
      page.locator('[data-testid="plan-cell"][data-marked="1"]').evaluateAll((els) => els.map((el) => el.dataset.label))
    assert.deepEqual(await markedLabels(), ['R1-003'])
    await search.press('Enter')
    await cell(page, 'R1-003').and(page.locator('[data-current="1"]')).waitFor({ state: 'attached' })

    await search.fill('r1-00')
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid="plan-cell"][data-marked="1"]').length === 4,
    )
    assert.deepEqual(await markedLabels(), ['R1-001', 'R1-002', 'R1-003', 'R1-004'])
    const currentLabel = () =>
      page
        .locator('[data-testid="plan-cell"][data-current="1"]')
        .evaluateAll((els) => els.map((el) => el.dataset.label))
    assert.deepEqual(await currentLabel(), [])
    for (const expected of ['R1-001', 'R1-002', 'R1-003', 'R1-004', 'R1-001']) {
      await search.press('Enter')
      await cell(page, expected).and(page.locator('[data-current="1"]')).waitFor({ state: 'attached' })
      assert.deepEqual(await currentLabel(), [expected])
    }
    assert.equal((await page.getByTestId('plan-search-count').innerText()).trim(), '1/4')
    // A bin holding boxes is marked on its level.
    await search.fill('1层')
    await page.locator('[data-testid="plan-level"][data-marked="1"]').waitFor({ state: 'attached' })
    assert.deepEqual(await markedLabels(), [])
    assert.equal((await page.getByTestId('plan-search-count').innerText()).trim(), '0/1')
    await search.fill('r1-00')
    await shot(page, 'plan-search')

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'cells show four states, their stock on a double click and their menus; the 3-D mode takes the same cells',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '西郊仓储')
    const wh = (await defaultWarehouse(page)).id
    const water = await stockProduct(page, '山泉矿泉水', { code: 'W-1', unit: '瓶' })
    const biscuit = await stockProduct(page, '苏打饼干', { code: 'B-1', unit: '包' })
    const zone = await saveNode(page, wh, 0, 'zone', '拣货区', 'P')
    const shelf = await saveNode(page, wh, zone.id, 'shelf', 'P1架')
    const level = await saveNode(page, wh, shelf.id, 'bin', '1层')
    await action(page, 'GenerateBoxes', { parent_id: level.id, prefix: 'P1-', start: 1, end: 4, digits: 3 })
    const [zoneNode] = await action(page, 'ListLocationTree', { warehouse_id: wh })
    const boxes = zoneNode.children[0].children[0].children
    const byCode = Object.fromEntries(boxes.map((x) => [x.code, x.id]))
    // P1-001 holds stock, P1-002 is bound and empty, P1-003 is empty, P1-004 is disabled.
    await action(page, 'BindLocationSku', { location_id: byCode['P1-001'], product_id: water.id, sku_id: 0 })
    await action(page, 'BindLocationSku', { location_id: byCode['P1-002'], product_id: biscuit.id, sku_id: 0 })
    await action(page, 'SetLocationStatus', { id: byCode['P1-004'], status: 0 })
    const move = await action(page, 'SaveMove', {
      warehouse_id: wh,
      move_type: 'putaway',
      move_date: '2026-12-15',
      items: [{ product_id: water.id, to_location_id: byCode['P1-001'], quantity: 12, batch_no: 'B01' }],
    })
    await action(page, 'ConfirmMove', { id: move.id })

    await openPlan(page)
    await cell(page, 'P1-004').waitFor({ state: 'visible' })
    const states = await page
      .locator('[data-testid="plan-cell"]')
      .evaluateAll((els) =>
        els.map((el) => [el.dataset.label, el.dataset.state, el.innerText.replace(/\s+/g, ' ').trim()]),
      )
    assert.deepEqual(states, [
      ['P1-001', 'stocked', 'P1-001 山泉矿泉水 ×12'],
      ['P1-002', 'bound', 'P1-002 苏打饼干'],
      ['P1-003', 'empty', 'P1-003'],
      ['P1-004', 'disabled', 'P1-004'],
    ])
    const colours = await page
      .locator('[data-testid="plan-cell"]')
      .evaluateAll((els) =>
        els.map((el) => getComputedStyle(el).backgroundColor + getComputedStyle(el).backgroundImage),
      )
    assert.equal(new Set(colours).size, 4)
    // A search finds the cell by the product in stock.
    await page.getByTestId('plan-search').fill('矿泉水')
    await cell(page, 'P1-001').and(page.locator('[data-marked="1"]')).waitFor({ state: 'attached' })
    await page.getByTestId('plan-search').fill('')
    await shot(page, 'plan-cells')

    // Double clicks list the stock of the cell.
    await cell(page, 'P1-001').dblclick()
    const stockBox = page.getByTestId('plan-stock')
    await stockBox.waitFor({ state: 'visible' })
    assert.deepEqual(
      await stockBox
        .locator('[data-testid="plan-stock-row"]')
        .evaluateAll((els) => els.map((el) => [...el.querySelectorAll('td')].map((td) => td.innerText.trim()))),
      [['山泉矿泉水', 'W-1', 'B01', '', '12']],
    )
    await shot(page, 'plan-cell-stock')
    await page.keyboard.press('Escape')
    await stockBox.waitFor({ state: 'hidden' })
    await cell(page, 'P1-003').dblclick()
    await page.getByTestId('plan-stock-empty').getByText('暂无货位库存').waitFor({ state: 'visible' })
    await page.keyboard.press('Escape')
    await page.getByTestId('plan-stock-empty').waitFor({ state: 'hidden' })

    // Menus of a bound box, an empty box, a disabled box, a level, a shelf and the floor.
    for (const [label, expected] of [
      ['P1-002', ['重新绑定商品', '解绑商品', '查看格内库存', '停用']],
      ['P1-003', ['绑定商品', '解绑商品', '查看格内库存', '停用']],
      ['P1-004', ['绑定商品', '解绑商品', '查看格内库存', '启用']],
    ]) {
      const menu = await menuOn(page, cell(page, label))
      assert.deepEqual(await menuTexts(menu), expected, label)
      await page.keyboard.press('Escape')
      await menu.waitFor({ state: 'detached' })
    }
    let menu = await menuOn(page, page.locator('[data-testid="plan-level"]'))
    assert.deepEqual(await menuTexts(menu), ['批量生成格子', '绑定商品', '解绑商品', '查看格内库存', '停用'])
    await page.keyboard.press('Escape')

    // Disabling and enabling a box from its menu.
    menu = await menuOn(page, cell(page, 'P1-003'))
    await menu.getByTestId('plan-menu-status').click()
    await page
      .locator('[data-testid="plan-cell"][data-label="P1-003"][data-state="disabled"]')
      .waitFor({ state: 'attached' })
    menu = await menuOn(page, cell(page, 'P1-004'))
    await menu.getByTestId('plan-menu-status').click()
    await page
      .locator('[data-testid="plan-cell"][data-label="P1-004"][data-state="empty"]')
      .waitFor({ state: 'attached' })

    // Unbinding the bound box; binding opens the shared dialog.
    menu = await menuOn(page, cell(page, 'P1-002'))
    await menu.getByTestId('plan-menu-unbind').click()
    await toast(page, '已解绑')
    await page
      .locator('[data-testid="plan-cell"][data-label="P1-002"][data-state="empty"]')
      .waitFor({ state: 'attached' })
    menu = await menuOn(page, cell(page, 'P1-002'))
    await menu.getByTestId('plan-menu-bind').click()
    await page.getByTestId('bind-sku').waitFor({ state: 'visible' })
    await page.keyboard.press('Escape')
    await page.getByTestId('bind-sku').waitFor({ state: 'hidden' })

    // A shelf's menu adds a level with the next number.
    menu = await menuOn(page, frame(page, 'P1架'), { x: 20, y: 10 })
    assert.deepEqual(await menuTexts(menu), ['添加层', '批量生成格子', '停用'])
    await menu.getByTestId('plan-menu-add-level').click()
    const prompt = page.locator('.el-message-box:visible')
    await prompt.waitFor({ state: 'visible' })
    assert.equal(await prompt.locator('input').inputValue(), '2层')
    await prompt.getByRole('button', { name: '确定' }).click()
    await page.locator('[data-testid="plan-level"]', { hasText: '2层' }).waitFor({ state: 'visible' })
    // A bin without boxes is a cell of its own.
    await cell(page, '2层').waitFor({ state: 'visible' })

    // The floor offers a new shelf and zone.
    menu = await menuOn(page, page.getByTestId('plan-viewport'), { x: 900, y: 380 })
    assert.deepEqual(await menuTexts(menu), ['新建货架', '新建区域'])
    await menu.getByTestId('plan-menu-new-zone').click()
    await prompt.waitFor({ state: 'visible' })
    await prompt.locator('input').fill('退货区')
    await prompt.getByRole('button', { name: '确定' }).click()
    await block(page, '退货区').waitFor({ state: 'visible' })
    assert.deepEqual(await positions(page).then((p) => p['退货区']), [480, 20])

    // 2.5-D draws the same cells.
    await page.getByTestId('plan-mode-iso').click()
    await cell(page, 'P1-001').waitFor({ state: 'visible' })
    await shot(page, 'plan-iso')

    // 3-D takes the same cells; the other modes keep working afterwards.
    const flatCells = await page
      .locator('[data-testid="plan-cell"]')
      .evaluateAll((els) => els.map((el) => el.dataset.id).join(','))
    await page.getByTestId('plan-mode-3d').click()
    const three = page.getByTestId('plan-3d')
    await three.waitFor({ state: 'visible' })
    await page.getByTestId('plan3d').waitFor({ state: 'visible' })
    assert.equal(await three.getAttribute('data-cells'), flatCells)
    await shot(page, 'plan-3d')
    await page.getByTestId('plan-mode-flat').click()
    await cell(page, 'P1-001').waitFor({ state: 'visible' })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
