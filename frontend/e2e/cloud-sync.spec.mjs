import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800005555', email: 'li@shop.example', password: 'owner-pw', nick_name: '李老板' }],
})

async function signIn(page) {
  await page.getByTestId('account-button').click()
  await page.getByTestId('account-login').click()
  const dialog = page.getByTestId('login-dialog')
  await dialog.getByTestId('login-account').fill('13800005555')
  await dialog.getByTestId('login-password').fill('owner-pw')
  await dialog.getByTestId('login-submit').click()
  await dialog.waitFor({ state: 'hidden' })
}

const statusRow = (page, table) => page.locator(`[data-testid="sync-status-row"][data-table="${table}"]`)

async function notice(page, pattern) {
  const text = page.getByTestId('settings-notice-text')
  await page.waitForFunction(
    ([source, flags]) =>
      new RegExp(source, flags).test(document.querySelector('[data-testid="settings-notice-text"]')?.textContent ?? ''),
    [pattern.source, pattern.flags],
  )
  const shown = await text.innerText()
  await page.getByTestId('settings-notice-close').click()
  return shown
}

test(
  'cloud data synchronisation: signed out only its sentence; signed in uploads, pulls and sends everything again',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '云同步商行' })
    const generated = await page.evaluate(() => window.__psiCall('PsiGenerateTestData', false))
    assert.ok(generated.success, generated.message)
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'settings' })))
    await page.getByTestId('settings-page').waitFor({ state: 'visible' })

    await page.getByTestId('sync-signed-out').getByText('登录账号后即可使用云端数据同步。').waitFor()
    assert.equal(await page.getByTestId('sync-upload').count(), 0)

    await signIn(page)
    await statusRow(page, 'sales_order').getByText('待同步 12').waitFor()
    assert.match(await statusRow(page, 'sales_order').innerText(), /销售单\s*待同步 12\s*未同步/)
    assert.equal(await page.getByTestId('sync-status-row').count(), 6)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('cloud-sync-pending') })

    // The service's own message; the status turns from pending to the upload time.
    await page.getByTestId('sync-upload').click()
    assert.equal(await notice(page, /上报成功/), '上报成功')
    await statusRow(page, 'sales_order')
      .getByText(/上次同步: \d{4}-\d{2}-\d{2}/)
      .waitFor()
    assert.doesNotMatch(await statusRow(page, 'sales_order').innerText(), /待同步/)
    const firstUpload = running.cloud.sync.uploads.length
    assert.ok(firstUpload >= 1)
    assert.equal(running.cloud.sync.uploads[0].body.sales_orders.length, 12)

    // "全量补传" asks first; cancelling sends nothing, confirming sends every document again.
    await page.getByTestId('sync-full').click()
    await page.locator('.el-message-box').getByText('全量补传会重置上报进度').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '取消' }).click()
    await page.locator('.el-message-box').waitFor({ state: 'hidden' })
    assert.equal(running.cloud.sync.uploads.length, firstUpload)
    await page.getByTestId('sync-full').click()
    await page.locator('.el-message-box').getByRole('button', { name: '开始补传' }).click()
    const full = await notice(page, /全量补传完成，共上报 \d+ 批数据/)
    const batches = Number(/共上报 (\d+) 批/.exec(full)[1])
    assert.equal(running.cloud.sync.uploads.length, firstUpload + batches)
    assert.equal(running.cloud.sync.uploads.at(-batches).body.sales_orders.length, 12)

    // The master-data pull answers its message (here the fake has no master data to give).
    await page.getByTestId('sync-pull').click()
    assert.ok((await notice(page, /\S/)).length > 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('cloud-sync-done') })
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
