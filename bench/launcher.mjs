// One cold load of a page in headless Chromium with a fresh profile; prints
// the milliseconds from navigation until the launcher is shown with its books
// loaded ("program") or until the baseline page's element is there.
//   node bench/launcher.mjs URL program|baseline   (run from frontend/)
import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

const require = createRequire(join(process.cwd(), 'package.json'))
const { chromium } = require('playwright-core')

const [url, side] = process.argv.slice(2)
const profile = mkdtempSync(join(tmpdir(), 'orlu-bench-profile-'))
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.ORLU_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
})
try {
  const page = context.pages()[0] ?? (await context.newPage())
  const start = performance.now()
  await page.goto(url, { waitUntil: 'commit' })
  await page.getByTestId('launcher').waitFor({ timeout: 60_000 })
  if (side === 'program') await page.getByTestId('launcher-loading').waitFor({ state: 'detached', timeout: 60_000 })
  console.log((performance.now() - start).toFixed(1))
} finally {
  await context.close()
  rmSync(profile, { recursive: true, force: true })
}
