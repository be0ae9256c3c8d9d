import { test } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud, startServeWithFakeCloud } from './fake-cloud.mjs'

// node:http rather than fetch: fetch silently replaces a Host header.
function post(url, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      url,
      { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers } },
      (res) => {
        let text = ''
        res.setEncoding('utf8').on('data', (chunk) => (text += chunk))
        res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'] ?? '', text }))
      },
    )
    req.on('error', reject)
    req.end(body)
  })
}

const running = serveWithFakeCloud()

test(
  'the root view shows the title bar, without window buttons in a browser',
  withPage(async ({ page, pageErrors }) => {
    await page.goto(running.serve.url)
    const bar = page.getByTestId('title-bar')
    await bar.waitFor({ state: 'visible' })
    assert.match(await bar.innerText(), /Orlu进销存/)
    await page.getByTestId('launcher').waitFor()
    // The browser has its own window buttons: the bar offers none that would do nothing.
    for (const id of ['btn-minimise', 'btn-maximise', 'btn-quit']) {
      assert.equal(await page.getByTestId(id).count(), 0, `${id} is shown in a browser`)
    }
    assert.equal(await bar.locator('button').count(), 0)
    const box = await bar.boundingBox()
    assert.equal(Math.round(box?.height ?? 0), 40)

    // A reload without the token in the address keeps calling with the tab's token.
    await page.goto(`${running.serve.origin}/#/`)
    const mode = await page.evaluate(() => window.__psiCall('PsiGetStartupMode'))
    assert.equal(typeof mode.is_pos_standalone, 'boolean')

    await page.screenshot({ path: artifactPath('root'), fullPage: true })
    assert.deepEqual(pageErrors, [])
  }),
)

test("calls over http need the token and this server's own Host and Origin", async () => {
  const port = new URL(running.serve.origin).port
  const endpoint = `${running.serve.origin}/api/call/PsiGetStartupMode`
  const cases = [
    { name: 'no token', headers: {}, refused: [401, 403] },
    { name: 'wrong token', headers: { 'X-Psi-Token': `${running.serve.token}x` }, refused: [401, 403] },
    {
      name: 'foreign Host',
      headers: { 'X-Psi-Token': running.serve.token, Host: `evil.example:${port}` },
      refused: [403],
    },
    {
      name: 'foreign Origin',
      headers: { 'X-Psi-Token': running.serve.token, Origin: 'http://evil.example' },
      refused: [403],
    },
    {
      name: 'Origin on another port',
      headers: { 'X-Psi-Token': running.serve.token, Origin: 'http://127.0.0.1:1' },
      refused: [403],
    },
  ]
  for (const { name, headers, refused } of cases) {
    const res = await post(endpoint, headers, '[]')
    assert.ok(refused.includes(res.status), `${name}: expected ${refused.join(' or ')}, got ${res.status}`)
  }

  for (const origin of [undefined, running.serve.origin]) {
    const res = await post(
      endpoint,
      { 'X-Psi-Token': running.serve.token, ...(origin ? { Origin: origin } : {}) },
      '[]',
    )
    assert.equal(res.status, 200, `with the token (Origin ${origin ?? 'absent'}): ${res.text}`)
    assert.match(res.type, /^application\/json/)
    const mode = JSON.parse(res.text)
    assert.equal(typeof mode.is_pos_standalone, 'boolean')
    assert.equal(typeof mode.tenant_id, 'number')
  }
})

test(
  'a POS window shows its own frame for its book; one for an unknown book runs as a main window',
  withPage(async ({ page }) => {
    const dataDir = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-pos-'))
    try {
      const first = await startServeWithFakeCloud({}, { dataDir })
      const made = await post(
        `${first.serve.origin}/api/call/PsiCreateTenant`,
        { 'X-Psi-Token': first.serve.token },
        JSON.stringify([{ company_name: '南门店', industry_type: 'general' }]),
      )
      await first.stop()
      const book = JSON.parse(made.text).data
      assert.ok(book?.id, made.text)

      for (const { id, pos } of [
        { id: book.id, pos: true },
        { id: book.id + 40, pos: false },
      ]) {
        const window = await startServeWithFakeCloud({}, { dataDir, args: [`--psi-pos=${id}`] })
        try {
          await page.goto(window.serve.url)
          const bar = page.getByTestId('title-bar')
          await bar.waitFor()
          const height = Math.round((await bar.boundingBox())?.height ?? 0)
          if (pos) {
            await page.getByTestId('pos-page').waitFor()
            assert.equal(height, 32)
            assert.match(await bar.innerText(), /POS 收银\s*— 南门店/)
            assert.equal(await bar.locator('button').count(), 0)
            await page.screenshot({ path: artifactPath('pos-frame') })
          } else {
            await page.getByTestId('launcher').waitFor()
            assert.equal(height, 40)
            assert.doesNotMatch(await bar.innerText(), /POS 收银/)
          }
        } finally {
          await window.stop()
        }
      }
    } finally {
      rmSync(dataDir, { recursive: true, force: true })
    }
  }),
)
