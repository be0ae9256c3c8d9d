// The till in a browser that shows classic scrollbars, at the heights a
// browser window of a 1366×768 screen gives its page (625 to 681 pixels) and
// at the full 768: the quick-key panel, with the default keys and with every
// slot filled (the system functions and the sample data's products, in one,
// two and three columns, shown and being edited), keeps room for its
// vertical scrollbar. Nothing on the page scrolls sideways and no key's
// words are cut.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, showScrollbars, withPage } from './harness.mjs'
import { psi, startPosWindow } from './pos-window.mjs'

showScrollbars()

const HEIGHTS = [625, 681, 768]
/** The till screens kept as screenshots, as they are drawn. */
const SHOWN = ['默认快捷键 625', '满格 1 列 625', '满格 3 列 编辑中 625']

/** The system functions a slot can run, as the panel stores them. */
const ACTIONS = [
  ['cash_drawer_open', '开钱箱', 'Wallet', '#dcfce7'],
  ['shift_panel', '班次管理', 'ListChecks', '#d1fae5'],
  ['customer', '选会员', 'User', '#dbeafe'],
  ['hold', '挂单', 'Bookmark', '#fef3c7'],
  ['recall', '取单', 'BookmarkCheck', '#e0e7ff'],
  ['round_down', '抹零', 'Calculator', '#fef9c3'],
  ['cash_in', '存款', 'ArrowDownCircle', '#cffafe'],
  ['cash_out', '取款', 'ArrowUpCircle', '#ffedd5'],
  ['close_shift', '交班', 'ClipboardCheck', '#fee2e2'],
  ['clear_cart', '清空', 'Trash2', '#fee2e2'],
  ['help', '帮助', 'HelpCircle', '#f3e8ff'],
].map(([action, name, icon, color]) => ({ type: 'action', action, name, icon, color }))

/**
 * What is amiss on the till page: a box that scrolls sideways; a quick key,
 * or a button of the panel's head and tools, that reaches past the room the
 * panel shows; a key's name cut by an ellipsis or the key's edge. Answers
 * the faults and the width of the keys.
 */
function tillFaults() {
  const faults = []
  const nameOf = (e) => e.dataset.testid || e.className || e.tagName
  const page = document.querySelector('[data-testid="pos-page"]')
  for (const box of [page, ...page.querySelectorAll('*')]) {
    const { overflowX } = getComputedStyle(box)
    if (['auto', 'scroll'].includes(overflowX) && box.scrollWidth - box.clientWidth > 1)
      faults.push(`${nameOf(box)}: scrolls sideways by ${box.scrollWidth - box.clientWidth}px`)
  }
  const panel = document.querySelector('[data-testid="pos-quick-keys"]')
  const outer = panel.getBoundingClientRect()
  // The room the panel shows: inside its left border, up to its vertical scrollbar.
  const left = outer.left + panel.clientLeft
  const right = left + panel.clientWidth
  for (const item of panel.querySelectorAll('button')) {
    const box = item.getBoundingClientRect()
    if (box.width === 0) continue
    const text = item.innerText.trim() || item.title || nameOf(item)
    if (box.left < left - 1 || box.right > right + 1)
      faults.push(`"${text}" reaches ${Math.round(Math.max(left - box.left, box.right - right))}px past the panel`)
  }
  for (const name of panel.querySelectorAll('.qk__name'))
    if (name.scrollWidth > name.clientWidth + 1 || name.scrollHeight > name.clientHeight + 1)
      faults.push(`the key "${name.textContent}" is cut`)
  // The keys' width, the same whether or not the panel shows its scrollbar.
  const widths = [...panel.querySelectorAll('.qk__slot')].map((key) => key.getBoundingClientRect().width)
  return { faults, keyWidth: Math.max(...widths) }
}

/** Stores the quick-key panel's slots and columns as the page keeps them, and shows the page again. */
async function storePanel(page, slots, columns) {
  await page.evaluate(
    ([s, c]) => {
      if (s === null) localStorage.removeItem('psi_pos_quick_keys_v1')
      else localStorage.setItem('psi_pos_quick_keys_v1', JSON.stringify(s))
      localStorage.setItem('psi_pos_quick_keys_cols', String(c))
    },
    [slots, columns],
  )
  await page.reload()
  await page.getByTestId('pos-quick-keys').waitFor()
}

test(
  'the quick-key panel keeps room for its scrollbar: at the heights of a browser window nothing scrolls sideways and no key is cut',
  withPage(async ({ page, pageErrors, t }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-till-fit-'))
    const serve = await startPosWindow(page, dataDir, '东街门店')
    try {
      await page.setViewportSize({ width: 1366, height: HEIGHTS[0] })
      await page.goto(serve.url)
      await page.getByTestId('pos-page').waitFor()
      // The book holds the sample data: its products fill the panel's other slots.
      assert.equal((await psi(page, 'PsiGenerateTestData', true)).success, true)
      const products = (await psi(page, 'PsiListProducts', '')).data
      assert.ok(products.length >= 16)
      const productSlots = products.map((p) => ({
        product_id: p.id,
        name: p.name,
        code: p.code,
        price: p.sale_price,
        unit: p.unit,
      }))
      // The shift is opened, so that no dialog covers the screen.
      assert.equal((await psi(page, 'PsiPosOpenShift', 0, '收银员', 0, '')).success, true)

      const panels = [
        { name: '默认快捷键', slots: null, columns: 1 },
        ...[1, 2, 3].map((columns) => ({
          name: `满格 ${columns} 列`,
          slots: [...ACTIONS, ...productSlots],
          columns,
        })),
      ]
      const found = []
      let measured = 0
      for (const panel of panels) {
        await storePanel(page, panel.slots, panel.columns)
        const keys = page.getByTestId('pos-quick-slot')
        for (const editing of [false, true]) {
          if (editing) {
            await page.getByTestId('pos-quick-edit').click()
            await page.getByTestId('pos-quick-add').waitFor()
          }
          assert.equal(await keys.count(), panel.slots ? panel.slots.length : 8)
          // Heights one way and then back, so that each is reached from another.
          const keyWidths = new Set()
          for (const height of editing ? [...HEIGHTS].reverse() : HEIGHTS) {
            await page.setViewportSize({ width: 1366, height })
            await page.waitForFunction((h) => window.innerHeight === h, height)
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())))
            const where = `${panel.name}${editing ? ' 编辑中' : ''} ${height}`
            const { faults, keyWidth } = await page.evaluate(tillFaults)
            for (const fault of faults) found.push(`${where}: ${fault}`)
            keyWidths.add(Math.round(keyWidth))
            measured++
            if (SHOWN.includes(where)) {
              await animationsDone(page)
              await page.screenshot({ path: artifactPath(`till-fit-${where}`) })
            }
          }
          // A scrollbar that comes and goes with the height never narrows the keys.
          if (keyWidths.size > 1)
            found.push(`${panel.name}${editing ? ' 编辑中' : ''}: the keys are ${[...keyWidths].join(' or ')}px wide`)
        }
      }
      t.diagnostic(`${measured} screens measured`)
      assert.deepEqual(found, [], `${found.length} faults:\n${found.join('\n')}`)
      assert.deepEqual(pageErrors, [])
    } finally {
      await serve.stop()
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)
