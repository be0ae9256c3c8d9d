import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { action, menuItem, ok, openPage, toast } from './module-pages.mjs'
import {
  approvedPurchase,
  defaultWarehouse,
  enterWarehousingBook,
  putAwayPurchase,
  saveNode,
  stockProduct,
} from './warehousing-book.mjs'
import { parseCsv } from './csv.mjs'

const running = serveForTests()

const ZONE = 'A区'
const SHELF = '一号货架'
const BIN = '一层'
const boxPath = (code) => `${ZONE}/${SHELF}/${BIN}/${code}`

/**
 * A zone, shelf and bin in the default warehouse with four boxes
 * A-01-1-001 … 004 under the bin; answers the warehouse and the boxes by code.
 */
async function locationTree(page) {
  const warehouse = await defaultWarehouse(page)
  const zone = await saveNode(page, warehouse.id, 0, 'zone', ZONE, 'A')
  const shelf = await saveNode(page, warehouse.id, zone.id, 'shelf', SHELF, 'A-01')
  const bin = await saveNode(page, warehouse.id, shelf.id, 'bin', BIN, 'A-01-1')
  await action(page, 'GenerateBoxes', { parent_id: bin.id, prefix: 'A-01-1-', start: 1, end: 4, digits: 3 })
  const [root] = await action(page, 'ListLocationTree', { warehouse_id: warehouse.id })
  const boxes = Object.fromEntries(root.children[0].children[0].children.map((b) => [b.code, b]))
  return { warehouse, boxes }
}

const lineOf = (page, prefix, sort) => page.locator(`[data-testid="${prefix}-line"][data-sort="${sort}"]`)

test(
  'a pick list from a sales order is scanned in route order, confirmed short, exported and completed',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '江畔仓储')
    const { warehouse, boxes } = await locationTree(page)
    const water = await stockProduct(page, '山泉矿泉水')
    // A name with a quote and a comma, which the CSV file must keep.
    const screws = await stockProduct(page, '螺丝 "M3", 不锈钢')
    await action(page, 'BindLocationSku', { location_id: boxes['A-01-1-002'].id, product_id: water.id, sku_id: 0 })
    await action(page, 'BindLocationSku', { location_id: boxes['A-01-1-001'].id, product_id: screws.id, sku_id: 0 })

    // Stock in the core and in the two cells.
    const purchase = await approvedPurchase(page, [
      [water, 10],
      [screws, 10],
    ])
    await putAwayPurchase(page, purchase)

    const sale = await ok(page, 'PsiSaveSalesOrder', {
      customer_name: '',
      items: [
        { product_id: water.id, product_name: water.name, unit: '个', quantity: 3, price: 5, amount: 15 },
        { product_id: screws.id, product_name: screws.name, unit: '个', quantity: 4, price: 1, amount: 4 },
      ],
    })
    await ok(page, 'PsiApproveSalesOrder', sale.id)

    await openPage(page, 'wh_pick', 'pick-page')
    await page.getByTestId('task-list-empty').getByText('暂无拣货单').waitFor({ state: 'visible' })

    // The source number is required.
    await page.getByTestId('pick-create').click()
    const dialog = page.getByTestId('task-source-dialog')
    await dialog.waitFor({ state: 'visible' })
    await page.getByTestId('task-source-create').click()
    await dialog.getByTestId('task-source-error').getByText('请输入来源单号').waitFor({ state: 'visible' })
    await dialog.getByText('批发销售单').waitFor({ state: 'visible' })
    await dialog.getByText('配镜加工单').waitFor({ state: 'visible' })
    await dialog.getByTestId('task-source-no').fill(` ${sale.order_no} `)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-pick-create') })
    await page.getByTestId('task-source-create').click()
    await toast(page, '拣货单已生成: PL')
    await dialog.waitFor({ state: 'hidden' })

    // Route order: the screws' box 001 before the water's box 002.
    const first = lineOf(page, 'pick', 1)
    const second = lineOf(page, 'pick', 2)
    await first.waitFor({ state: 'visible' })
    assert.equal(await first.getByTestId('pick-line-product').innerText(), screws.name)
    assert.equal(await first.getByTestId('pick-line-path').innerText(), boxPath('A-01-1-001'))
    assert.equal(await second.getByTestId('pick-line-product').innerText(), water.name)
    assert.equal(await second.getByTestId('pick-line-path').innerText(), boxPath('A-01-1-002'))
    assert.equal(await second.getByTestId('pick-line-qty').inputValue(), '3')
    const [listed] = await action(page, 'ListPicks', { status: '', keyword: '' })
    assert.equal(listed.source_no, sale.order_no)
    assert.equal(listed.warehouse_id, warehouse.id)
    const entry = page.locator(`[data-testid="task-entry"][data-no="${listed.pick_no}"]`)
    await entry.getByText('销售单 ' + sale.order_no).waitFor({ state: 'visible' })
    await entry.getByTestId('task-entry-progress').getByText('0/2 行').waitFor({ state: 'visible' })

    // An unknown code confirms nothing.
    const scan = page.getByTestId('pick-scan')
    await scan.fill('X-404')
    await scan.press('Enter')
    await toast(page, '未找到匹配的待拣行(格子编码/SKU条码): X-404')

    // Scanning the first line's cell code confirms it with its quantity.
    await scan.fill('A-01-1-001')
    await scan.press('Enter')
    await first.getByTestId('pick-line-status').getByText('已拣').waitFor({ state: 'visible' })
    await page.getByTestId('pick-hint').getByText('还有 1 行未确认').waitFor({ state: 'visible' })
    assert.ok(await page.getByTestId('pick-complete').isDisabled())
    await entry.getByTestId('task-entry-progress').getByText('1/2 行').waitFor({ state: 'visible' })

    // The open list exports its lines.
    await page.getByTestId('pick-lines').click({ button: 'right' })
    const [download] = await Promise.all([page.waitForEvent('download'), menuItem(page, '导出CSV').click()])
    assert.equal(download.suggestedFilename(), `拣货记录_${listed.pick_no}.csv`)
    const bytes = readFileSync(await download.path())
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf])
    const text = bytes.subarray(3).toString('utf8')
    assert.ok(!text.includes('\r'), 'rows end with a line feed alone')
    const rows = parseCsv(text)
    assert.deepEqual(rows[0], [
      '动线',
      '货位路径',
      '格子编码',
      '商品',
      'SKU/度数',
      '应拣',
      '实拣',
      '状态',
      '原因',
      '拣货人',
      '时间',
    ])
    assert.deepEqual(rows[1].slice(0, 8), ['1', boxPath('A-01-1-001'), 'A-01-1-001', screws.name, '', '4', '4', '已拣'])
    assert.deepEqual(rows[2].slice(0, 8), ['2', boxPath('A-01-1-002'), 'A-01-1-002', water.name, '', '3', '0', '待拣'])
    assert.equal(rows.length, 3)

    // The last line is taken short: a number and a reason are needed.
    const qty = second.getByTestId('pick-line-qty')
    await qty.fill('abc')
    await second.getByTestId('pick-line-confirm').click()
    await toast(page, '实拣数量无效')
    await qty.fill('1')
    await second.getByTestId('pick-line-confirm').click()
    await toast(page, '实拣少于应拣,请填写缺货/少拣原因')
    assert.ok(await page.getByTestId('pick-complete').isDisabled())
    await second.getByTestId('pick-line-reason').fill('外箱破损')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-pick-scanning') })
    await second.getByTestId('pick-line-confirm').click()
    await second.getByTestId('pick-line-status').getByText('缺/少拣').waitFor({ state: 'visible' })
    await second.getByText('外箱破损').waitFor({ state: 'visible' })
    await page.getByTestId('pick-hint').waitFor({ state: 'detached' })

    await page.getByTestId('pick-picker').fill('小李')
    await page.getByTestId('pick-complete').click()
    await toast(page, '拣货完成,已写入移库流水')
    await page.getByTestId('pick-status').getByText('已完成').waitFor({ state: 'visible' })
    await page.getByTestId('pick-complete').waitFor({ state: 'detached' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-pick-done') })

    // The picked quantities left their cells.
    const stock = await action(page, 'ListLocationStock', { warehouse_id: warehouse.id })
    const left = Object.fromEntries(stock.map((s) => [s.location_code, s.quantity]))
    assert.deepEqual(left, { 'A-01-1-001': 6, 'A-01-1-002': 9 })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a putaway task from a purchase order recommends a box, binds it, completes and prints box labels',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterWarehousingBook(page, running.serve, '河湾物流')
    const { warehouse, boxes } = await locationTree(page)
    const water = await stockProduct(page, '山泉矿泉水')
    const tea = await stockProduct(page, '乌龙茶')
    await action(page, 'BindLocationSku', { location_id: boxes['A-01-1-003'].id, product_id: water.id, sku_id: 0 })
    const purchase = await approvedPurchase(page, [
      [water, 5],
      [tea, 6],
    ])

    await openPage(page, 'wh_putaway_task', 'putaway-page')
    await page.getByTestId('task-list-empty').getByText('暂无上架任务').waitFor({ state: 'visible' })
    await page.getByTestId('putaway-create').click()
    const dialog = page.getByTestId('task-source-dialog')
    await dialog.waitFor({ state: 'visible' })
    await page.getByTestId('task-source-create').click()
    await dialog.getByTestId('task-source-error').getByText('请输入采购单号').waitFor({ state: 'visible' })
    await dialog.getByTestId('task-source-no').fill(purchase.order_no)
    await page.getByTestId('task-source-create').click()
    await toast(page, '上架任务已生成: PA')
    await dialog.waitFor({ state: 'hidden' })

    // Route order: the tea's proposed box 001 before the water's bound box 003.
    const teaLine = lineOf(page, 'putaway', 1)
    const waterLine = lineOf(page, 'putaway', 2)
    await teaLine.waitFor({ state: 'visible' })
    assert.equal(await teaLine.getByTestId('putaway-line-product').innerText(), tea.name)
    await teaLine.getByTestId('putaway-line-tag').getByText('推荐').waitFor({ state: 'visible' })
    assert.equal(await waterLine.getByTestId('putaway-line-product').innerText(), water.name)
    assert.equal(await waterLine.getByTestId('putaway-line-tag').count(), 0)
    // Each line's choice starts at its target, named by its code among the tree's cells.
    await teaLine.getByTestId('putaway-line-cell').getByText('A-01-1-001').waitFor({ state: 'visible' })
    await waterLine.getByTestId('putaway-line-cell').getByText('A-01-1-003').waitFor({ state: 'visible' })
    await teaLine.getByTestId('putaway-line-cell').click()
    const options = page.locator('.el-select-dropdown__item:visible')
    await options.first().waitFor({ state: 'visible' })
    assert.deepEqual(
      (await options.allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
      ['一层 [A-01-1] 货位', 'A-01-1-001 盒格', 'A-01-1-002 盒格', 'A-01-1-003 盒格', 'A-01-1-004 盒格'],
    )
    await page.keyboard.press('Escape')

    // The page checks the quantity and the cell itself.
    const teaQty = teaLine.getByTestId('putaway-line-qty')
    await teaQty.fill('0')
    await teaLine.getByTestId('putaway-line-bind').click()
    await toast(page, '实上数量须大于 0')
    await teaQty.fill('6')
    await teaLine.getByTestId('putaway-line-cell').hover()
    await teaLine.locator('.el-select__clear').click()
    await teaLine.getByTestId('putaway-line-bind').click()
    await toast(page, '请选择目标盒格')
    await teaLine.getByTestId('putaway-line-recommend').click()
    await teaLine.getByTestId('putaway-line-cell').getByText('A-01-1-001').waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-putaway-task') })

    // Binding the proposed box while confirming.
    await page.getByTestId('putaway-operator').fill('老王')
    await teaLine.getByTestId('putaway-line-bind').click()
    await toast(page, '已上架确认')
    await teaLine.getByTestId('putaway-line-path').getByText(boxPath('A-01-1-001')).waitFor({ state: 'visible' })
    const bound = await action(page, 'GetLocationSku', { location_id: boxes['A-01-1-001'].id })
    assert.equal(bound.product_id, tea.id)
    await page.getByTestId('putaway-hint').getByText('还有 1 行未确认').waitFor({ state: 'visible' })
    assert.ok(await page.getByTestId('putaway-complete').isDisabled())

    await waterLine.getByTestId('putaway-line-confirm').click()
    await waterLine.getByTestId('putaway-line-status').getByText('已上架').waitFor({ state: 'visible' })
    await page.getByTestId('putaway-hint').waitFor({ state: 'detached' })
    await page.getByTestId('putaway-complete').click()
    await toast(page, '上架完成,已写入移库流水')
    await page.getByTestId('putaway-status').getByText('已完成').waitFor({ state: 'visible' })

    // The location stock holds the two rows.
    const stock = await action(page, 'ListLocationStock', { warehouse_id: warehouse.id })
    assert.deepEqual(
      stock.map((s) => [s.product_name, s.location_code, s.quantity]).sort(),
      [
        [tea.name, 'A-01-1-001', 6],
        [water.name, 'A-01-1-003', 5],
      ].sort(),
    )

    // One label per cell of the task, in the embedded Code 39 font.
    await page.getByTestId('putaway-labels').click()
    const sheet = page.getByTestId('box-labels')
    await sheet.waitFor({ state: 'visible' })
    await page.locator('.el-dialog__title', { hasText: '盒位标签' }).waitFor({ state: 'visible' })
    await page.locator('[data-testid="box-labels"][data-font-ready="1"]').waitFor()
    const labels = sheet.getByTestId('box-label')
    assert.equal(await labels.count(), 2)
    const shown = []
    for (let i = 0; i < 2; i++) {
      const label = labels.nth(i)
      shown.push([
        await label.getByTestId('box-label-code').innerText(),
        await label.getByTestId('box-label-sku').innerText(),
        await label.getByTestId('box-label-name').innerText(),
        await label.getByTestId('box-label-barcode').innerText(),
      ])
    }
    assert.deepEqual(shown.sort(), [
      ['A-01-1-001', '-', tea.name, '*A-01-1-001*'],
      ['A-01-1-003', '-', water.name, '*A-01-1-003*'],
    ])
    const font = await labels
      .first()
      .getByTestId('box-label-barcode')
      .evaluate((el) => ({
        family: getComputedStyle(el).fontFamily,
        loaded: document.fonts.check('36px "Libre Barcode 39"'),
        faces: [...document.fonts].filter((f) => f.family.includes('Libre Barcode 39') && f.status === 'loaded').length,
      }))
    assert.match(font.family, /Libre Barcode 39/)
    assert.ok(font.loaded && font.faces > 0, 'the barcode font is loaded')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-box-labels') })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
