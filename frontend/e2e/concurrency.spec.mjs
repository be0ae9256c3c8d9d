import { test } from 'node:test'
import assert from 'node:assert/strict'
import { withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'

const running = serveWithFakeCloud()

test(
  'slow calls run side by side and a failing call leaves the server usable',
  withPage(async ({ page }) => {
    await page.goto(running.serve.url)
    await page.getByTestId('title-bar').waitFor()

    const elapsed = await page.evaluate(async () => {
      const started = performance.now()
      await window.__psiCall('DiagSleep', 1000)
      return performance.now() - started
    })
    assert.ok(elapsed >= 950, `DiagSleep did not sleep (${Math.round(elapsed)} ms)`)
    // Each of these returns only once all three have arrived: calls run one
    // after the other would never meet.
    const met = await page.evaluate(() =>
      Promise.all([1, 2, 3].map(() => window.__psiCall('DiagRendezvous', 'side-by-side', 3))),
    )
    assert.deepEqual(met, [3, 3, 3])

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
  }),
)
