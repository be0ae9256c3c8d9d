import { test } from 'node:test'
import assert from 'node:assert/strict'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'

const running = serveWithFakeCloud({
  accounts: [
    {
      phone: '13800001111',
      email: 'wang@shop.example',
      password: 'secret-1',
      nick_name: 'wang老板',
      members: [
        { username: 'clerk', password: 'clerk-pw', nick_name: '收银员小张', perms: ['stock.view'], data_scope: 'self' },
      ],
    },
  ],
})

async function openLogin(page) {
  await page.goto(running.serve.url)
  await page.getByTestId('launcher').waitFor()
  await page.getByTestId('btn-login').click()
  const dialog = page.getByTestId('login-dialog')
  await dialog.getByTestId('login-panel').waitFor()
  return dialog
}

async function expectLoginError(dialog, text) {
  await dialog.getByTestId('login-error').filter({ hasText: text }).waitFor()
  assert.equal((await dialog.getByTestId('login-error').innerText()).trim(), text)
}

test(
  'the sign-in form checks its fields in order on every tab',
  withPage(async ({ page, pageErrors }) => {
    const dialog = await openLogin(page)
    assert.match(await dialog.innerText(), /登录账号/)
    assert.match(await dialog.innerText(), /登录后使用全部功能/)
    assert.match(await dialog.innerText(), /登录即表示同意/)
    // Let the dialog's opening animation finish so the picture shows it whole.
    await page.waitForFunction(
      () => !document.querySelector('.el-overlay-dialog, .el-dialog')?.closest('[class*="-enter-active"]'),
    )
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('login-dialog') })

    const submit = dialog.getByTestId('login-submit')
    assert.equal((await submit.innerText()).trim(), '登 录')
    await submit.click()
    await expectLoginError(dialog, '请输入手机号或邮箱')
    await dialog.getByTestId('login-account').fill('13800001111')
    await submit.click()
    await expectLoginError(dialog, '请输入密码')

    // Show and hide the password.
    const password = dialog.getByTestId('login-password')
    await password.fill('whatever')
    assert.equal(await password.getAttribute('type'), 'password')
    await dialog.locator('.el-input__password').first().click()
    assert.equal(await password.getAttribute('type'), 'text')

    await submit.click()
    await expectLoginError(dialog, '账号或密码错误')

    await dialog.getByTestId('login-tab-member').click()
    assert.equal((await dialog.getByTestId('login-error').innerText()).trim(), '')
    assert.equal((await submit.innerText()).trim(), '员工登录')
    await dialog.getByTestId('login-account').fill(' ')
    await submit.click()
    await expectLoginError(dialog, '请输入企业账号')
    await dialog.getByTestId('login-account').fill('13800001111')
    await submit.click()
    await expectLoginError(dialog, '请输入员工用户名')

    await dialog.getByTestId('login-tab-register').click()
    assert.equal((await submit.innerText()).trim(), '注 册')
    await submit.click()
    await expectLoginError(dialog, '请先阅读并同意《用户服务协议》和《隐私政策》')
    await dialog.getByTestId('login-agree').click()
    await dialog.getByTestId('login-phone').fill('13900002222')
    await dialog.getByTestId('login-email').fill('li@shop.example')
    await dialog.getByTestId('login-password').fill('12345')
    await submit.click()
    await expectLoginError(dialog, '密码长度不能少于6位')
    await dialog.getByTestId('login-password').fill('123456')
    await dialog.getByTestId('login-confirm').fill('1234567')
    await submit.click()
    await expectLoginError(dialog, '两次密码不一致')
    await page.screenshot({ path: artifactPath('login-register') })
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'signing in shows the account at the top right; signing out forgets it',
  withPage(async ({ page, pageErrors }) => {
    const dialog = await openLogin(page)
    await dialog.getByTestId('login-account').fill('wang@shop.example')
    await dialog.getByTestId('login-password').fill('secret-1')
    await dialog.getByTestId('login-submit').click()
    await dialog.waitFor({ state: 'hidden' })

    const area = page.getByTestId('launcher-account')
    await area.getByTestId('account-badge').filter({ hasText: 'W' }).waitFor()
    assert.equal((await area.getByTestId('account-name').innerText()).trim(), 'wang老板')
    assert.equal(await area.getByTestId('btn-console').getAttribute('title'), '打开云端管理后台')
    assert.equal(await area.getByTestId('btn-logout').getAttribute('title'), '退出登录')
    const member = await page.evaluate(() => window.__psiCall('AuthCurrentMember'))
    assert.equal(member.logged_in, true)
    await page.screenshot({ path: artifactPath('launcher-signed-in') })

    // A new start of the interface finds the session again.
    await page.goto(running.serve.url)
    await page.getByTestId('launcher-account').getByTestId('account-name').waitFor()
    assert.ok(running.cloud.requests.includes('GET /api/auth/me'))

    await page.getByTestId('btn-logout').click()
    await page.getByTestId('btn-login').waitFor()
    assert.equal(await page.getByTestId('account-badge').count(), 0)
    assert.ok(running.cloud.requests.includes('POST /api/auth/logout'))
    const after = await page.evaluate(() => window.__psiCall('AuthCurrentMember'))
    assert.equal(after.logged_in, false)
    assert.deepEqual(pageErrors, [])
  }),
)

test(
  'a member signs in with the enterprise account and gets the member context',
  withPage(async ({ page, pageErrors }) => {
    const dialog = await openLogin(page)
    await dialog.getByTestId('login-tab-member').click()
    await dialog.getByTestId('login-account').fill('13800001111')
    await dialog.getByTestId('login-username').fill('clerk')
    await dialog.getByTestId('login-password').fill('wrong')
    await dialog.getByTestId('login-submit').click()
    await expectLoginError(dialog, '用户名或密码错误')

    await dialog.getByTestId('login-password').fill('clerk-pw')
    await dialog.getByTestId('login-submit').click()
    await dialog.waitFor({ state: 'hidden' })
    await page.getByTestId('launcher-account').getByTestId('account-name').filter({ hasText: 'wang老板' }).waitFor()
    const member = await page.evaluate(() => window.__psiCall('AuthCurrentMember'))
    assert.equal(member.logged_in, true)
    assert.equal(member.is_owner, false)
    assert.equal(member.name, '收银员小张')
    assert.deepEqual(member.perms, ['stock.view'])

    await page.getByTestId('btn-logout').click()
    await page.getByTestId('btn-login').waitFor()
    assert.deepEqual(pageErrors, [])
  }),
)
