import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, noticeShown, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook, reenterBook } from './open-book.mjs'
import { signInThroughDialog } from './account.mjs'

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800005555', email: 'li@shop.example', password: 'owner-pw', nick_name: '李老板' }],
})

const signIn = (page) => signInThroughDialog(page, { account: '13800005555', password: 'owner-pw' })

const statusRow = (page, table) => page.locator(`[data-testid="sync-status-row"][data-table="${table}"]`)

/**
 * The result banner's text once it matches (however briefly it stood);
 * closed afterwards, if it still stands, unless `keep`.
 */
async function notice(page, pattern, keep = false) {
  const shown = await noticeShown(page, 'settings-notice-text', pattern)
  if (!keep) await page.evaluate(() => document.querySelector('[data-testid="settings-notice-close"]')?.click())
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
    await page.getByTestId('cloud-backup-signed-out').getByText('登录账号后即可使用云端备份。').waitFor()
    assert.equal(await page.getByTestId('sync-upload').count(), 0)
    assert.equal(await page.getByTestId('cloud-backup-start').count(), 0)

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

const productNames = (page, keyword) =>
  page.evaluate(async (k) => ((await window.__psiCall('PsiListProducts', k)).data ?? []).map((p) => p.name), keyword)

test(
  'cloud backup: the pass phrase is checked on the page; a backup is listed, restored with its pass phrase and deleted',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '云备份商行' })
    const saved = await page.evaluate(() =>
      window.__psiCall('PsiSaveProduct', { name: '备份前商品', unit: '个', status: 1, track_stock: 1 }),
    )
    assert.ok(saved.success, saved.message)
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'settings' })))
    await page.getByTestId('settings-page').waitFor({ state: 'visible' })
    // The program keeps the sign-in of the test before.
    if (!(await page.getByTestId('cloud-backup-start').count())) await signIn(page)

    // Refusals on the page, before anything is sent.
    await page.getByTestId('cloud-backup-start').click()
    const dialog = page.getByTestId('cloud-backup-dialog')
    await dialog.getByTestId('cloud-backup-pass').fill('abc1234')
    await dialog.getByTestId('cloud-backup-pass-again').fill('abc1234')
    await dialog.getByTestId('cloud-backup-confirm').click()
    await dialog.getByText('加密口令长度不能少于 8 位（建议同时含字母与数字）').waitFor()
    await dialog.getByTestId('cloud-backup-pass').fill('abcd1234')
    await dialog.getByTestId('cloud-backup-confirm').click()
    await dialog.getByText('两次输入的口令不一致').waitFor()
    assert.equal(running.cloud.backup.backups.length, 0)

    await dialog.getByTestId('cloud-backup-pass-again').fill('abcd1234')
    await dialog.getByTestId('cloud-backup-remark').fill('月末备份')
    await dialog.getByTestId('cloud-backup-confirm').click()
    assert.match(await notice(page, /云端备份成功/), /^云端备份成功：云备份商行/)
    assert.equal(running.cloud.backup.backups.length, 1)

    // A change after the backup, which the restore takes back.
    await page.evaluate(() =>
      window.__psiCall('PsiSaveProduct', { name: '备份后商品', unit: '个', status: 1, track_stock: 1 }),
    )
    await page.getByTestId('cloud-backup-list').click()
    const list = page.getByTestId('cloud-backup-list-dialog')
    const row = list.getByTestId('cloud-backup-row')
    await row.getByText('备注：月末备份').waitFor()
    assert.match(await row.innerText(), /云备份商行/)
    await list.getByTestId('cloud-backup-status').getByText('共 1 个备份').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('cloud-backup-list') })

    await row.getByTestId('cloud-backup-row-restore').click()
    await page.locator('.el-message-box').getByText('恢复将替换当前账套数据，且无法撤销。').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '继续' }).click()
    const restore = page.getByTestId('cloud-restore-dialog')
    await restore.getByTestId('cloud-restore-confirm').click()
    await restore.getByTestId('cloud-restore-error').getByText('请输入加密口令').waitFor()
    await restore.getByTestId('cloud-restore-pass').fill('wrong-pass')
    await restore.getByTestId('cloud-restore-confirm').click()
    await restore.getByTestId('cloud-restore-error').waitFor()
    assert.deepEqual(await productNames(page, '备份后商品'), ['备份后商品'])
    await restore.getByTestId('cloud-restore-pass').fill('abcd1234')
    const reloaded = page.waitForEvent('load')
    await restore.getByTestId('cloud-restore-confirm').click()
    assert.equal(await notice(page, /云端恢复成功/), '云端恢复成功，数据已替换，3秒后将刷新…')
    await reloaded

    // The reloaded interface: the book entered again shows the data of the backup.
    await reenterBook(page, book)
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'product' })))
    await page.getByTestId('product-page').getByText('备份前商品').first().waitFor()
    assert.equal(await page.getByTestId('product-page').getByText('备份后商品').count(), 0)
    assert.deepEqual(await productNames(page, '备份'), ['备份前商品'])

    // Deleting asks first, then the list is empty.
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'settings' })))
    await page.getByTestId('cloud-backup-list').click()
    await page.getByTestId('cloud-backup-row-delete').click()
    await page.locator('.el-message-box').getByText('确定删除这个云端备份？删除后不可恢复。').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    assert.equal(await notice(page, /已删除/, true), '已删除')
    await page.getByTestId('cloud-backup-empty').getByText('暂无云端备份').waitFor()
    assert.equal(running.cloud.backup.backups.length, 0)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
