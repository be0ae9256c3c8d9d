// Runs inside the desktop window for the plan view test (desktop_plan.sh): a
// new user creates a book from the launcher, builds a shelf of four boxes
// (one holding stock, one bound, one empty, one disabled), opens the plan view
// and reports where the stocked box is so that the test double-clicks it with
// the real pointer; then checks that the cell's stock is listed, waits for the
// test to close the list with the pointer and checks that the 3-D mode takes
// the same cells. Steps go to the program's error output
// through DiagNote ("[note] plan ...").
(() => {
  if (window.top !== window) return
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

  async function until(what, probe, ms = 30000) {
    const deadline = Date.now() + ms
    for (;;) {
      const found = probe()
      if (found) return found
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
      await sleep(100)
    }
  }

  const byTestId = (id, root = document) => root.querySelector(`[data-testid="${id}"]`)
  const element = (id, root) => until(id, () => byTestId(id, root))
  const note = (text) => window.__psiCall('DiagNote', `plan ${text}`)
  const settled = async () => {
    await until('the transitions to end', () =>
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity))
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
  }

  async function fill(id, root, value) {
    const found = await element(id, root)
    const input = found.tagName === 'INPUT' ? found : found.querySelector('input')
    input.focus()
    input.value = value
    input.dispatchEvent(new Event('input', { bubbles: true }))
  }

  async function call(name, ...args) {
    const answer = await window.__psiCall(name, ...args)
    if (!answer?.success) throw new Error(`${name}: ${answer?.message}`)
    return answer.data
  }
  const action = (name, params) => call('PsiIndustryCall', name, JSON.stringify(params))

  async function run() {
    await until('the bridge', () => typeof window.__psiCall === 'function')
    await element('launcher')
    ;(await element('btn-create')).click()
    const create = await element('create-dialog')
    await fill('create-name', create, '桌面平面图')
    ;(await element('dialog-confirm', create)).click()
    const first = await element('first-password-dialog')
    await fill('book-password', first, 'plan1234')
    await fill('confirm-password', first, 'plan1234')
    ;(await element('dialog-confirm', first)).click()
    await element('main-window')
    await note('main window')

    const [warehouse] = await call('PsiListWarehouses')
    const product = await call('PsiSaveProduct', { name: '桌面矿泉水', unit: '瓶', status: 1, track_stock: 1 })
    const zone = await action('SaveLocation', { warehouse_id: warehouse.id, parent_id: 0, node_type: 'zone', name: 'D区', status: 1 })
    const shelf = await action('SaveLocation', { warehouse_id: warehouse.id, parent_id: zone.id, node_type: 'shelf', name: 'D1架', status: 1 })
    const bin = await action('SaveLocation', { warehouse_id: warehouse.id, parent_id: shelf.id, node_type: 'bin', name: '1层', status: 1 })
    await action('GenerateBoxes', { parent_id: bin.id, prefix: 'D-', start: 1, end: 4, digits: 3 })
    const [tree] = await action('ListLocationTree', { warehouse_id: warehouse.id })
    const boxes = Object.fromEntries(tree.children[0].children[0].children.map((b) => [b.code, b.id]))
    await action('BindLocationSku', { location_id: boxes['D-002'], product_id: product.id, sku_id: 0 })
    await action('SetLocationStatus', { id: boxes['D-004'], status: 0 })
    const move = await action('warehousing.SaveMove', {
      warehouse_id: warehouse.id,
      move_type: 'putaway',
      move_date: '2026-12-15',
      items: [{ product_id: product.id, to_location_id: boxes['D-001'], quantity: 7 }],
    })
    await action('warehousing.ConfirmMove', { id: move.id })

    window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'wh_layout' }))
    const cells = await until('the four cells', () => {
      const found = [...document.querySelectorAll('[data-testid="plan-cell"]')]
      return found.length === 4 && found
    })
    const states = cells.map((c) => c.dataset.state).join(',')
    if (states !== 'stocked,bound,empty,disabled') throw new Error(`cell states ${states}`)
    await settled()
    const box = cells[0].getBoundingClientRect()
    await note(`cell at ${Math.round(box.left + box.width / 2)},${Math.round(box.top + box.height / 2)}`)

    const stock = await element('plan-stock')
    const row = await until('the stock row', () => byTestId('plan-stock-row', stock))
    if (!row.textContent.includes('桌面矿泉水') || !row.textContent.includes('7')) throw new Error(`stock row ${row.textContent}`)
    await settled()
    const close = stock.closest('.el-dialog').querySelector('.el-dialog__headerbtn').getBoundingClientRect()
    await note(`stock shown, close at ${Math.round(close.left + close.width / 2)},${Math.round(close.top + close.height / 2)}`)
    // the test takes its screenshot, then closes the list with the pointer
    await until('the stock list to close', () => stock.getClientRects().length === 0, 60000)

    ;(await element('plan-mode-3d')).click()
    const three = await element('plan-3d')
    const flat = cells.map((c) => c.dataset.id).join(',')
    if (three.dataset.cells !== flat) throw new Error(`3-D cells ${three.dataset.cells} instead of ${flat}`)
    await element('plan3d')
    await settled()
    await note('done')
  }

  run().catch((error) => note(`FAIL ${error?.message ?? error}`))
})()
