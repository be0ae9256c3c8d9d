// One cold load of a page in headless Chromium with a fresh profile, once the
// browser has started; prints the milliseconds from navigation until the
// launcher is shown with its books loaded, the bytes the page loaded by then
// (every response's body: the page, scripts, styles, fonts, images and
// calls), those of script and style alone, and the number of requests.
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
  const loads = []
  page.on('response', (response) => {
    const kind = response.request().resourceType()
    loads.push(
      response.body().then(
        (body) => ({ kind, bytes: body.length }),
        () => ({ kind, bytes: 0 }),
      ),
    )
  })
  // The browser finishes its own start-up (profile files, first processes)
  // before the clock starts: that work is neither page's, and on two cores
  // it otherwise lands on either side by chance.
  await new Promise((resolve) => setTimeout(resolve, 1000))
  const start = performance.now()
  await page.goto(url, { waitUntil: 'commit' })
  await page.getByTestId('launcher').waitFor({ timeout: 60_000 })
  await page.getByTestId('launcher-loading').waitFor({ state: 'detached', timeout: 60_000 })
  const ms = performance.now() - start
  const loaded = await Promise.all(loads.slice())
  const sum = (list) => list.reduce((a, b) => a + b.bytes, 0)
  const code = loaded.filter((l) => l.kind === 'script' || l.kind === 'stylesheet')
  console.log(`${ms.toFixed(1)} ${sum(loaded)} ${sum(code)} ${loaded.length}`)
} finally {
  await context.close()
  rmSync(profile, { recursive: true, force: true })
}
