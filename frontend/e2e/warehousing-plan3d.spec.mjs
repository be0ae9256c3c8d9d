import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { action, openPage } from './module-pages.mjs'
import {
  approvedPurchase,
  defaultWarehouse,
  enterWarehousingBook,
  putAwayPurchase,
  saveNode,
  stockProduct,
} from './warehousing-book.mjs'

const running = serveForTests()

/**
 * A zone with one shelf of two levels: 一层 with boxes A-01-1-001 (stock),
 * 002 (bound, empty), 003 (empty) and 004 (disabled), and 二层 without boxes,
 * itself one cell. Answers the boxes by code.
 */
async function warehouseWithCells(page) {
  const warehouse = await defaultWarehouse(page)
  const save = (parentId, type, name, code) => saveNode(page, warehouse.id, parentId, type, name, code)
  const zone = await save(0, 'zone', 'A区', 'A')
  const shelf = await save(zone.id, 'shelf', '一号货架', 'A-01')
  const bin = await save(shelf.id, 'bin', '一层', 'A-01-1')
  await save(shelf.id, 'bin', '二层', 'A-01-2')
  await action(page, 'GenerateBoxes', { parent_id: bin.id, prefix: 'A-01-1-', start: 1, end: 4, digits: 3 })
  const [root] = await action(page, 'ListLocationTree', { warehouse_id: warehouse.id })
  const boxes = Object.fromEntries(
    root.children[0].children.find((b) => b.name === '一层').children.map((b) => [b.code, b]),
  )

  const water = await stockProduct(page, '山泉矿泉水')
  const screws = await stockProduct(page, '不锈钢螺丝')
  await action(page, 'BindLocationSku', { location_id: boxes['A-01-1-001'].id, product_id: water.id, sku_id: 0 })
  await action(page, 'BindLocationSku', { location_id: boxes['A-01-1-002'].id, product_id: screws.id, sku_id: 0 })
  await action(page, 'SetLocationStatus', { id: boxes['A-01-1-004'].id, status: 0 })

  // Stock into the water's box through a purchase and its putaway.
  await putAwayPurchase(page, await approvedPurchase(page, [[water, 12]]))
  return boxes
}

const view3d = (page) => page.getByTestId('plan3d')

/**
 * Waits until the 3-D view has drawn the scene it was last handed, with
 * `want` (data attributes) in its counts, and answers its data attributes.
 */
async function drawn(page, want = {}) {
  await page.waitForFunction((w) => {
    const view = document.querySelector('[data-testid="plan3d"]')
    return (
      view?.dataset.state === 'ready' &&
      view.dataset.settled === '1' &&
      Object.entries(w).every(([k, v]) => view.dataset[k] === String(v))
    )
  }, want)
  return view3d(page).evaluate((view) => ({ ...view.dataset }))
}

/**
 * Counts the pixels of a screenshot of the 3-D view that are plainly green
 * (cells with stock), blue (bound cells) and red (the cell the search stepped to).
 */
async function colourCounts(page, png) {
  return page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0))
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }))
    const canvas = document.createElement('canvas')
    canvas.width = image.width
    canvas.height = image.height
    const g = canvas.getContext('2d')
    g.drawImage(image, 0, 0)
    const px = g.getImageData(0, 0, image.width, image.height).data
    const counts = { green: 0, blue: 0, red: 0 }
    for (let i = 0; i < px.length; i += 4) {
      const [r, gr, b] = [px[i], px[i + 1], px[i + 2]]
      if (gr > r + 40 && gr > b + 20) counts.green++
      else if (b > r + 60 && b > gr + 20) counts.blue++
      else if (r > gr + 80 && r > b + 60) counts.red++
    }
    return counts
  }, png.toString('base64'))
}

async function openPlan(page) {
  await openPage(page, 'wh_layout', 'warehouse-layout-page')
  await page.getByTestId('plan-cell').nth(4).waitFor({ state: 'visible' })
}

test(
  'the 3-D mode draws the cells of the flat plan in their states and shows the search marks',
  withPage(async ({ page, pageErrors }) => {
    await enterWarehousingBook(page, running.serve, '江畔仓储')
    const boxes = await warehouseWithCells(page)
    await openPlan(page)
    const flatStates = await page
      .getByTestId('plan-cell')
      .evaluateAll((cells) => cells.map((c) => [c.dataset.label, c.dataset.state]))
    assert.deepEqual(flatStates.sort(), [
      ['A-01-1-001', 'stocked'],
      ['A-01-1-002', 'bound'],
      ['A-01-1-003', 'empty'],
      ['A-01-1-004', 'disabled'],
      ['A-01-2', 'empty'],
    ])

    await page.getByTestId('plan-mode-3d').click()
    const counts = await drawn(page)
    // The same cells as the scene the page hands over.
    const sceneCells = (await page.getByTestId('plan-3d').getAttribute('data-cells')).split(',')
    assert.equal(sceneCells.length, 5)
    assert.deepEqual(
      {
        cells: Number(counts.cells),
        levels: Number(counts.levels),
        shelves: Number(counts.shelves),
        blocks: Number(counts.blocks),
        marked: Number(counts.marked),
      },
      { cells: sceneCells.length, levels: 2, shelves: 1, blocks: 1, marked: 0 },
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-plan3d') })
    const plain = await colourCounts(page, await view3d(page).screenshot())
    assert.ok(plain.green > 200, `cells with stock are drawn green: ${JSON.stringify(plain)}`)
    assert.ok(plain.blue > 200, `bound cells are drawn blue: ${JSON.stringify(plain)}`)
    assert.equal(plain.red, 0, 'nothing is marked yet')

    // Dragging turns the view and the wheel zooms it: each draws anew.
    const box = await page.getByTestId('plan3d-canvas').boundingBox()
    for (const move of [
      async () => {
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
        await page.mouse.down()
        await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 30, { steps: 4 })
        await page.mouse.up()
      },
      () => page.mouse.wheel(0, -300),
    ]) {
      const before = Number((await drawn(page)).frames)
      await move()
      await page.waitForFunction(
        (n) => Number(document.querySelector('[data-testid="plan3d"]').dataset.frames) > n,
        before,
      )
    }
    await drawn(page)
    await page.screenshot({ path: artifactPath('warehousing-plan3d-turned') })
    await page.getByTestId('plan3d-fit').click()

    // The search marks a box; the 3-D view shows it.
    const search = page.getByTestId('plan-search')
    await search.fill('A-01-1-003')
    await search.press('Enter')
    await drawn(page, { marked: 1, current: boxes['A-01-1-003'].id })
    await page.screenshot({ path: artifactPath('warehousing-plan3d-search') })
    const marked = await colourCounts(page, await view3d(page).screenshot())
    assert.ok(marked.red > 20, `the searched box is highlighted: ${JSON.stringify(marked)}`)

    // Back to the flat plan and to 3-D again: a fresh view draws the same.
    await page.getByTestId('plan-mode-flat').click()
    await page.locator(`[data-testid="plan-cell"][data-id="${boxes['A-01-1-003'].id}"]`).waitFor({ state: 'visible' })
    assert.equal(await view3d(page).count(), 0)
    await page.getByTestId('plan-mode-3d').click()
    assert.equal((await drawn(page)).cells, '5')
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'without WebGL the 3-D mode says so and the flat modes keep working',
  withPage(async ({ page, pageErrors }) => {
    // A web view without WebGL: no such context can be made.
    await page.addInitScript(() => {
      const make = HTMLCanvasElement.prototype.getContext
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/i.test(String(kind)) ? null : make.call(this, kind, ...rest)
      }
    })
    await enterWarehousingBook(page, running.serve, '无图仓储')
    await warehouseWithCells(page)
    await openPlan(page)
    await page.getByTestId('plan-mode-3d').click()
    await page.getByTestId('plan3d-message').getByText('当前环境不支持 WebGL，无法显示 3D 视图').waitFor()
    assert.equal(await view3d(page).getAttribute('data-state'), 'unsupported')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-plan3d-no-webgl') })
    for (const mode of ['flat', 'iso']) {
      await page.getByTestId(`plan-mode-${mode}`).click()
      await page.getByTestId('plan-cell').nth(4).waitFor({ state: 'visible' })
    }
    assert.deepEqual(pageErrors, [])
  }),
)
