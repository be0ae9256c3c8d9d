// How files come and go in the browser version, the way a user does it: a
// save dialog becomes a download, an open dialog the browser's own file
// chooser whose files go up to the serve, a folder choice a path typed into
// the page, and a link a new tab. No dialog answer is queued here.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { noticeShown, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook, reenterBook } from './open-book.mjs'

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800000001', email: 'owner@example.test', password: 'secret1', nick_name: '店主' }],
  manifest: {
    version: 'v9.9.0',
    notes: '新版本',
    pub_date: '2026-12-01',
    platforms: { 'linux-x86_64': { url: 'https://example.test/orlu-9.9.0.tar.gz' } },
  },
  banners: [
    {
      id: 1,
      position: 'psi_dashboard',
      title: '新品推荐',
      image_url: '{origin}/banner.svg',
      link_url: 'https://example.test/promo',
      sort: 1,
    },
  ],
})
const scratch = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-files-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
async function ok(page, name, ...args) {
  const answer = await psi(page, name, ...args)
  assert.equal(answer?.success, true, `${name}: ${answer?.message}`)
  return answer.data
}
const productNames = async (page) => (await ok(page, 'PsiListProducts', '')).map((p) => p.name).sort()

async function expectNotice(page, pattern) {
  return noticeShown(page, 'settings-notice-text', pattern)
}

async function openSettings(page) {
  await page.getByTestId('account-button').click()
  await page.getByTestId('account-settings').click()
  await page.getByTestId('settings-page').waitFor({ state: 'visible' })
}

/** The downloads and uploads the serve holds now (files under its private folder). */
function heldTransfers() {
  const found = []
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name)
      if (entry.isDirectory()) walk(path)
      else found.push(path)
    }
  }
  const roots = []
  const look = (dir, depth) => {
    if (depth > 4 || !existsSync(dir)) return
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (!entry.isDirectory()) continue
      if (entry.name === 'serve-files') roots.push(join(dir, entry.name))
      else look(join(dir, entry.name), depth + 1)
    }
  }
  look(running.serve.dataDir, 0)
  assert.equal(roots.length, 1, `one private folder of the serve: ${roots.join(', ')}`)
  walk(roots[0])
  return found
}

/** Waits until the serve holds no download or upload. */
async function nothingHeld() {
  for (let i = 0; i < 600 && heldTransfers().length > 0; i++) await new Promise((r) => setTimeout(r, 50))
  assert.deepEqual(heldTransfers(), [])
}

test(
  'a backup comes down as a download, and the book is restored from it by an upload',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })
    await ok(page, 'PsiSaveProduct', { name: '台灯', unit: '个', sale_price: 80, status: 1, track_stock: 0 })
    await openSettings(page)

    // 备份当前账套: the browser downloads the backup under the dialog's name.
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('backup-run').click()])
    assert.match(download.suggestedFilename(), /^星河商贸_备份_\d{8}_\d{6}\.db$/)
    const backup = join(scratch, download.suggestedFilename())
    await download.saveAs(backup)
    await expectNotice(page, /^备份成功: /)
    assert.ok(readFileSync(backup).length > 0)
    // Sent whole, it is gone from the serve.
    await nothingHeld()

    // A product added after the backup is gone once the backup is restored.
    await ok(page, 'PsiSaveProduct', { name: '书架', unit: '个', sale_price: 300, status: 1, track_stock: 0 })
    assert.deepEqual(await productNames(page), ['书架', '台灯'])

    // 从备份恢复: 立即备份 downloads first, then the chosen file goes up and replaces the book.
    await page.getByTestId('restore-open').click()
    const [second] = await Promise.all([page.waitForEvent('download'), page.getByTestId('restore-backup').click()])
    assert.match(second.suggestedFilename(), /^星河商贸_备份_\d{8}_\d{6}\.db$/)
    await expectNotice(page, /备份完成，现在可以还原/)
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('restore-run').click()])
    assert.equal(chooser.isMultiple(), false)
    assert.equal(await chooser.element().getAttribute('accept'), '.db')
    await chooser.setFiles(backup)
    await expectNotice(page, /^恢复成功，数据已替换为备份版本，3秒后将刷新…$/)
    await page.getByTestId('main-window').waitFor({ state: 'detached' })
    await reenterBook(page, book)
    assert.deepEqual(await productNames(page), ['台灯'])
    // The upload went with its call, the second backup with its download.
    await nothingHeld()
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
