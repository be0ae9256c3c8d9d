import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { action, confirmBox, ok, openPage, toast } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

const row = (page, name) => page.locator(`[data-testid="location-row"][data-name="${name}"]`)

/** Fills the open node editor, checking the proposed type first, and saves. */
async function fillEditor(page, { type, name, code }) {
  const editor = page.getByTestId('location-editor')
  await editor.waitFor({ state: 'visible' })
  await editor.getByTestId('location-type').getByText(type, { exact: true }).waitFor({ state: 'visible' })
  await editor.getByTestId('location-name').fill(name)
  await editor.getByTestId('location-code').fill(code)
  await page.getByTestId('location-save').click()
  await editor.waitFor({ state: 'hidden' })
  await row(page, name).waitFor({ state: 'visible' })
}

test(
  'a location tree is built, boxes are generated and a box is bound and unbound',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '松涛百货' })
    await ok(page, 'PsiSaveProduct', { name: '山泉矿泉水', unit: '瓶', status: 1, track_stock: 1 })

    await openPage(page, 'wh_tree', 'warehouse-tree-page')
    const chooser = page.getByTestId('tree-warehouse')
    await chooser.getByText('默认仓库').waitFor({ state: 'visible' })

    // A name is required.
    await page.getByTestId('location-new-root').click()
    await page.getByTestId('location-editor').waitFor({ state: 'visible' })
    await page.getByTestId('location-save').click()
    await page.getByTestId('location-editor-error').getByText('请输入名称').waitFor({ state: 'visible' })
    await fillEditor(page, { type: '区域', name: 'A区', code: 'A' })

    await row(page, 'A区').getByTestId('location-add-child').click()
    await fillEditor(page, { type: '货架', name: '一号货架', code: 'A-01' })
    await row(page, '一号货架').getByTestId('location-add-child').click()
    await fillEditor(page, { type: '货位', name: '一层', code: 'A-01-1' })
    for (const [name, label] of [
      ['A区', '区域'],
      ['一号货架', '货架'],
      ['一层', '货位'],
    ]) {
      await row(page, name).getByText(label, { exact: true }).waitFor({ state: 'visible' })
    }
    // Codes show beside names that differ from them; boxes offer no child button.
    await row(page, '一号货架').getByText('A-01', { exact: true }).waitFor({ state: 'visible' })

    // Disabling the shelf in its editor.
    await row(page, '一号货架').getByTestId('location-edit').click()
    const editor = page.getByTestId('location-editor')
    await editor.getByTestId('location-status').getByText('停用').click()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-location-editor') })
    await page.getByTestId('location-save').click()
    await editor.waitFor({ state: 'hidden' })
    await row(page, '一号货架').getByTestId('location-off').getByText('停用').waitFor({ state: 'visible' })

    // Fifty boxes under the bin, proposed from its code.
    await row(page, '一层').getByTestId('location-generate').click()
    const dialog = page.getByTestId('generate-boxes')
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('box-prefix').inputValue(), 'A-01-1-')
    assert.equal(
      (await dialog.getByTestId('box-preview').innerText()).trim(),
      '将生成 50 个盒格:A-01-1-001 … A-01-1-050',
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-generate-boxes') })
    await page.getByTestId('generate-confirm').click()
    await toast(page, '已生成 50 个盒格')
    await dialog.waitFor({ state: 'hidden' })
    await row(page, '一层').getByTestId('location-box-count').getByText('50 个盒格').waitFor({ state: 'visible' })
    assert.equal(await row(page, 'A-01-1-001').count(), 0)

    // A second run creates nothing.
    await row(page, '一层').getByTestId('location-generate').click()
    await dialog.waitFor({ state: 'visible' })
    await page.getByTestId('generate-confirm').click()
    await toast(page, '已生成 0 个盒格')
    await dialog.waitFor({ state: 'hidden' })
    const [zone] = await action(page, 'ListLocationTree', { warehouse_id: 0 })
    assert.equal(zone.children[0].children[0].children.length, 50)

    // Binding a box: a general book has no SKUs, so only the whole product is offered.
    await row(page, '一层').getByTestId('location-fold').click()
    const box = row(page, 'A-01-1-001')
    await box.waitFor({ state: 'visible' })
    assert.equal(await box.getByTestId('location-add-child').count(), 0)
    await box.getByTestId('location-bind').click()
    const bind = page.getByTestId('bind-sku')
    await bind.waitFor({ state: 'visible' })
    await bind.getByTestId('bind-sku-choice').click()
    const skuOptions = page.locator('.el-select-dropdown__item:visible')
    await skuOptions.first().waitFor({ state: 'visible' })
    assert.deepEqual(await skuOptions.allInnerTexts(), ['整品(无 SKU)'])
    await skuOptions.first().click()
    // A product is required.
    await page.getByTestId('bind-confirm').click()
    await bind.getByTestId('bind-error').getByText('请选择商品').waitFor({ state: 'visible' })
    await bind.getByTestId('bind-product').click()
    await page.keyboard.type('矿泉水')
    await bind.locator('.suggest__row', { hasText: '山泉矿泉水' }).click()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-bind-sku') })
    await page.getByTestId('bind-confirm').click()
    await toast(page, '绑定成功')
    await bind.waitFor({ state: 'hidden' })
    await box.getByTestId('location-bound').getByText('已绑定 商品', { exact: true }).waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-tree') })

    // Unbinding removes the badge.
    await box.getByTestId('location-bind').click()
    await bind.waitFor({ state: 'visible' })
    await bind.getByTestId('bind-product').waitFor({ state: 'visible' })
    await page.getByTestId('bind-unbind').click()
    await toast(page, '已解绑')
    await bind.waitFor({ state: 'hidden' })
    await box.getByTestId('location-bound').waitFor({ state: 'detached' })

    // A shelf with children cannot be deleted.
    await row(page, '一号货架').getByTestId('location-delete').click()
    await confirmBox(page, '确认删除「一号货架」?')
    await toast(page, '该节点下还有子节点,请先删除子节点')
    await row(page, '一号货架').waitFor({ state: 'visible' })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the warehouse page shows the trees and opens the location pages of a warehouse',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '云杉商行' })
    await ok(page, 'PsiSaveWarehouse', { name: '二号仓', address: '', manager: '', remark: '', status: 1 })
    const second = (await ok(page, 'PsiListWarehouses')).find((w) => w.name === '二号仓')
    const zone = await action(page, 'SaveLocation', {
      warehouse_id: second.id,
      parent_id: 0,
      node_type: 'zone',
      name: '<b>冷藏区</b>',
      temp_zone: 'chilled',
      temp_min: 2,
      temp_max: 8,
      status: 1,
    })
    await action(page, 'SaveLocation', {
      warehouse_id: second.id,
      parent_id: zone.id,
      node_type: 'shelf',
      name: 'C架',
      capacity: 12,
      capacity_unit: 'pallet',
      status: 1,
    })

    await openPage(page, 'warehouse', 'warehouse-page')
    const table = page.getByTestId('warehouse-table')
    const tree = table.getByTestId('warehouse-tree').filter({ hasText: 'C架' })
    await tree.waitFor({ state: 'visible' })
    // Names are text, not markup.
    await tree.getByText('<b>冷藏区</b>', { exact: true }).waitFor({ state: 'visible' })
    await tree.getByText('冷藏 2~8℃').waitFor({ state: 'visible' })
    await tree.getByText('容量 12 托盘').waitFor({ state: 'visible' })
    assert.equal(await tree.getByTestId('location-edit').count(), 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('warehousing-warehouse-page') })

    const warehouseRow = table.locator('.el-table__row', { hasText: '二号仓' })
    await warehouseRow.click({ button: 'right' })
    const menu = page.getByTestId('context-menu')
    await menu.waitFor({ state: 'visible' })
    assert.deepEqual(
      (await menu.locator('.context-menu__item').allInnerTexts()).map((t) => t.trim()),
      ['平面视图', '仓位结构', '货位库存'],
    )
    await page.screenshot({ path: artifactPath('warehousing-warehouse-menu') })
    await menu.getByTestId('warehouse-menu-tree').click()
    const treePage = page.getByTestId('page-wh_tree')
    await treePage.getByTestId('warehouse-tree-page').waitFor({ state: 'visible' })
    // Opened for that warehouse.
    await treePage.getByTestId('tree-warehouse').getByText('二号仓').waitFor({ state: 'visible' })
    await row(treePage, 'C架').waitFor({ state: 'visible' })

    await openPage(page, 'warehouse', 'warehouse-page')
    await warehouseRow.click({ button: 'right' })
    await menu.getByTestId('warehouse-menu-location-stock').click()
    await page.getByTestId('page-wh_location_stock').waitFor({ state: 'visible' })

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
