// Signing in and out the way a user does: the account button's menu and
// the sign-in dialog (an owner account, or a member of it by user name).

export async function signInThroughDialog(page, { account, password, member = false, username = '' }) {
  await page.getByTestId('account-button').click()
  await page.getByTestId('account-login').click()
  const dialog = page.getByTestId('login-dialog')
  if (member) await dialog.getByTestId('login-tab-member').click()
  await dialog.getByTestId('login-account').fill(account)
  if (member) await dialog.getByTestId('login-username').fill(username)
  await dialog.getByTestId('login-password').fill(password)
  await dialog.getByTestId('login-submit').click()
  await dialog.waitFor({ state: 'hidden' })
}

export async function signOutThroughMenu(page) {
  await page.getByTestId('account-button').click()
  await page.getByTestId('account-logout').click()
  await page.waitForFunction(async () => (await window.__psiCall('AuthCurrentMember')).logged_in === false)
}
