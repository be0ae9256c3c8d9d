// Every list of a general, an eyewear, a digital and a warehousing book, in
// a browser that shows classic scrollbars, at 1366×768 and at 1366×625 (the
// page of a browser window on such a screen) with the secondary menu open,
// holding what a user's book holds: first what the book starts with (its
// module's own products, categories and records) with two draft sales orders,
// a draft purchase order and a member typed in; then the sample data (the
// demo book 试用账套, and 生成测试数据 in the module books) with the same
// drafts, a stocktake and a transfer. A row's chips and buttons show their
// words whole and keep to one line, heads and names of up to 12 characters
// keep to one line, and no list scrolls sideways, also once its rows outgrow
// the window and its scroller shows a vertical scrollbar.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { artifactPath, serveForTests, showScrollbars, withPage } from './harness.mjs'
import { ok } from './module-pages.mjs'
import { createAndOpenBook, openFirstTime, reenterBook } from './open-book.mjs'
import { openRailPage, pageRoot, railPageKeys } from './rail-pages.mjs'

showScrollbars()
const running = serveForTests()

const INDUSTRIES = ['general', 'eyewear', 'digital', 'warehousing']
/** The heights of the page: a maximised browser window's on a 1366×768 screen, and the whole screen's. */
const HEIGHTS = [768, 625]
/** The lists kept as screenshots at each height, as they are drawn. */
const SHOWN = ['试用账套/sales', 'eyewear 自带/product']

/**
 * What a user types into any book: two draft sales orders and a draft
 * purchase order of the book's first product (when it has one), and a member
 * (unless the book has it: 生成测试数据 keeps the members).
 */
async function typeDrafts(page) {
  const [product] = await ok(page, 'PsiListProducts', '')
  if (product) {
    const line = { product_id: product.id, product_name: product.name, unit: product.unit, quantity: 1, price: 5 }
    for (const customer_name of ['草稿客户', '张三便利店'])
      await ok(page, 'PsiSaveSalesOrder', { customer_name, items: [{ ...line, amount: 5 }] })
    await ok(page, 'PsiSavePurchaseOrder', { supplier_name: '草稿供应商', items: [{ ...line, unit_factor: 1 }] })
  }
  if ((await ok(page, 'PsiVipMemberList', '林小雨', -1, -1, '')).length === 0)
    await ok(page, 'PsiVipMemberSave', { id: 0, name: '林小雨', phone: '13800001234', status: 1, source: 'manual' })
  return product
}

/**
 * With the sample data in the book: the drafts and the member, then a
 * stocktake and a transfer of the first product, where the sample data holds
 * its stock.
 */
async function fillSampleBook(page) {
  const product = await typeDrafts(page)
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

/** Makes the demo book 试用账套 from the launcher, as its button does, and enters it. */
async function enterDemoBook(page, url) {
  await page.goto(url)
  await page.getByTestId('btn-demo').click()
  const card = page
    .getByTestId('book-card')
    .filter({ has: page.getByTestId('book-name').getByText('试用账套', { exact: true }) })
  await card.waitFor()
  return openFirstTime(page, Number(await card.getAttribute('data-book-id')))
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

/** The widths and heights of the tables under `root`, their cells and their scrollers, as one string. */
function tableLayout(root) {
  const sizes = [root.clientWidth, root.clientHeight]
  for (const box of root.querySelectorAll('.el-table, table, th, .el-scrollbar__wrap'))
    sizes.push(box.offsetWidth, box.offsetHeight, box.scrollWidth, box.clientWidth)
  return sizes.join(',')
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
    // A head keeps its words and sort arrows on one line: every head of the
    // table is asked for one line at once, measured, and given back its way.
    const headCells = heads
      .map((th) => ({ th, cell: library ? th.querySelector('.cell') : th }))
      .filter(({ cell }) => cell && shown(cell))
    const wraps = headCells.map(({ cell }) => cell.style.whiteSpace)
    for (const { cell } of headCells) cell.style.whiteSpace = 'nowrap'
    const overs = headCells.map(({ cell }) => cell.scrollWidth - cell.clientWidth)
    headCells.forEach(({ cell }, i) => (cell.style.whiteSpace = wraps[i]))
    headCells.forEach(({ th }, i) => {
      if (overs[i] > 0) faults.push(`${name}: the head "${th.innerText.trim()}" needs ${overs[i]}px more for one line`)
    })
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

/**
 * Opens every page the rail offers and measures its lists at each height
 * (in turn one way and back, so that each height is reached from the
 * other), pushing each fault onto `found` and what was looked at onto
 * `looked`, both under `label`.
 */
async function measurePages(page, label, settled, found, looked) {
  await page.getByTestId('rail-dashboard').waitFor()
  await page.waitForFunction(() => document.querySelectorAll('.rail__entry').length > 8)
  let heights = HEIGHTS
  for (const key of await railPageKeys(page)) {
    await openRailPage(page, key)
    await settled()
    await page.locator(pageRoot(key)).evaluate(scrollbarsShown)
    for (const height of heights) {
      await page.setViewportSize({ width: 1366, height })
      await page.waitForFunction((h) => window.innerHeight === h, height)
      // The tables lay themselves out again in the room left: measured once
      // their layout is the same before and after the page has settled.
      const root = page.locator(pageRoot(key))
      for (let previous = await root.evaluate(tableLayout); ;) {
        await settled()
        const now = await root.evaluate(tableLayout)
        if (now === previous) break
        previous = now
      }
      const { faults, tables, rows } = await root.evaluate(tableFaults)
      const where = `${label}/${key}`
      if (tables > 0) looked.push(`${where} ${height}: ${tables} tables, ${rows} rows`)
      if (SHOWN.includes(where)) await page.screenshot({ path: artifactPath(`table-fit-${where}-1366x${height}`) })
      for (const fault of faults) found.push(`${where} ${height}: ${fault}`)
    }
    heights = [...heights].reverse()
  }
}

test(
  "in every list of the four kinds of book, with their own data and with the sample data, at 1366×768 and 1366×625 with scrollbars shown, heads, names and a row's chips and buttons keep whole to one line and nothing scrolls sideways",
  withPage(async ({ page, pageErrors, t }) => {
    await page.setViewportSize({ width: 1366, height: HEIGHTS[0] })
    const settled = callsUnderWay(page)
    const found = []
    const looked = []
    const url = running.serve.url
    for (const industry of INDUSTRIES) {
      await page.goto(url)
      const book = await createAndOpenBook(page, { name: '列表' + industry, industry })
      // What the book starts with, and what a user types in.
      await typeDrafts(page)
      await measurePages(page, `${industry} 自带`, settled, found, looked)
      if (industry === 'general') continue
      // 生成测试数据, clearing the book first as a book that holds products must.
      await ok(page, 'PsiGenerateTestData', true)
      await fillSampleBook(page)
      // Every page shows the book anew.
      await page.reload()
      await reenterBook(page, book)
      await measurePages(page, `${industry} 测试数据`, settled, found, looked)
    }
    // The demo book, a general book with the sample data.
    await enterDemoBook(page, url)
    await fillSampleBook(page)
    await measurePages(page, '试用账套', settled, found, looked)

    t.diagnostic(looked.join('\n'))
    // The lists of the filled records show rows: their chips and buttons are measured.
    for (const list of ['试用账套/sales', '试用账套/purchase', '试用账套/adjust', '试用账套/transfer', '试用账套/vip'])
      assert.ok(
        looked.some((l) => l.startsWith(`${list} `) && !l.endsWith(' 0 rows')),
        `${list} showed no rows`,
      )
    // The eyewear book's own products fill a page of its product list.
    assert.ok(
      looked.some((l) => /^eyewear 自带\/product \d+: 1 tables, 20 rows$/.test(l)),
      'the eyewear book showed no page of its own products',
    )
    assert.deepEqual(found, [], `${found.length} faults:\n${found.join('\n')}`)
    assert.deepEqual(pageErrors, [])
  }),
)
