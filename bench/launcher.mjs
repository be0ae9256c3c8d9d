// One cold load of a page in headless Chromium with a fresh profile, once the
// browser has started; prints the milliseconds from navigation until the
// launcher is shown with its books loaded, the bytes the page loaded by then
// (every response's body: the page, scripts, styles, fonts, images and
// calls), those of script and style alone, and the number of requests.
//
// The page itself notes the moment: the launcher is there without its
// loading line (seen as the page changes), and the next frame, the one that
// lays it out and draws it, is done. Asking from here instead would add
// Playwright's own work in the page to both sides (its script put into the
// page, about 70 ms here), and would find the launcher only at the next of
// its polls (20, 50, then 100 ms apart), a delay that falls on the slower
// page alone.
//   node bench/launcher.mjs URL     (run from frontend/)
import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

const require = createRequire(join(process.cwd(), 'package.json'))
const { chromium } = require('playwright-core')

const url = process.argv[2]
const profile = mkdtempSync(join(tmpdir(), 'orlu-bench-profile-'))
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.ORLU_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
})
try {
  const page = context.pages()[0] ?? (await context.newPage())
  const now = () => performance.timeOrigin + performance.now()
  const loads = []
  page.on('requestfinished', (request) => {
    const at = now()
    const kind = request.resourceType()
    loads.push(
      request
        .response()
        .then((response) => response.body())
        .then(
          (body) => ({ kind, at, bytes: body.length }),
          () => ({ kind, at, bytes: 0 }),
        ),
    )
  })
  await context.addInitScript(() => {
    const shown = () =>
      document.querySelector('[data-testid="launcher"]') !== null &&
      document.querySelector('[data-testid="launcher-loading"]') === null
    const observer = new MutationObserver(() => {
      if (!shown()) return
      observer.disconnect()
      // Frame callbacks run before the frame's layout and drawing; a message
      // posted from one is taken after them.
      requestAnimationFrame(() => {
        const drawn = new MessageChannel()
        drawn.port1.onmessage = () => {
          window.__launcherShownAt = performance.timeOrigin + performance.now()
        }
        drawn.port2.postMessage(null)
      })
    })
    observer.observe(document, { childList: true, subtree: true })
  })
  // The browser finishes its own start-up (profile files, first processes)
  // before the clock starts: that work is neither page's, and on two cores
  // it otherwise lands on either side by chance.
  await new Promise((resolve) => setTimeout(resolve, 1000))
  const start = now()
  await page.goto(url, { waitUntil: 'commit' })
  const shownAt = await page.waitForFunction(() => window.__launcherShownAt, null, { timeout: 60_000 })
  const shown = await shownAt.jsonValue()
  const ms = shown - start
  const loaded = (await Promise.all(loads.slice())).filter((load) => load.at <= shown)
  const sum = (list) => list.reduce((a, b) => a + b.bytes, 0)
  const code = loaded.filter((l) => l.kind === 'script' || l.kind === 'stylesheet')
  console.log(`${ms.toFixed(1)} ${sum(loaded)} ${sum(code)} ${loaded.length}`)
} finally {
  await context.close()
  rmSync(profile, { recursive: true, force: true })
}
