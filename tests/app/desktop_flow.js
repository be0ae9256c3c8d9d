// Runs inside the desktop window for the smoke test (desktop_smoke.sh): a new
// user creates a book from the launcher, gives it its first password, reaches
// the main window and opens a page from the rail. Each step is reported to the
// program's error output through DiagNote ("[note] flow ...").
(() => {
  if (window.top !== window) return
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

  async function until(what, probe, ms = 20000) {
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
  const note = (text) => window.__psiCall('DiagNote', `flow ${text}`)

  // Element Plus puts the test id on the input itself or on its wrapper.
  async function fill(id, root, value) {
    const found = await element(id, root)
    const input = found.tagName === 'INPUT' ? found : found.querySelector('input')
    input.focus()
    input.value = value
    input.dispatchEvent(new Event('input', { bubbles: true }))
  }

  async function run() {
    await until('the bridge', () => typeof window.__psiCall === 'function')
    await element('launcher')
    // The desktop window's title bar holds the window buttons (a browser's does not).
    for (const id of ['btn-minimise', 'btn-maximise', 'btn-quit']) await element(id)
    await note('launcher')

    ;(await element('btn-create')).click()
    const create = await element('create-dialog')
    await fill('create-name', create, '桌面冒烟测试')
    ;(await element('dialog-confirm', create)).click()

    const first = await element('first-password-dialog')
    await fill('book-password', first, 'smoke123')
    await fill('confirm-password', first, 'smoke123')
    ;(await element('dialog-confirm', first)).click()
    await element('main-window')
    await until('the book in the title bar', () => byTestId('title-bar')?.textContent.includes('桌面冒烟测试'))
    await note('main window')

    ;(await element('rail-product')).click()
    ;(await element('nav-product')).click()
    await element('tab-product')
    // The screenshot follows: let the tab's transitions end and a frame paint.
    await until('the transitions to end', () =>
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity))
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
    await note('done')
  }

  run().catch((error) => note(`FAIL ${error?.message ?? error}`))
})()
