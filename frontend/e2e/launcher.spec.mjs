import { test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'

const running = serveWithFakeCloud()

const bound = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])

async function showLauncher(page) {
  await page.goto(running.serve.url)
  await page.getByTestId('launcher').waitFor()
  await page.getByTestId('launcher-loading').waitFor({ state: 'detached' })
}

const card = (page, name) => page.getByTestId('book-card').filter({ hasText: name })

async function expectError(dialog, text) {
  await dialog.getByTestId('dialog-error').filter({ hasText: text }).waitFor()
}

async function setUpBook(page, name, password) {
  const created = await bound(page, 'PsiCreateTenant', { company_name: name, industry_type: 'general' })
  assert.equal(created.success, true, created.message)
  if (password) {
    assert.equal((await bound(page, 'PsiOpenTenant', created.data.id, '')).success, true)
    const set = await bound(page, 'PsiSetTenantPassword', '', password)
    assert.equal(set.success, true, set.message)
  }
  return created.data
}

test(
  'a new book is created from the launcher and gets its password on first use',
  withPage(async ({ page, pageErrors }) => {
    await showLauncher(page)
    await page.getByText('选择或新建账套开始使用').waitFor()
    await page.screenshot({ path: artifactPath('launcher-empty') })

    await page.getByTestId('btn-create').click()
    const create = page.getByTestId('create-dialog')
    await create.waitFor()
    assert.match(await create.innerText(), /公司名称/)
    assert.equal(await create.getByTestId('create-name').getAttribute('placeholder'), '例如：小明科技有限公司')
    await create.getByTestId('industry-general').waitFor()
    assert.equal(await create.getByTestId('industry-general').getAttribute('aria-checked'), 'true')
    await create.getByTestId('create-name').fill('   ')
    await create.getByTestId('dialog-confirm').click()
    await expectError(create, '请输入公司名称')
    await page.screenshot({ path: artifactPath('launcher-create-dialog') })

    await create.getByTestId('create-name').fill('  东街便利店  ')
    await create.getByTestId('dialog-confirm').click()

    const first = page.getByTestId('first-password-dialog')
    await first.waitFor()
    assert.match(await first.innerText(), /首次使用，请设置密码/)
    assert.match(await first.innerText(), /为“东街便利店”设置访问密码/)
    await first.getByTestId('book-password').fill('123')
    await first.getByTestId('confirm-password').fill('123')
    await first.getByTestId('dialog-confirm').click()
    await expectError(first, '密码不能少于 4 位')
    await first.getByTestId('book-password').fill('1234')
    await first.getByTestId('confirm-password').fill('1235')
    await first.getByTestId('dialog-confirm').click()
    await expectError(first, '两次输入的密码不一致')
    await page.screenshot({ path: artifactPath('launcher-first-password') })

    await first.getByTestId('confirm-password').fill('1234')
    await first.getByTestId('dialog-confirm').click()
    await page.getByTestId('main-window').waitFor({ state: 'attached' })
    assert.match(await page.getByTestId('title-bar').innerText(), /— 东街便利店/)

    const listed = await bound(page, 'PsiListTenants')
    const book = listed.data.tenants.find((t) => t.name === '东街便利店')
    assert.ok(book?.password_hash, 'the new book has a password after first use')
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'a book with a password opens through "账套已加密"',
  withPage(async ({ page, pageErrors }) => {
    await page.goto(running.serve.url)
    await setUpBook(page, '西街仓库', 'right-pw')
    await showLauncher(page)

    const target = card(page, '西街仓库')
    await target.getByTestId('badge-lock').waitFor()
    assert.equal(await target.getByTestId('badge-lock').getAttribute('title'), '账套已加密，点击需输入密码解锁')
    await page.screenshot({ path: artifactPath('launcher-cards') })

    await target.click()
    const dialog = page.getByTestId('sealed-dialog')
    await dialog.waitFor()
    const text = await dialog.innerText()
    assert.match(text, /账套已加密/)
    assert.match(text, /“西街仓库”需要输入密码才能打开/)
    assert.match(text, /为保护数据安全，每次打开此账套都需输入密码（不会记住）/)

    await dialog.getByTestId('dialog-confirm').click()
    await expectError(dialog, '请输入密码')
    await dialog.getByTestId('book-password').fill('wrong-pw')
    await dialog.getByTestId('dialog-confirm').click()
    await expectError(dialog, '密码错误')
    await page.screenshot({ path: artifactPath('launcher-sealed-dialog') })

    await dialog.getByTestId('book-password').fill('right-pw')
    await dialog.getByTestId('dialog-confirm').click()
    await page.getByTestId('main-window').waitFor({ state: 'attached' })
    assert.match(await page.getByTestId('title-bar').innerText(), /— 西街仓库/)
    assert.equal((await bound(page, 'PsiCurrentTenant')).data.name, '西街仓库')
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'deleting a book goes through password, backup and confirmation',
  withPage(async ({ page }) => {
    await page.goto(running.serve.url)
    await setUpBook(page, '待删账套', 'del-pw')
    await showLauncher(page)

    const target = card(page, '待删账套')
    await target.hover()
    await target.getByTestId('book-delete').click()
    const wizard = page.getByTestId('delete-dialog')
    await wizard.getByTestId('delete-step-password').waitFor()
    assert.match(await wizard.innerText(), /删除“待删账套”前需验证密码/)
    await wizard.getByTestId('delete-next').click()
    await expectError(wizard, '请输入密码')
    await wizard.getByTestId('book-password').fill('nope')
    await wizard.getByTestId('delete-next').click()
    await expectError(wizard, '密码错误')
    await page.screenshot({ path: artifactPath('launcher-delete-step1') })

    await wizard.getByTestId('book-password').fill('del-pw')
    await wizard.getByTestId('delete-next').click()
    await wizard.getByTestId('delete-step-backup').waitFor()
    assert.match(await wizard.innerText(), /删除前请先备份“待删账套”的数据/)
    assert.match(await wizard.innerText(), /点击下方按钮选择保存位置，将账套数据库备份到本地。备份完成后可继续删除。/)
    await page.screenshot({ path: artifactPath('launcher-delete-step2') })

    await wizard.getByTestId('delete-skip-backup').click()
    await wizard.getByTestId('delete-step-confirm').waitFor()
    const confirmText = await wizard.innerText()
    assert.match(confirmText, /确认永久删除/)
    assert.match(confirmText, /“待删账套”的所有数据将被永久删除/)
    assert.match(confirmText, /此操作不可撤销，请确认已备份重要数据。/)
    assert.doesNotMatch(confirmText, /数据已备份完成/)
    await page.screenshot({ path: artifactPath('launcher-delete-step3') })

    await wizard.getByTestId('delete-confirm').click()
    await wizard.waitFor({ state: 'hidden' })
    await card(page, '待删账套').waitFor({ state: 'detached' })
    const listed = await bound(page, 'PsiListTenants')
    assert.equal(
      listed.data.tenants.some((t) => t.name === '待删账套'),
      false,
    )
  }),
)

test(
  'a book whose file is missing is deleted from the last step',
  withPage(async ({ page }) => {
    await page.goto(running.serve.url)
    const book = await setUpBook(page, '丢失的账套', 'gone-pw')
    const dataDir = (await bound(page, 'PsiGetDataDir')).data
    const file = join(dataDir, 'psi', 'tenants', book.db_file)
    assert.ok(existsSync(file), `expected the book file at ${file}`)
    rmSync(file, { force: true })
    await showLauncher(page)

    const target = card(page, '丢失的账套')
    await target.getByTestId('badge-missing').filter({ hasText: '数据库缺失' }).waitFor()
    await target.hover()
    await target.getByTestId('book-delete').click()
    const wizard = page.getByTestId('delete-dialog')
    await wizard.getByTestId('delete-step-confirm').waitFor()
    assert.equal(await wizard.getByTestId('delete-step-password').count(), 0)
    await page.screenshot({ path: artifactPath('launcher-delete-missing') })

    await wizard.getByTestId('delete-confirm').click()
    await card(page, '丢失的账套').waitFor({ state: 'detached' })
  }),
)
