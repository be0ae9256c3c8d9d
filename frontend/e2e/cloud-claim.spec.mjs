// Claiming and releasing books in the launcher, the main window's notice
// when a claimed book's encrypted file cannot be updated, and the product
// form's lookup of cloud products, against orlu-psi-serve and the fake cloud.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { animationsDone, artifactPath, startServe, withPage } from './harness.mjs'
import { startServeWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const OWNER = { phone: '13800007001', email: 'zhang@shop.example', password: 'zhang-pw', nick_name: '张老板' }
const OTHER = { phone: '13800007002', email: 'wang@shop.example', password: 'wang-pw', nick_name: '王老板' }
const BOOK_PASSWORD = 'book-pw-1'

const bound = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
const card = (page, id) => page.locator(`[data-testid="book-card"][data-book-id="${id}"]`)

async function showLauncher(page, url) {
  await page.goto(url)
  await page.getByTestId('launcher').waitFor()
  await page.getByTestId('launcher-loading').waitFor({ state: 'detached' })
}

/** A book with a password, created through the bound operations (and left open). */
async function setUpBook(page, name) {
  const created = await bound(page, 'PsiCreateTenant', { company_name: name, industry_type: 'general' })
  assert.equal(created.success, true, created.message)
  assert.equal((await bound(page, 'PsiOpenTenant', created.data.id, '')).success, true)
  const set = await bound(page, 'PsiSetTenantPassword', '', BOOK_PASSWORD)
  assert.equal(set.success, true, set.message)
  return created.data
}

/** Signs in through the login dialog that `opener` shows. */
async function signIn(page, who, opener) {
  await opener()
  const dialog = page.getByTestId('login-dialog')
  await dialog.getByTestId('login-account').fill(who.phone)
  await dialog.getByTestId('login-password').fill(who.password)
  await dialog.getByTestId('login-submit').click()
  await dialog.waitFor({ state: 'hidden' })
}

async function signInAtLauncher(page, who) {
  await signIn(page, who, () => page.getByTestId('btn-login').click())
  await page.getByTestId('account-name').filter({ hasText: who.nick_name }).waitFor()
}

async function signOutAtLauncher(page) {
  await page.getByTestId('btn-logout').click()
  await page.getByTestId('btn-login').waitFor()
}

/** Opens the claim or release dialog of a card. */
async function openClaimDialog(page, id, button) {
  await card(page, id).hover()
  await card(page, id).getByTestId(button).click()
  const dialog = page.getByTestId('claim-dialog')
  await dialog.getByTestId('book-password').waitFor()
  return dialog
}

async function dialogError(dialog, text) {
  await dialog.getByTestId('dialog-error').filter({ hasText: text }).waitFor()
}

test(
  'a signed-in user claims a book with its password and releases it; another account sees whose it is',
  withPage(async ({ page, context, pageErrors }) => {
    const running = await startServeWithFakeCloud({ accounts: [OWNER, OTHER] })
    let second
    try {
      await showLauncher(page, running.serve.url)
      const book = await setUpBook(page, '认领商行')
      const spare = await setUpBook(page, '备用商行')
      await page.reload()
      await card(page, book.id).waitFor()

      // Signed out no claim button shows.
      await card(page, book.id).hover()
      assert.equal(await card(page, book.id).getByTestId('book-claim').count(), 0)

      await signInAtLauncher(page, OWNER)
      await card(page, book.id).hover()
      assert.equal(await card(page, book.id).getByTestId('book-claim').getAttribute('title'), '认领此账套到当前账号')
      const claim = await openClaimDialog(page, book.id, 'book-claim')
      assert.match(await claim.innerText(), /认领账套[\s\S]*“认领商行”[\s\S]*只有当前账号才能打开/)
      assert.equal((await claim.getByTestId('dialog-confirm').innerText()).trim(), '确认认领')
      await claim.getByTestId('dialog-confirm').click()
      await dialogError(claim, '请输入账套密码')
      await claim.getByTestId('book-password').fill('wrong-pw')
      await claim.getByTestId('dialog-confirm').click()
      await dialogError(claim, '账套密码错误')
      assert.equal(running.cloud.claims.claims.size, 0)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('claim-dialog') })

      await claim.getByTestId('book-password').fill(BOOK_PASSWORD)
      await claim.getByTestId('dialog-confirm').click()
      await claim.waitFor({ state: 'hidden' })
      await card(page, book.id).getByTestId('badge-claimed').filter({ hasText: '已认领' }).waitFor()
      assert.equal(running.cloud.claims.claims.size, 1)
      assert.equal(await card(page, spare.id).getByTestId('badge-claimed').count(), 0)
      await page.mouse.move(0, 0)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('claim-claimed') })

      // The claimed book opens with its password; its settings show the mark.
      await card(page, book.id).click()
      const sealed = page.getByTestId('sealed-dialog')
      await sealed.getByTestId('book-password').fill(BOOK_PASSWORD)
      await sealed.getByTestId('dialog-confirm').click()
      await page.getByTestId('main-window').waitFor()
      await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'settings' })))
      await page.getByTestId('settings-claim-state').filter({ hasText: '已认领' }).waitFor()
      await page.getByTestId('switch-book').click()
      await card(page, book.id).waitFor()

      // Releasing a sealed book asks for its password; the badge goes.
      const release = await openClaimDialog(page, book.id, 'book-release')
      assert.match(await release.innerText(), /释放账套[\s\S]*其他账号可以再认领/)
      assert.equal((await release.getByTestId('dialog-confirm').innerText()).trim(), '确认释放')
      await release.getByTestId('book-password').fill('wrong-pw')
      await release.getByTestId('dialog-confirm').click()
      await dialogError(release, '账套密码错误')
      await release.getByTestId('book-password').fill(BOOK_PASSWORD)
      await release.getByTestId('dialog-confirm').click()
      await release.waitFor({ state: 'hidden' })
      await card(page, book.id).getByTestId('badge-claimed').waitFor({ state: 'detached' })
      assert.equal(running.cloud.claims.claims.size, 0)
      await card(page, book.id).hover()
      await card(page, book.id).getByTestId('book-claim').waitFor()

      // Claimed again, the other account sees the owner's name and cannot open it.
      const again = await openClaimDialog(page, book.id, 'book-claim')
      await again.getByTestId('book-password').fill(BOOK_PASSWORD)
      await again.getByTestId('dialog-confirm').click()
      await again.waitFor({ state: 'hidden' })
      await card(page, book.id).getByTestId('badge-claimed').waitFor()
      await signOutAtLauncher(page)
      await signInAtLauncher(page, OTHER)
      const other = card(page, book.id).getByTestId('badge-claimed-other')
      await other.waitFor()
      assert.equal((await other.innerText()).trim(), '已被张老板认领')
      await card(page, book.id).hover()
      assert.equal(await card(page, book.id).getByTestId('book-claim').count(), 0)
      assert.equal(await card(page, book.id).getByTestId('book-release').count(), 0)
      await card(page, book.id).click()
      await page.getByTestId('launcher-error').getByText('该账套已被「张老板」认领，请登录对应账号').waitFor()
      await page.mouse.move(0, 0)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('claim-other-account') })

      // A book another window has open is refused before anything changes.
      second = await startServe({
        dataDir: running.serve.dataDir,
        env: { ORLU_PSI_TEST_OPS: '1', VELMORA_AUTH_URL: running.cloud.url },
      })
      const window2 = await context.newPage()
      await window2.goto(second.url)
      await window2.waitForFunction(() => typeof window.__psiCall === 'function')
      const opened = await bound(window2, 'PsiOpenTenant', spare.id, BOOK_PASSWORD)
      assert.equal(opened.success, true, opened.message)
      const held = await openClaimDialog(page, spare.id, 'book-claim')
      await held.getByTestId('book-password').fill(BOOK_PASSWORD)
      await held.getByTestId('dialog-confirm').click()
      await dialogError(held, '该账套正在其他窗口中使用，请先关闭其他窗口后再试')
      assert.equal(running.cloud.claims.claims.size, 1)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('claim-held-elsewhere') })
      await window2.close()
      assert.deepEqual(pageErrors, [])
    } finally {
      await second?.stop()
      await running.stop()
    }
  }),
)

test(
  'the main window tells while the encrypted file of the open claimed book cannot be updated, and why',
  withPage(async ({ page, pageErrors }) => {
    const running = await startServeWithFakeCloud({ accounts: [OWNER] })
    try {
      // The notice asks every half minute: the page's clock is moved on instead of waited for.
      await page.clock.install()
      await showLauncher(page, running.serve.url)
      const book = await setUpBook(page, '封存商行')
      await page.reload()
      await card(page, book.id).waitFor()
      await signInAtLauncher(page, OWNER)
      const claim = await openClaimDialog(page, book.id, 'book-claim')
      await claim.getByTestId('book-password').fill(BOOK_PASSWORD)
      await claim.getByTestId('dialog-confirm').click()
      await claim.waitFor({ state: 'hidden' })
      await card(page, book.id).click()
      const sealed = page.getByTestId('sealed-dialog')
      await sealed.getByTestId('book-password').fill(BOOK_PASSWORD)
      await sealed.getByTestId('dialog-confirm').click()
      await page.getByTestId('main-window').waitFor()
      const notice = page.getByTestId('seal-back-notice')
      assert.equal(await notice.count(), 0)

      // A folder stands where the encrypted file is written: sealing back fails.
      const dataDir = (await bound(page, 'PsiGetDataDir')).data
      const stored = join(dataDir, 'psi', 'tenants', book.db_file)
      renameSync(stored, `${stored}.aside`)
      mkdirSync(stored)
      writeFileSync(join(stored, 'keeps-the-folder'), 'x')
      const failure = await bound(page, 'DiagSealBackNow')
      assert.match(failure, /Is a directory/)
      await page.clock.fastForward(30_000)
      await notice.waitFor()
      assert.match(await notice.innerText(), /^加密账套文件未能更新：.*Is a directory。/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('seal-back-notice') })

      // Once a later sealing back succeeds the notice goes.
      rmSync(stored, { recursive: true })
      renameSync(`${stored}.aside`, stored)
      assert.equal(await bound(page, 'DiagSealBackNow'), '')
      await page.clock.fastForward(30_000)
      await notice.waitFor({ state: 'detached' })
      assert.deepEqual(pageErrors, [])
    } finally {
      await running.stop()
    }
  }),
)

const COLA = {
  id: 9001,
  code: 'YC-0009',
  name: '云端可乐',
  spec: '330ml',
  unit: '罐',
  barcode: '6901234567890',
  cost_price: 2.4,
  sale_price: 3.5,
  track_stock: 1,
  remark: '',
}

test(
  'a new product whose barcode the cloud knows is offered after the pause and can be taken over',
  withPage(async ({ page, pageErrors }) => {
    const running = await startServeWithFakeCloud({ accounts: [OWNER] })
    let cloudStopped = false
    try {
      running.cloud.lookup.products.push(COLA, { ...COLA, id: 9002, barcode: '6900000000001', spec: '' })
      await enterNewBook(page, running.serve.url, { name: '查询商行' })
      await signIn(page, OWNER, async () => {
        await page.getByTestId('account-button').click()
        await page.getByTestId('account-login').click()
      })

      await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'product' })))
      await page.getByTestId('product-new').click()
      const editor = page.getByTestId('product-editor')
      await editor.waitFor()
      await editor.getByTestId('product-barcode').fill(' 6901234567890 ')
      const match = editor.getByTestId('cloud-barcode-match')
      await match.waitFor()
      assert.match(await match.innerText(), /^云端已存在相同条码的商品:\s*云端可乐 330ml YC-0009\s*采用云端商品$/)
      // Asked with the trimmed barcode, and only once the typing paused.
      assert.deepEqual(running.cloud.lookup.queries.at(-1), { barcode: '6901234567890', name: '' })

      await editor.getByTestId('cloud-adopt').click()
      assert.equal(await editor.getByTestId('product-name').inputValue(), '云端可乐')
      assert.equal(await editor.getByTestId('product-code').inputValue(), 'YC-0009')
      assert.equal(await editor.getByTestId('product-unit').inputValue(), '罐')
      assert.equal(await editor.getByTestId('product-barcode').inputValue(), '6901234567890')
      assert.equal(await editor.getByTestId('product-purchase-price').inputValue(), '2.4')
      assert.equal(await editor.getByTestId('product-sale-price').inputValue(), '3.5')
      // The adopted name finds both cloud products by name, shown as a reminder.
      const names = editor.getByTestId('cloud-name-match')
      await names.getByText('云端可乐/330ml、云端可乐').waitFor()
      assert.match(await names.innerText(), /云端有同名\/相似商品\(仅提醒\):/)
      await animationsDone(page)
      await page.screenshot({ path: artifactPath('product-cloud-lookup') })

      // With the service gone the lookup answers offline and the form shows nothing.
      await running.cloud.stop()
      cloudStopped = true
      const answered = page.waitForResponse((r) => r.url().includes('/api/call/PsiLookupCloudProduct'))
      await editor.getByTestId('product-barcode').fill('6901234567891')
      const answer = await (await answered).json()
      assert.equal(answer.success, true)
      assert.equal(answer.data.offline, true)
      await match.waitFor({ state: 'detached' })
      await names.waitFor({ state: 'detached' })
      await page.screenshot({ path: artifactPath('product-cloud-offline') })
      assert.deepEqual(pageErrors, [])
    } finally {
      if (!cloudStopped) await running.stop()
      else await running.serve.stop()
    }
  }),
)
