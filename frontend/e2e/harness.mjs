// Helpers for the browser tests: start orlu-psi-serve, drive Debian's
// headless Chromium through playwright-core, keep a screenshot when a test
// fails.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { after, before } from 'node:test'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'

const here = dirname(fileURLToPath(import.meta.url))
export const artifactsDir = join(here, 'artifacts')

/** The line orlu-psi-serve prints once it listens. */
export const OPEN_LINE = /^orlu-psi-serve: open (http:\/\/127\.0\.0\.1:\d+\/\?token=\S+)$/

// Chromium's headless shell: the same engine as the browser, without the
// browser's window machinery, which costs the tests more CPU than the pages
// themselves. The full browser stands in where the shell is not installed.
const HEADLESS_SHELL = '/usr/lib/chromium/chromium-headless-shell'
const CHROMIUM = process.env.ORLU_CHROMIUM ?? (existsSync(HEADLESS_SHELL) ? HEADLESS_SHELL : '/usr/bin/chromium')
// Generous bounds on waits for conditions: a busy machine (a CI runner beside
// other builds) can be several times slower than an idle one. Tests never
// wait for a fixed time.
const START_TIMEOUT_MS = 60_000
const LOAD_TIMEOUT_MS = 60_000
const STEP_TIMEOUT_MS = 30_000

function serveExecutable(exe) {
  const path = exe ?? process.env.ORLU_PSI_SERVE
  if (!path) {
    throw new Error(
      'ORLU_PSI_SERVE is not set: point it at the built orlu-psi-serve executable, ' +
        'e.g. ORLU_PSI_SERVE=$PWD/../build/orlu-psi-serve npm run e2e',
    )
  }
  if (!existsSync(path)) {
    throw new Error(`ORLU_PSI_SERVE names ${path}, which does not exist: build orlu-psi-serve first`)
  }
  return path
}

/**
 * Start orlu-psi-serve on a free port with its own fresh data folder, or with
 * `dataDir` when given (a later serve can then find an earlier one's books).
 * Resolves once it prints its address; `stop()` ends it and removes the
 * folder it made (a given folder is left for its owner).
 */
export async function startServe({ exe, env = {}, args = [], dataDir: givenDir } = {}) {
  const path = serveExecutable(exe)
  const dataDir = givenDir ?? mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-data-'))
  const proc = spawn(path, ['--port', '0', ...args], {
    env: {
      ...process.env,
      // The diagnostic operations, and with them the page's call hook.
      ORLU_PSI_TEST_OPS: '1',
      APPDATA: dataDir,
      XDG_DATA_HOME: join(dataDir, 'xdg-data'),
      XDG_CONFIG_HOME: join(dataDir, 'xdg-config'),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  })

  let output = ''
  const keep = (chunk) => {
    output = (output + chunk).slice(-8192)
  }
  proc.stderr.setEncoding('utf8').on('data', keep)

  let exited = false
  const exitedPromise = new Promise((resolve) =>
    proc.once('exit', (code, signal) => {
      exited = true
      resolve({ code, signal })
    }),
  )

  const url = await new Promise((resolve, reject) => {
    let pending = ''
    let found = false
    const timer = setTimeout(() => fail(`printed no address within ${START_TIMEOUT_MS} ms`), START_TIMEOUT_MS)
    function fail(why) {
      clearTimeout(timer)
      proc.kill('SIGKILL')
      reject(new Error(`orlu-psi-serve (${path}) ${why}\n--- its output ---\n${output}`))
    }
    proc.once('error', (error) => fail(`could not start: ${error.message}`))
    proc.once('exit', (code, signal) => {
      if (!found) fail(`exited (code ${code}, signal ${signal}) before printing its address`)
    })
    // Keep reading stdout for the whole run so the server never blocks on a full pipe.
    proc.stdout.setEncoding('utf8').on('data', (chunk) => {
      keep(chunk)
      if (found) return
      pending += chunk
      const lines = pending.split(/\r?\n/)
      pending = lines.pop() ?? ''
      for (const line of lines) {
        const match = OPEN_LINE.exec(line)
        if (match) {
          found = true
          clearTimeout(timer)
          resolve(match[1])
          return
        }
      }
    })
  })

  const parsed = new URL(url)
  async function stop() {
    if (!exited) {
      proc.kill('SIGTERM')
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000)
      await exitedPromise
      clearTimeout(timer)
    }
    if (!givenDir) rmSync(dataDir, { recursive: true, force: true })
  }
  return {
    url,
    origin: parsed.origin,
    token: parsed.searchParams.get('token'),
    proc,
    dataDir,
    output: () => output,
    stop,
  }
}

/**
 * One orlu-psi-serve for the tests of a file: started before them, stopped
 * after them. Answers `{ serve }`, filled once the serve listens.
 */
export function serveForTests(options) {
  const running = { serve: null }
  before(async () => {
    running.serve = await startServe(options)
  })
  after(async () => {
    await running.serve?.stop()
  })
  return running
}

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]
const CONTEXT_OPTIONS = { locale: 'zh-CN', viewport: { width: 1280, height: 800 } }

// Headless Chromium hides scrollbars (Playwright asks it to); a browser on
// Linux shows classic ones, 15 px wide, that take their room from the page.
// A file whose tests measure what fits calls showScrollbars() first: its
// browser then draws them as that browser does.
let scrollbarsShown = false

/** The pages of this file's tests show classic scrollbars, as a browser on Linux does. */
export function showScrollbars() {
  scrollbarsShown = true
}

function launchOptions() {
  return {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ...(scrollbarsShown ? { ignoreDefaultArgs: ['--hide-scrollbars'] } : {}),
  }
}

function withTimeouts(context) {
  context.setDefaultNavigationTimeout(LOAD_TIMEOUT_MS)
  context.setDefaultTimeout(STEP_TIMEOUT_MS)
  return context
}

/**
 * A headless Chromium with a throw-away profile, or with the given profile
 * folder, which is then kept (a later browser reads its stored data); close
 * it with `close()`.
 */
export async function launchBrowser({ profile: givenProfile } = {}) {
  if (!existsSync(CHROMIUM)) throw new Error(`no Chromium at ${CHROMIUM} (apt-get install chromium-headless-shell)`)
  const profile = givenProfile ?? mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-profile-'))
  const context = await chromium.launchPersistentContext(profile, { ...launchOptions(), ...CONTEXT_OPTIONS })
  withTimeouts(context)
  await context.addInitScript(NOTICE_LOG)
  return {
    context,
    async close() {
      await context.close().catch(() => undefined)
      if (!givenProfile) rmSync(profile, { recursive: true, force: true })
    },
  }
}

// Transitions and animations end at once in tests: a dialog or popup is at
// its place the moment it is shown, so no step waits for it to settle.
const NO_MOTION = () => {
  const style = document.createElement('style')
  style.textContent =
    '*, *::before, *::after { transition-duration: 0s !important; transition-delay: 0s !important;' +
    ' animation-duration: 0s !important; animation-delay: 0s !important; }'
  const add = () => (document.head ?? document.documentElement).appendChild(style)
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', add, { once: true })
  else add()
}

// Every text a notice (an element whose test id ends in "-notice" or
// "-notice-text") shows is
// written down as it appears, so a test can tell a notice was shown even when
// it went away again before the test looked (a busy machine can delay the
// test's looking by longer than a notice stays).
const NOTICE_LOG = () => {
  const log = []
  const last = new WeakMap()
  window.__psiNotices = log
  new MutationObserver(() => {
    for (const el of document.querySelectorAll('[data-testid$="-notice"], [data-testid$="-notice-text"]')) {
      const text = (el.textContent ?? '').replace(/\s+/g, ' ').trim()
      if (text && last.get(el) !== text) log.push({ id: el.getAttribute('data-testid'), text })
      last.set(el, text)
    }
  }).observe(document, { subtree: true, childList: true, characterData: true })
}

/**
 * Waits until the notice `testid` shows `text` (a part of its text, or a
 * RegExp) or has shown it, however briefly, and answers the whole text shown
 * (white space folded); a showing found on the record is taken off it with
 * the older showings of that notice, so a text shown again later is waited
 * for again.
 */
export async function noticeShown(page, testid, text) {
  const pattern = text instanceof RegExp ? text : new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
  const found = await page.waitForFunction(
    ([id, source, flags]) => {
      const wanted = new RegExp(source, flags)
      const log = window.__psiNotices ?? []
      const at = log.findIndex((n) => n.id === id && wanted.test(n.text))
      if (at >= 0) {
        const { text: shownText } = log[at]
        // That showing and the older ones of the same notice are passed.
        for (let i = at; i >= 0; i--) if (log[i].id === id) log.splice(i, 1)
        return shownText
      }
      // Shown now (the same text shown again while it still stands is no change).
      const now = [...document.querySelectorAll(`[data-testid="${id}"]`)]
        .map((el) => (el.textContent ?? '').replace(/\s+/g, ' ').trim())
        .find((shown) => wanted.test(shown))
      return now ?? false
    },
    [testid, pattern.source, pattern.flags],
  )
  return found.jsonValue()
}

// One Chromium serves every page test of a file: each test gets a context of
// its own (its own storage, cookies and permissions, nothing kept on disk), so
// a test starts from a browser as fresh as a new profile without paying for
// starting Chromium again. A browser that was lost (a crash) is started anew.
let sharedBrowser = null

async function freshContext() {
  if (!existsSync(CHROMIUM)) throw new Error(`no Chromium at ${CHROMIUM} (apt-get install chromium-headless-shell)`)
  let browser = sharedBrowser && (await sharedBrowser.catch(() => null))
  if (!browser?.isConnected()) {
    sharedBrowser = chromium.launch(launchOptions())
    browser = await sharedBrowser
  }
  const context = withTimeouts(await browser.newContext(CONTEXT_OPTIONS))
  await context.addInitScript(NO_MOTION)
  await context.addInitScript(NOTICE_LOG)
  return context
}

after(async () => {
  const browser = sharedBrowser && (await sharedBrowser.catch(() => null))
  await browser?.close().catch(() => undefined)
})

/**
 * Waits until the page's finite animations and transitions (a dialog fading
 * in, a popup growing) have ended, so that a screenshot shows the final state.
 */
export async function animationsDone(page) {
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity),
  )
}

/** Clicks with `click` and answers the address of the tab it opened, checked to have no way back to this page. */
export async function openedTab(context, click) {
  const [tab] = await Promise.all([context.waitForEvent('page'), click()])
  await tab.waitForLoadState('domcontentloaded')
  assert.equal(await tab.evaluate(() => window.opener), null)
  const url = tab.url()
  await tab.close()
  return url
}

export function artifactPath(name) {
  mkdirSync(artifactsDir, { recursive: true })
  return join(artifactsDir, `${name.replace(/[^\p{L}\p{N}._-]+/gu, '_')}.png`)
}

// Tests compare dates the page shows with today's, taken at different
// moments: one that begins this close to midnight starts once the day has
// turned, so that the day does not change under it.
const MIDNIGHT_MARGIN_MS = 2 * 60_000

async function clearOfMidnight() {
  const now = new Date()
  const nextDay = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
  const left = nextDay.getTime() - now.getTime()
  if (left < MIDNIGHT_MARGIN_MS) await new Promise((resolve) => setTimeout(resolve, left + 1000))
}

/**
 * Wrap a node:test body that needs a page: `test(name, withPage(async ({ page }) => ...))`.
 * Page errors and console errors are collected in `pageErrors`; on failure a
 * screenshot is kept in e2e/artifacts/<test name>.png.
 */
export function withPage(testFn) {
  return async (t) => {
    await clearOfMidnight()
    const context = await freshContext()
    const page = await context.newPage()
    const pageErrors = []
    page.on('pageerror', (error) => pageErrors.push(error.message))
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text())
    })
    try {
      await testFn({ page, context, pageErrors, t })
    } catch (error) {
      await page.screenshot({ path: artifactPath(t.name), fullPage: true }).catch(() => undefined)
      throw error
    } finally {
      await context.close().catch(() => undefined)
    }
  }
}
