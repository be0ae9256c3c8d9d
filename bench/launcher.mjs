// One cold load of a page in headless Chromium with a fresh profile; prints
// the milliseconds from navigation until the launcher is shown with its books
// loaded, and the bytes of script and style the page loaded by then.
//   node bench/launcher.mjs URL          the program's page   (run from frontend/)
//   node bench/launcher.mjs --static DIR the interface's files in DIR from a
//                                        bare static server with fixed answers
//                                        to the launcher's calls (no books)
import { createRequire } from 'node:module'
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { extname, join, relative } from 'node:path'

const require = createRequire(join(process.cwd(), 'package.json'))
const { chromium } = require('playwright-core')

// The files read once and served from memory, each call answered at once.
async function staticServer(dir) {
  const files = new Map()
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      const p = join(d, e.name)
      if (e.isDirectory()) walk(p)
      else files.set('/' + relative(dir, p), readFileSync(p))
    }
  }
  walk(dir)
  const types = {
    '.js': 'text/javascript',
    '.css': 'text/css',
    '.html': 'text/html; charset=utf-8',
    '.svg': 'image/svg+xml',
  }
  const answers = {
    PsiGetStartupMode: { is_pos_standalone: false, tenant_id: 0 },
    PsiListTenants: {
      success: true,
      data: { tenants: [], current_account_id: 0 },
    },
  }
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname
    if (req.method === 'POST' && path.startsWith('/api/call/')) {
      req.resume()
      const name = decodeURIComponent(path.slice('/api/call/'.length))
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' })
      res.end(JSON.stringify(answers[name] ?? { success: false, message: '' }))
      return
    }
    const file = files.get(path === '/' ? '/index.html' : path)
    if (!file) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, {
      'Content-Type': types[extname(path === '/' ? '/index.html' : path)] ?? 'application/octet-stream',
    })
    res.end(file)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return server
}

const args = process.argv.slice(2)
const server = args[0] === '--static' ? await staticServer(args[1]) : null
const url = server ? `http://127.0.0.1:${server.address().port}/` : args[0]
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
    if (kind === 'script' || kind === 'stylesheet') {
      loads.push(
        response.body().then(
          (body) => body.length,
          () => 0,
        ),
      )
    }
  })
  const start = performance.now()
  await page.goto(url, { waitUntil: 'commit' })
  await page.getByTestId('launcher').waitFor({ timeout: 60_000 })
  await page.getByTestId('launcher-loading').waitFor({ state: 'detached', timeout: 60_000 })
  const ms = performance.now() - start
  const bytes = (await Promise.all(loads)).reduce((a, b) => a + b, 0)
  console.log(`${ms.toFixed(1)} ${bytes}`)
} finally {
  await context.close()
  rmSync(profile, { recursive: true, force: true })
  server?.close()
}
