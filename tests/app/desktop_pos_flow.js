// Runs inside a POS window for the desktop POS test (desktop_pos.sh): waits
// for the sale screen, checks that it stands alone (no main window, no menu)
// and that the cart parked by the test's first window is still listed,
// closes the opening dialog and reports where the exit button is, so that the
// test can click it with the real pointer. Steps go to the program's error
// output through DiagNote ("[note] pos ...").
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

  const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`)
  const note = (text) => window.__psiCall('DiagNote', `pos ${text}`)
  const visible = (el) => el && el.getClientRects().length > 0

  async function run() {
    await until('the bridge', () => typeof window.__psiCall === 'function')
    await until('the sale screen', () => byTestId('pos-page'))
    if (byTestId('main-window') || byTestId('launcher')) throw new Error('the POS window shows more than the sale screen')
    // the cart parked by the first window of the test is still there
    const held = JSON.parse(localStorage.getItem('psi_pos_held_orders') ?? '[]')
    if (!held.some((h) => h.name === '桌面挂单')) throw new Error('the parked cart did not outlive the first POS window')
    await until('the held-order count', () => /取单 \(1\)/.test(byTestId('pos-recall')?.textContent ?? ''))
    const opening = await until('the opening dialog', () => visible(byTestId('pos-opening-body')) && byTestId('pos-opening-body'))
    const dialog = opening.closest('.el-dialog')
    ;[...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === '取消').click()
    await until('the opening dialog to close', () => !visible(byTestId('pos-opening-body')))
    await until('the transitions to end', () =>
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity))
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
    const exit = byTestId('pos-exit').getBoundingClientRect()
    await note(`exit at ${Math.round(exit.left + exit.width / 2)},${Math.round(exit.top + exit.height / 2)}`)
  }

  run().catch((error) => note(`FAIL ${error?.message ?? error}`))
})()
