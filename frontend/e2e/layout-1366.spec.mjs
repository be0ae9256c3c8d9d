// Pages at the width of a common laptop screen (1366×768): lists that fit,
// required marks beside their labels, status words and names kept whole.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, serveForTests, withPage } from './harness.mjs'
import { ok } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

const LONG_NAME = '特级明前龙井绿茶礼盒装五百克双罐'

/** Opens a page from its rail group and menu entry, as a user does. */
async function openFromMenu(page, group, key) {
  await page.getByTestId(`rail-${group}`).click()
  await page.getByTestId(`nav-${key}`).click()
}

/** The "*" of the dialog's required field shares its line with the label's words, above the field. */
async function markBesideLabel(dialog, what) {
  const boxes = await dialog.locator('.req').evaluate((mark) => {
    const words = document.createRange()
    words.selectNodeContents(mark.nextSibling)
    const field = mark.closest('label').querySelector('input')
    return {
      mark: mark.getBoundingClientRect().toJSON(),
      words: words.getBoundingClientRect().toJSON(),
      text: mark.nextSibling.textContent,
      field: field.getBoundingClientRect().toJSON(),
    }
  })
  assert.ok(boxes.text.trim() !== '', `${what}: no words follow the mark`)
  assert.ok(Math.abs(boxes.mark.top - boxes.words.top) < 3, `${what}: "*" and "${boxes.text}" are on different lines`)
  assert.ok(boxes.mark.right <= boxes.words.left + 1, `${what}: "*" is not before "${boxes.text}"`)
  assert.ok(boxes.words.bottom <= boxes.field.top + 1, `${what}: the label is not above its field`)
}

/** How far the table scrolls sideways, in pixels. */
const sideways = (table) =>
  table.evaluate((el) => {
    const wrap = el.querySelector('.el-table__body-wrapper .el-scrollbar__wrap')
    return wrap.scrollWidth - wrap.clientWidth
  })

/** The element holds one line of its text. */
async function oneLine(locator, what) {
  const { height, line } = await locator.evaluate((el) => {
    const style = getComputedStyle(el)
    return {
      height: el.getBoundingClientRect().height,
      line: parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.4,
    }
  })
  assert.ok(height < line * 1.5, `${what} is ${height}px high with ${line}px lines: it wraps`)
}

test(
  'at 1366×768: the sales list fits, required marks sit beside their labels, statuses and names stay whole',
  withPage(async ({ page, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const { pending } = await enterNewBook(page, running.serve.url, { name: '宽度测试' })
    await ok(page, 'PsiSaveProduct', { name: LONG_NAME, unit: '盒', sale_price: 268, status: 1, track_stock: 0 })
    const product = (await ok(page, 'PsiListProducts', LONG_NAME))[0]
    await ok(page, 'PsiSaveSalesOrder', {
      customer_name: '西湖茶社',
      items: [{ product_id: product.id, product_name: LONG_NAME, unit: '盒', quantity: 2, price: 268, amount: 536 }],
    })
    await ok(page, 'PsiVipMemberSave', { id: 0, name: '林小雨', phone: '13800001234', status: 1, source: 'manual' })

    // 销售出库: no sideways scrolling, and 分享状态 ends where the fixed 操作 column begins.
    await openFromMenu(page, 'pos', 'sales')
    const table = page.getByTestId('orders-table')
    await table.locator('.el-table__row').first().waitFor()
    const overflow = await sideways(table)
    assert.ok(overflow <= 1, `the sales list scrolls sideways by ${overflow}px`)
    const fit = await table.evaluate((el) => {
      const header = (text) =>
        [...el.querySelectorAll('.el-table__header th')].find((th) => th.textContent.trim() === text)
      return {
        share: header('分享状态').getBoundingClientRect().right,
        actions: header('操作').getBoundingClientRect().left,
      }
    })
    assert.ok(fit.share <= fit.actions + 1, `分享状态 runs ${fit.share - fit.actions}px under 操作`)
    await page.screenshot({ path: artifactPath('layout-1366-sales') })

    // 新增商品, and the product's long name: whole, or whole on hover.
    await openFromMenu(page, 'product', 'product')
    const nameCell = page.locator('[data-testid="page-product"] .el-table__row .cell', { hasText: '特级明前' }).first()
    await nameCell.waitFor()
    await oneLine(nameCell, 'the product name cell')
    const productOverflow = await sideways(page.getByTestId('product-table'))
    assert.ok(productOverflow <= 1, `the product list scrolls sideways by ${productOverflow}px`)
    if (await nameCell.evaluate((cell) => cell.scrollWidth > cell.clientWidth)) {
      await nameCell.hover()
      await page.locator('.el-popper:visible', { hasText: LONG_NAME }).waitFor()
    }
    await page.screenshot({ path: artifactPath('layout-1366-products') })
    await page.getByTestId('product-new').click()
    const productEditor = page.getByTestId('product-editor')
    await productEditor.waitFor({ state: 'visible' })
    await markBesideLabel(productEditor, '新增商品')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('layout-1366-product-editor') })
    await page.keyboard.press('Escape')
    await productEditor.waitFor({ state: 'hidden' })

    // 会员管理 as cards: the status word keeps its line; 新增会员.
    await page.evaluate(() => localStorage.setItem('psi_vip_view', 'card'))
    await openFromMenu(page, 'product', 'vip')
    const status = page.getByTestId('member-card-status').first()
    await status.waitFor()
    assert.equal(await status.innerText(), '正常')
    await oneLine(status, 'the member card status')
    await page.screenshot({ path: artifactPath('layout-1366-member-cards') })
    await page.getByTestId('member-new').click()
    const memberDialog = page.getByTestId('member-dialog')
    await memberDialog.waitFor({ state: 'visible' })
    await markBesideLabel(memberDialog, '新增会员')
    await page.keyboard.press('Escape')
    await memberDialog.waitFor({ state: 'hidden' })

    // 新增友商.
    await page.getByTestId('rail-partner').click()
    await page.getByTestId('partner-new').click()
    const partnerDialog = page.getByTestId('partner-editor')
    await partnerDialog.waitFor({ state: 'visible' })
    await markBesideLabel(partnerDialog, '新增友商')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('layout-1366-partner-editor') })
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
