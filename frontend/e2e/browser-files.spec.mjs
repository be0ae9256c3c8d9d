// How files come and go in the browser version, the way a user does it: a
// save dialog becomes a download, an open dialog the browser's own file
// chooser whose files go up to the serve, a folder choice a path typed into
// the page, and a link a new tab. No dialog answer is queued here.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import {
  copyFileSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { artifactPath, noticeShown, openedTab, withPage } from './harness.mjs'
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

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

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
    // The message names the file the user has, not the serve's own copy.
    assert.equal(await expectNotice(page, /^备份成功: /), `备份成功: ${download.suggestedFilename()}`)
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

test(
  '还原账套 takes a book file chosen in the browser as a new book; a cancelled chooser changes nothing',
  withPage(async ({ page, pageErrors }) => {
    await page.goto(running.serve.url)
    await page.getByTestId('launcher').waitFor()
    // A plain book with one product, closed (another one opened), its file copied out under a name of the user's.
    const created = await ok(page, 'PsiCreateTenant', { company_name: '晨光文具', industry_type: 'general' })
    const other = await ok(page, 'PsiCreateTenant', { company_name: '另一个账套', industry_type: 'general' })
    await ok(page, 'PsiOpenTenant', created.id, '')
    await ok(page, 'PsiSaveProduct', { name: '钢笔', unit: '支', sale_price: 12, status: 1, track_stock: 0 })
    await ok(page, 'PsiOpenTenant', other.id, '')
    const dataDir = await ok(page, 'PsiGetDataDir')
    const file = join(scratch, '门店旧账.db')
    copyFileSync(join(dataDir, 'psi', 'tenants', created.db_file), file)
    const listed = async () => (await ok(page, 'PsiListTenants')).tenants.map((b) => b.id)
    const before = await listed()
    await page.reload()
    await page.getByTestId('launcher-loading').waitFor({ state: 'detached' })
    const cards = page.getByTestId('book-card')
    const shown = await cards.count()

    // Cancelled: no error, no new book.
    const [cancelled] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('btn-restore').click()])
    assert.equal(await cancelled.element().getAttribute('accept'), '.db')
    await cancelled.setFiles([])
    await page.getByTestId('btn-restore').getByText('还原账套').waitFor()
    assert.equal(await cards.count(), shown)
    assert.equal(await page.getByTestId('launcher-error').count(), 0)
    assert.deepEqual(await listed(), before)

    // Refused: the launcher shows why, and no book is added. The file over
    // the limit takes no room (sparse); it is refused before it is sent.
    const huge = join(scratch, '过大的账套.db')
    writeFileSync(huge, '')
    truncateSync(huge, 2 ** 30 + 2 ** 20 + 1)
    const note = join(scratch, '说明.txt')
    writeFileSync(note, '不是账套')
    const refusals = [
      [huge, '上传的文件过大（最大 1 GB）'],
      [note, '只能选择SQLite数据库（*.db）'],
    ]
    for (const [chosen, reason] of refusals) {
      const [refused] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('btn-restore').click()])
      await refused.setFiles(chosen)
      await page.getByTestId('launcher-error').getByText(reason, { exact: true }).waitFor()
      assert.equal(await cards.count(), shown)
      assert.deepEqual(await listed(), before)
    }
    await nothingHeld()

    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('btn-restore').click()])
    await chooser.setFiles(file)
    await cards.nth(shown).waitFor()
    const added = (await listed()).filter((id) => !before.includes(id))
    assert.equal(added.length, 1)
    await ok(page, 'PsiOpenTenant', added[0], '')
    assert.deepEqual(await productNames(page), ['钢笔'])
    await nothingHeld()
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'feedback screenshots are chosen in the browser and reach the cloud service',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '意见商行' })
    await page.getByTestId('account-button').click()
    await page.getByTestId('account-feedback').click()
    await page.getByTestId('feedback-page').waitFor({ state: 'visible' })
    const shots = ['界面.png', 'b.png'].map((name) => join(scratch, name))
    for (const shot of shots) writeFileSync(shot, PNG)
    const uploadsBefore = running.cloud.feedback.uploads

    // A book file among the pictures: refused with the kinds the dialog takes, none of them sent.
    const book = join(scratch, '账套备份.db')
    writeFileSync(book, PNG)
    const [refused] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('feedback-upload').click()])
    await refused.setFiles([shots[0], book])
    const reason = '只能选择图片文件（*.jpg, *.jpeg, *.png, *.gif, *.webp）'
    await page.getByTestId('feedback-error').getByText(reason, { exact: true }).waitFor()
    assert.equal(running.cloud.feedback.uploads, uploadsBefore)
    assert.equal(await page.getByTestId('feedback-shot').count(), 0)
    await nothingHeld()

    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId('feedback-upload').click()])
    assert.equal(chooser.isMultiple(), true)
    assert.equal(await chooser.element().getAttribute('accept'), '.jpg,.jpeg,.png,.gif,.webp')
    await chooser.setFiles(shots)
    await page.getByTestId('feedback-upload').getByText('上传截图（2/9）').waitFor()
    assert.equal(running.cloud.feedback.uploads - uploadsBefore, 2)
    const shown = await page
      .getByTestId('feedback-shot')
      .locator('img')
      .evaluateAll((imgs) => imgs.map((i) => i.src))
    assert.ok(decodeURIComponent(shown[0]).endsWith('-界面.png'), shown[0])

    await page.getByTestId('feedback-page').getByText('Bug', { exact: true }).click()
    await page.getByTestId('feedback-title').fill('截图上传')
    await page.getByTestId('feedback-content').fill('两张截图')
    await page.getByTestId('feedback-submit').click()
    await page.getByTestId('feedback-done-message').getByText('反馈已提交，感谢您的意见！').waitFor()
    assert.equal(running.cloud.feedback.sent.at(-1).attachments.length, 2)
    await nothingHeld()
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'every link opens its address in a new tab of the browser',
  withPage(async ({ page, context, pageErrors }) => {
    // The pages the links lead to answer a page of their own (the fake cloud's pictures stay).
    await context.route(
      (url) => url.protocol === 'https:' || url.pathname === '/ping',
      (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: '<title>外部页面</title>' }),
    )
    await page.goto(running.serve.url)
    await page.getByTestId('launcher').waitFor()

    // 《用户服务协议》 and 《隐私政策》 under each form of the sign-in dialog.
    await page.getByTestId('btn-login').click()
    const panel = page.getByTestId('login-panel')
    for (const mode of ['login', 'member', 'register']) {
      await panel.getByTestId(`login-tab-${mode}`).click()
      const agreement = await openedTab(context, () => panel.getByText('《用户服务协议》').click())
      assert.equal(agreement, 'https://cloud.velmora.example/agreement')
      const privacy = await openedTab(context, () => panel.getByText('《隐私政策》').click())
      assert.equal(privacy, 'https://cloud.velmora.example/privacy')
    }

    // 管理后台 on the launcher once signed in.
    await panel.getByTestId('login-tab-login').click()
    await panel.getByTestId('login-account').fill('13800000001')
    await panel.getByTestId('login-password').fill('secret1')
    await panel.getByTestId('login-submit').click()
    await page.getByTestId('btn-console').waitFor()
    const console = `${running.cloud.url}/ping?mode=master&token=`
    assert.ok((await openedTab(context, () => page.getByTestId('btn-console').click())).startsWith(console))

    // In the main window: the banner, 立即下载 of the update strip, 管理后台 of the account menu, 立即下载 of 关于软件.
    const book = await ok(page, 'PsiCreateTenant', { company_name: '链接商行', industry_type: 'general' })
    await page.reload()
    await page.locator(`[data-testid="book-card"][data-book-id="${book.id}"]`).click()
    const first = page.getByTestId('first-password-dialog')
    await first.getByTestId('book-password').fill('pass1234')
    await first.getByTestId('confirm-password').fill('pass1234')
    await first.getByTestId('dialog-confirm').click()
    await page.getByTestId('main-window').waitFor({ state: 'visible' })
    const banner = page.getByTestId('dashboard-banner-image')
    await banner.waitFor({ state: 'visible' })
    assert.equal(await openedTab(context, () => banner.click()), 'https://example.test/promo')
    const release = 'https://example.test/orlu-9.9.0.tar.gz'
    assert.equal(await openedTab(context, () => page.getByTestId('update-download').click()), release)
    await page.getByTestId('account-button').click()
    assert.ok((await openedTab(context, () => page.getByTestId('account-console').click())).startsWith(console))
    await openSettings(page)
    await page.getByTestId('update-check').click()
    const about = page.getByTestId('update-result').getByRole('button', { name: '立即下载' })
    assert.equal(await openedTab(context, () => about.click()), release)
    assert.deepEqual(await psi(page, 'DiagOpenedUrls'), [])
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'the cloud backup is saved as a download of the browser',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '云备份商行' })
    const bytes = Buffer.from('VMBK 加密备份的内容')
    running.cloud.backup.backups.push({
      id: 41,
      account: 100,
      tenant_name: '云备份商行',
      remark: '',
      file_name: 'x.vmbk',
      bytes,
      created_at: '2026-12-14 10:00:00',
    })
    await openSettings(page)
    if (!(await page.getByTestId('cloud-backup-list').count())) {
      await page.getByTestId('account-button').click()
      await page.getByTestId('account-login').click()
      const dialog = page.getByTestId('login-dialog')
      await dialog.getByTestId('login-account').fill('13800000001')
      await dialog.getByTestId('login-password').fill('secret1')
      await dialog.getByTestId('login-submit').click()
      await dialog.waitFor({ state: 'hidden' })
    }
    await page.getByTestId('cloud-backup-list').click()
    const row = page.getByTestId('cloud-backup-list-dialog').getByTestId('cloud-backup-row')
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      row.getByTestId('cloud-backup-row-download').click(),
    ])
    assert.match(download.suggestedFilename(), /^云备份_41_\d{8}_\d{6}\.vmbk$/)
    const saved = join(scratch, download.suggestedFilename())
    await download.saveAs(saved)
    assert.deepEqual(readFileSync(saved), bytes)
    assert.equal(
      await expectNotice(page, /^备份已保存到 /),
      `备份已保存到 ${download.suggestedFilename()}（加密文件，恢复时需备份口令）`,
    )
    await nothingHeld()
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

// Last: it moves the serve's data folder.
test(
  'the data folder moves to a folder typed into the page; a refused one moves nothing',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '迁移商行' })
    const before = await ok(page, 'PsiGetDataDir')
    await openSettings(page)
    const ask = async () => {
      await page.getByTestId('data-dir-migrate').click()
      await page
        .locator('.el-message-box')
        .getByRole('button', { name: /确定|OK/ })
        .click()
      const dialog = page.getByTestId('page-folder-dialog')
      await dialog.waitFor({ state: 'visible' })
      return dialog
    }

    // Cancelled: as a closed folder dialog, nothing shown.
    let dialog = await ask()
    assert.match(await page.locator('.el-dialog', { has: dialog }).innerText(), /选择新的数据目录位置/)
    await page.locator('.el-dialog', { has: dialog }).getByRole('button', { name: '取消' }).click()
    await dialog.waitFor({ state: 'hidden' })
    await page.getByTestId('data-dir-migrate').and(page.locator(':not(.is-loading)')).waitFor()

    // Refused paths: the dialog stays with the reason, the data stays where it was.
    writeFileSync(join(scratch, 'plain.txt'), 'x')
    const refused = [
      ['相对路径', /请输入完整的绝对路径/],
      [join(scratch, 'plain.txt', 'data'), /plain\.txt 不是文件夹，无法在其中创建文件夹/],
      [join(scratch, 'plain.txt'), /该路径已存在，但不是文件夹/],
    ]
    dialog = await ask()
    for (const [typed, why] of refused) {
      await dialog.getByTestId('page-folder-input').fill(typed)
      await page.getByTestId('page-folder-ok').click()
      await dialog.getByTestId('page-folder-error').filter({ hasText: why }).waitFor()
      assert.equal(await dialog.getByTestId('page-folder-input').inputValue(), typed)
      assert.equal(await ok(page, 'PsiGetDataDir'), before)
      assert.ok(existsSync(join(before, 'psi')))
    }
    await page.screenshot({ path: artifactPath('data-folder-typed-refused') })

    // A folder the move itself refuses: its own message, after the dialog.
    await dialog.getByTestId('page-folder-input').fill(join(before, 'inner'))
    await page.getByTestId('page-folder-ok').click()
    await dialog.waitFor({ state: 'hidden' })
    await expectNotice(page, /不能迁移到当前数据目录内部/)
    assert.equal(await ok(page, 'PsiGetDataDir'), before)

    const target = join(scratch, '新位置', '数据')
    dialog = await ask()
    await dialog.getByTestId('page-folder-input').fill(target)
    await page.getByTestId('page-folder-ok').click()
    await expectNotice(page, /，3秒后将刷新…$/)
    await page.getByTestId('main-window').waitFor({ state: 'detached' })
    await page.waitForFunction(() => typeof window.__psiCall === 'function')
    assert.equal(await ok(page, 'PsiGetDataDir'), join(target, 'ORLU'))
    assert.ok(existsSync(join(target, 'ORLU', 'psi')))
    assert.ok(!existsSync(join(before, 'psi')))
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
