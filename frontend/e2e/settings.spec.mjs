import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { artifactPath, noticeShown, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud({ manifest: { version: '1.1.0', notes: '', platforms: {} } })
const scratch = mkdtempSync(join(tmpdir(), 'orlu-psi-e2e-settings-'))
after(() => {
  rmSync(scratch, { recursive: true, force: true })
})

const notice = (page) => page.getByTestId('settings-notice')
// Waits for a notice matching `pattern` (however briefly it stood); on
// failure names the notices seen meanwhile.
async function expectNotice(page, pattern) {
  try {
    return await noticeShown(page, 'settings-notice-text', pattern)
  } catch (error) {
    const seen = await page
      .evaluate(() => (window.__psiNotices ?? []).filter((n) => n.id === 'settings-notice-text').map((n) => n.text))
      .catch(() => [])
    assert.fail(`no notice matching ${pattern} (${error.message.split('\n')[0]}); seen: ${seen.join(' | ') || 'none'}`)
  }
}
// Closes the notice with its button if it still stands (it also goes by itself
// after a few seconds, which a busy machine can take to look at it).
const closeNotice = (page) =>
  page.evaluate(() => document.querySelector('[data-testid="settings-notice-close"]')?.click())
const queueAnswer = (page, path) => page.evaluate((p) => window.__psiCall('DiagQueueDialogAnswer', [p]), path)
const shownDialogs = (page) => page.evaluate(() => window.__psiCall('DiagShownDialogs'))
const BACKUP_SAVE = {
  kind: 'save',
  multiple: false,
  title: '选择备份保存位置',
  filters: [{ name: 'SQLite数据库', pattern: '*.db' }],
}
const backupName = (book) => new RegExp(`^${book}_备份_\\d{8}_\\d{6}\\.db$`)
const input = (page, id) =>
  page.locator(`[data-testid="${id}"] input, input[data-testid="${id}"], [data-testid="${id}"] textarea`).first()

test(
  'the settings page: book, company, password, backup, data folder and version',
  withPage(async ({ page, pageErrors }) => {
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '星河商贸' })
    // Without banners from the service the dashboard shows its own picture.
    await page.getByTestId('dashboard-banner-builtin').waitFor({ state: 'visible' })
    await page.screenshot({ path: artifactPath('dashboard-builtin-banner') })

    await page.getByTestId('account-button').click()
    await page.getByTestId('account-settings').click()
    const settings = page.getByTestId('settings-page')
    await settings.waitFor({ state: 'visible' })
    assert.match(await settings.innerText(), /^系统设置/)
    assert.match(
      await page.getByTestId('book-info').innerText(),
      new RegExp(`账套编号\\s*${book.code}[\\s\\S]*账套ID\\s*#${book.id}`),
    )

    // Renaming: blank refused, a new name reaches the registry and the window.
    await page.getByTestId('book-name-edit').click()
    await input(page, 'book-name-input').fill('   ')
    await input(page, 'book-name-input').press('Enter')
    await expectNotice(page, /账套名称不能为空/)
    await closeNotice(page)
    await notice(page).waitFor({ state: 'detached' })
    await input(page, 'book-name-input').fill('星河商贸二店')
    await input(page, 'book-name-input').press('Enter')
    await expectNotice(page, /账套已重命名/)
    await page.waitForFunction(
      () => document.querySelector('[data-testid="settings-book-name"]')?.textContent === '星河商贸二店',
    )
    // The title bar follows when it shows the book's name.
    await page.waitForFunction(() => {
      const title = document.querySelector('[data-testid="title-bar"]')?.textContent ?? ''
      return !title.includes('—') || title.includes('— 星河商贸二店')
    })
    const current = await page.evaluate(() => window.__psiCall('PsiCurrentTenant'))
    assert.equal(current.data.name, '星河商贸二店')
    await page.getByTestId('rail-book').hover()
    await page.getByText(`星河商贸二店（编号 ${book.code}）`).waitFor({ state: 'visible' })
    // The banner closes itself.
    await notice(page).waitFor({ state: 'detached' })

    // Company profile.
    await input(page, 'company-company_name').fill('星河商贸有限公司')
    await input(page, 'company-phone').fill('0571-88886666')
    await page.getByTestId('company-save').click()
    await expectNotice(page, /企业信息已保存/)
    const info = await page.evaluate(() => window.__psiCall('PsiGetCompanyInfo'))
    assert.equal(info.data.company_name, '星河商贸有限公司')
    assert.equal(info.data.phone, '0571-88886666')

    // Book password: the first-use dialog set one.
    await page.getByTestId('password-on').waitFor({ state: 'visible' })
    await page.getByTestId('password-change').click()
    const problems = [
      [{ current: '', next: 'abcd', confirm: 'abcd' }, '请输入当前密码'],
      [{ current: book.password, next: 'abc', confirm: 'abc' }, '新密码不能少于 4 位'],
      [{ current: book.password, next: 'abcd', confirm: 'abce' }, '两次输入的新密码不一致'],
      [{ current: 'wrong-one', next: 'abcd', confirm: 'abcd' }, /.+/],
    ]
    for (const [values, text] of problems) {
      await input(page, 'password-current').fill(values.current)
      await input(page, 'password-new').fill(values.next)
      await input(page, 'password-confirm').fill(values.confirm)
      await page.getByTestId('password-submit').click()
      const shown = page.getByTestId('password-error')
      await shown.waitFor({ state: 'visible' })
      if (typeof text === 'string') assert.equal(await shown.innerText(), text)
    }
    await input(page, 'password-current').fill(book.password)
    await input(page, 'password-new').fill('newpass1')
    await input(page, 'password-confirm').fill('newpass1')
    await page.getByTestId('password-submit').click()
    await expectNotice(page, /密码已修改/)
    await page.getByTestId('password-remove').click()
    await page.getByTestId('password-remove-submit').click()
    assert.equal(await page.getByTestId('password-remove-error').innerText(), '请输入当前密码')
    await input(page, 'password-remove-current').fill('newpass1')
    await page.getByTestId('password-remove-submit').click()
    await expectNotice(page, /密码已移除，账套不再需要密码/)
    await page.getByTestId('password-set').waitFor({ state: 'visible' })
    await closeNotice(page)
    await notice(page).waitFor({ state: 'detached' })

    // Restore starts with a backup; a cancelled save dialog stays in step one without a message.
    await page.getByTestId('restore-open').click()
    await page.getByTestId('restore-step-1').waitFor({ state: 'visible' })
    await page.evaluate(() => window.__psiCall('DiagQueueDialogAnswer', []))
    await page.getByTestId('restore-backup').click()
    await page.waitForFunction(() => !document.querySelector('[data-testid="restore-backup"]')?.disabled)
    assert.equal(await notice(page).count(), 0)
    assert.ok(await page.getByTestId('restore-step-1').isVisible())
    await queueAnswer(page, join(scratch, 'copy.db'))
    await page.getByTestId('restore-backup').click()
    await expectNotice(page, /备份完成，现在可以还原/)
    await page.getByTestId('restore-step-2').waitFor({ state: 'visible' })
    await page.getByTestId('restore-cancel').click()
    // Both tries showed the save dialog for a backup of the renamed book.
    const backups = await shownDialogs(page)
    assert.equal(backups.length, 2)
    for (const { default_name, ...rest } of backups) {
      assert.deepEqual(rest, BACKUP_SAVE)
      assert.match(default_name, backupName('星河商贸二店'))
    }

    // Version check against a manifest of the same version.
    await page.getByTestId('update-check').click()
    await page.getByTestId('update-result').waitFor({ state: 'visible' })
    assert.equal(await page.getByTestId('update-result').innerText(), '已是最新版本')
    assert.equal(await page.getByTestId('about-version').innerText(), 'v1.1.0')

    // The data folder, then moving it: the interface reloads itself.
    const dataDir = page.getByTestId('data-dir')
    await page.waitForFunction(() => document.querySelector('[data-testid="data-dir"]')?.textContent !== '加载中…')
    assert.ok((await dataDir.innerText()).length > 1)
    // Said as this system names its places: another disk or partition, not a drive letter.
    assert.equal(
      await page.getByTestId('data-dir-note').innerText(),
      '可将账套数据迁移到其他磁盘或分区，避免重装系统时丢失。迁移完成后会自动刷新。',
    )
    await page.screenshot({ path: artifactPath('settings-lower') })
    await settings.evaluate((el) => el.parentElement?.scrollTo(0, 0))
    await page.screenshot({ path: artifactPath('settings') })

    const target = mkdtempSync(join(scratch, 'moved-'))
    await queueAnswer(page, target)
    await page.getByTestId('data-dir-migrate').click()
    await page.getByRole('button', { name: /确定|OK/ }).click()
    await expectNotice(page, /，3秒后将刷新…$/)
    await page.getByTestId('main-window').waitFor({ state: 'detached' })
    await page.waitForFunction(() => typeof window.__psiCall === 'function')
    const moved = await page.evaluate(() => window.__psiCall('PsiGetDataDir'))
    assert.ok(moved.data.startsWith(target), moved.data)
    assert.deepEqual((await shownDialogs(page)).slice(2), [
      {
        kind: 'folder',
        multiple: false,
        title: '选择新的数据目录位置（将在其中创建 ORLU 文件夹）',
        default_name: '',
        filters: [],
      },
    ])
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'sample data, then restoring the book from its backup',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '晨光文具' })
    const earlierDialogs = (await shownDialogs(page)).length
    await page.getByTestId('account-button').click()
    await page.getByTestId('account-settings').click()
    await page.getByTestId('settings-page').waitFor({ state: 'visible' })

    // An empty book takes the sample data at once; a second run asks to wipe first.
    const generated = /^已生成测试数据：16 个商品 \/ 6 个客户 \/ 5 个供应商 \/ 6 张采购单 \/ 12 张销售单$/
    await page.getByTestId('testdata-run').click()
    await expectNotice(page, generated)
    await closeNotice(page)
    await page.getByTestId('testdata-run').click()
    const confirm = page.getByRole('dialog').filter({ hasText: '此操作不可撤销，建议先备份。继续吗？' })
    await confirm.waitFor({ state: 'visible' })
    await confirm.getByRole('button', { name: /确定|OK/ }).click()
    await expectNotice(page, generated)
    const products = await page.evaluate(() => window.__psiCall('PsiListProducts', ''))
    assert.equal(products.data.length, 16)
    await closeNotice(page)

    // Back up (step one), then restore that copy (step two): the interface reloads itself.
    const copy = join(scratch, 'before-restore.db')
    await page.getByTestId('restore-open').click()
    await queueAnswer(page, copy)
    await page.getByTestId('restore-backup').click()
    await expectNotice(page, /备份完成，现在可以还原/)
    await page.getByTestId('restore-step-2').waitFor({ state: 'visible' })
    await queueAnswer(page, copy)
    await page.getByTestId('restore-run').click()
    await expectNotice(page, /^恢复成功，数据已替换为备份版本，3秒后将刷新…$/)
    const [save, open, ...more] = (await shownDialogs(page)).slice(earlierDialogs)
    assert.deepEqual(more, [])
    assert.deepEqual({ ...save, default_name: undefined }, { ...BACKUP_SAVE, default_name: undefined })
    assert.match(save.default_name, backupName('晨光文具'))
    assert.deepEqual(open, { ...BACKUP_SAVE, kind: 'open', title: '选择备份文件', default_name: '' })
    assert.equal(await page.getByTestId('restore-step-2').count(), 0)
    await page.getByTestId('main-window').waitFor({ state: 'detached' })
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
