import { test } from 'node:test'
import assert from 'node:assert/strict'
import { withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'

const running = serveWithFakeCloud()

test('slow calls run side by side and a failing call leaves the server usable', withPage(async ({ page }) => {
  await page.goto(running.serve.url)
  await page.getByTestId('title-bar').waitFor()

  const elapsed = await page.evaluate(async () => {
    const started = performance.now()
    await Promise.all([window.__psiCall('DiagSleep', 1000), window.__psiCall('DiagSleep', 1000)])
    return performance.now() - started
  })
  assert.ok(elapsed >= 950, `DiagSleep did not sleep (${Math.round(elapsed)} ms)`)
  assert.ok(elapsed < 1600, `two 1 s calls took ${Math.round(elapsed)} ms: they ran one after the other`)

  const failure = await page.evaluate(async () => {
    try {
      await window.__psiCall('DiagThrow', '出库失败：库存不足')
      return null
    } catch (error) {
      return { isError: error instanceof Error, message: String(error?.message) }
    }
  })
  assert.ok(failure, 'DiagThrow resolved instead of rejecting')
  assert.equal(failure.isError, true)
  assert.match(failure.message, /出库失败：库存不足/)

  const mode = await page.evaluate(() => window.__psiCall('PsiGetStartupMode'))
  assert.equal(typeof mode.tenant_id, 'number')
}))
