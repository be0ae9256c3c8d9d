// Every list of a general, an eyewear, a digital and a warehousing book at
// 1366×768 with the secondary menu open, in a browser that shows classic
// scrollbars, with the book's sample data and two draft sales orders and a
// draft purchase order in it: a row's chips and buttons show their words
// whole and keep to one line, and no list scrolls sideways, also once its
// rows outgrow the window and its scroller shows a vertical scrollbar.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { artifactPath, serveForTests, showScrollbars, withPage } from './harness.mjs'
import { ok } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'
import { openRailPage, pageRoot, railPageKeys } from './rail-pages.mjs'

showScrollbars()
const running = serveForTests()

const INDUSTRIES = ['general', 'eyewear', 'digital', 'warehousing']
/** The lists kept as screenshots, as they are drawn. */
const SHOWN = ['general/sales', 'eyewear/product']

/**
 * Fills the book: the sample data (approved orders of every payment state),
 * then two draft sales orders and a draft purchase order, a member, a
 * stocktake and a transfer.
 */
async function fillBook(page) {
  await ok(page, 'PsiGenerateTestData', true)
  const [product] = await ok(page, 'PsiListProducts', '')
  const line = { product_id: product.id, product_name: product.name, unit: product.unit, quantity: 1, price: 5 }
  for (const customer_name of ['草稿客户', '张三便利店'])
    await ok(page, 'PsiSaveSalesOrder', { customer_name, items: [{ ...line, amount: 5 }] })
  await ok(page, 'PsiSavePurchaseOrder', { supplier_name: '草稿供应商', items: [{ ...line, unit_factor: 1 }] })
  await ok(page, 'PsiVipMemberSave', { id: 0, name: '林小雨', phone: '13800001234', status: 1, source: 'manual' })
  // A stocktake and a transfer of that product, where the sample data holds its stock.
  const held = (await ok(page, 'PsiListStock', '')).find((r) => r.product_id === product.id && r.quantity > 1)
  const [to] = (await ok(page, 'PsiListWarehouses')).filter((w) => w.id !== held.warehouse_id)
  const docLine = { id: 0, product_id: product.id, product_name: product.name, unit: product.unit, remark: '' }
  await ok(page, 'PsiSaveStockAdjust', {
    id: 0,
    warehouse_id: held.warehouse_id,
    remark: '',
    items: [{ ...docLine, system_qty: held.quantity, actual_qty: held.quantity - 1, diff_qty: -1 }],
  })
  await ok(page, 'PsiSaveStockTransfer', {
    id: 0,
    from_warehouse_id: held.warehouse_id,
    to_warehouse_id: to.id,
    remark: '',
    items: [{ ...docLine, quantity: 1 }],
  })
}

/**
 * Counts the bound calls under way, so that a page is measured once the
 * answers it asked for on opening have been drawn.
 */
function callsUnderWay(page) {
  let open = 0
  const isCall = (request) => request.url().includes('/api/call/')
  page.on('request', (request) => isCall(request) && open++)
  const done = (request) => isCall(request) && open--
  page.on('requestfinished', done)
  page.on('requestfailed', done)
  return async function settled() {
    for (;;) {
      await page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))))
      if (open === 0) {
        // One more frame: what the last answer changed is drawn.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())))
        if (open === 0) return
      }
    }
  }
}

/**
 * Gives the page under `root` and every box in it that scrolls a table
 * upwards a vertical scrollbar, as they show once the rows outgrow the
 * window: the lists are measured in the room that leaves them.
 */
function scrollbarsShown(root) {
  const boxes = [root, ...root.querySelectorAll('*')].filter(
    (box) =>
      !box.closest('.el-table') &&
      ['auto', 'scroll'].includes(getComputedStyle(box).overflowY) &&
      box.querySelector('.el-table, table'),
  )
  for (const box of boxes) box.style.overflowY = 'scroll'
}

/**
 * What is amiss in the shown tables under `root`, the library's and plain
 * ones: a table that scrolls sideways; a column head that does not keep to
 * one line; a row's tag or button whose words are cut (by an ellipsis or the
 * cell's edge); the tags and buttons of one cell on more than one line; a
 * name broken over two lines. Answers the faults and the numbers of tables
 * and rows looked at.
 */
function tableFaults(root) {
  const shown = (e) => e.getClientRects().length > 0
  /** How many lines the words of `box` take. */
  const linesOf = (box) => {
    const bottoms = new Set()
    const words = document.createTreeWalker(box, NodeFilter.SHOW_TEXT)
    for (let node = words.nextNode(); node; node = words.nextNode()) {
      const range = document.createRange()
      range.selectNodeContents(node)
      for (const r of range.getClientRects()) if (r.width > 0) bottoms.add(Math.round(r.bottom))
    }
    return bottoms.size
  }
  const faults = []
  let rows = 0
  // The library's table draws itself with tables of its own inside.
  const tables = [...root.querySelectorAll('.el-table, table')].filter(
    (t) => shown(t) && (t.classList.contains('el-table') || !t.closest('.el-table')),
  )
  for (const [n, table] of tables.entries()) {
    const library = table.classList.contains('el-table')
    const name = table.dataset.testid ?? `table ${n + 1}`
    // The library's table scrolls in its body; a plain one in the nearest box that scrolls.
    let scroller = library ? table.querySelector('.el-table__body-wrapper .el-scrollbar__wrap') : null
    for (let box = table.parentElement; !library && box && root.contains(box); box = box.parentElement)
      if (['auto', 'scroll'].includes(getComputedStyle(box).overflowX)) {
        scroller = box
        break
      }
    if (scroller && scroller.scrollWidth - scroller.clientWidth > 1)
      faults.push(`${name}: scrolls sideways by ${scroller.scrollWidth - scroller.clientWidth}px`)
    const heads = [...table.querySelectorAll(library ? '.el-table__header-wrapper th' : 'thead th')]
    const headers = heads.map((th) => th.innerText.trim())
    // A head keeps its words and sort arrows on one line.
    for (const th of heads) {
      const cell = library ? th.querySelector('.cell') : th
      if (!cell || !shown(cell)) continue
      const wrap = cell.style.whiteSpace
      cell.style.whiteSpace = 'nowrap'
      const over = cell.scrollWidth - cell.clientWidth
      cell.style.whiteSpace = wrap
      if (over > 0) faults.push(`${name}: the head "${th.innerText.trim()}" needs ${over}px more for one line`)
    }
    for (const row of table.querySelectorAll(library ? '.el-table__body-wrapper .el-table__row' : 'tbody tr')) {
      rows++
      for (const [i, td] of [...row.children].entries()) {
        const cell = library ? td.querySelector('.cell') : td
        if (!cell) continue
        const where = `${name} · ${headers[i] || `column ${i + 1}`}`
        const items = [...cell.querySelectorAll('.el-tag, button')].filter(
          (e) => shown(e) && !e.parentElement.closest('.el-tag, button'),
        )
        if (items.length === 0) {
          // A name or a short word (no spaces) is never broken over two lines.
          const text = cell.innerText.trim()
          if (text && text.length <= 12 && !/\s/.test(text) && linesOf(cell) > 1)
            faults.push(`${where}: "${text}" is broken over ${linesOf(cell)} lines`)
          continue
        }
        if (library && cell.scrollWidth > cell.clientWidth + 1)
          faults.push(`${where}: "${cell.innerText.trim()}" is cut by the cell's ellipsis`)
        const style = getComputedStyle(cell)
        const inner =
          cell.getBoundingClientRect().right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth)
        for (const item of items) {
          const words = item.querySelector('.el-tag__content, span') ?? item
          const text = item.innerText.trim()
          if (words.scrollWidth > words.clientWidth + 1) faults.push(`${where}: "${text}" is cut by an ellipsis`)
          else if (item.getBoundingClientRect().right > inner + 1) faults.push(`${where}: "${text}" runs past the cell`)
        }
        const boxes = items.map((e) => e.getBoundingClientRect())
        const tops = boxes.map((b) => b.top)
        if (Math.max(...tops) - Math.min(...tops) > Math.min(...boxes.map((b) => b.height)) / 2)
          faults.push(`${where}: "${items.map((e) => e.innerText.trim()).join(' ')}" take more than one line`)
      }
    }
  }
  return { faults: [...new Set(faults)], tables: tables.length, rows }
}

test(
  "in every list of the four kinds of book, with scrollbars shown, heads, names and a row's chips and buttons keep whole to one line and nothing scrolls sideways",
  withPage(async ({ page, pageErrors, t }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const settled = callsUnderWay(page)
    const found = []
    const looked = []
    let pending
    for (const industry of INDUSTRIES) {
      ;({ pending } = await enterNewBook(page, running.serve.url, { name: '列表' + industry, industry }))
      await page.getByTestId('rail-dashboard').waitFor()
      await page.waitForFunction(() => document.querySelectorAll('.rail__entry').length > 8)
      await fillBook(page)
      for (const key of await railPageKeys(page)) {
        await openRailPage(page, key)
        await settled()
        await page.locator(pageRoot(key)).evaluate(scrollbarsShown)
        // The tables lay themselves out again in the room left.
        await settled()
        const { faults, tables, rows } = await page.locator(pageRoot(key)).evaluate(tableFaults)
        if (tables > 0) looked.push(`${industry}/${key}: ${tables} tables, ${rows} rows`)
        if (SHOWN.includes(`${industry}/${key}`))
          await page.screenshot({ path: artifactPath(`table-fit-${industry}-${key}`) })
        for (const fault of faults) found.push(`${industry}/${key}: ${fault}`)
      }
    }
    t.diagnostic(looked.join('\n'))
    // The lists of the filled records show rows: their chips and buttons are measured.
    for (const list of ['sales', 'purchase', 'adjust', 'transfer', 'vip'])
      assert.ok(
        looked.some((l) => l.startsWith(`general/${list}:`) && !l.endsWith(' 0 rows')),
        `general/${list} showed no rows`,
      )
    assert.deepEqual(found, [])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
