// Steps the browser tests of module pages share: bound calls, opening a page
// by its menu key, the alert box, entity pickers and screenshots.
import { animationsDone, artifactPath } from './harness.mjs'

export const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
export const industry = (page, action, params = {}) => psi(page, 'PsiIndustryCall', action, JSON.stringify(params))

/** Opens the page of a menu key and answers its root once shown. */
export async function openPage(page, key, testId) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  const shown = page.locator(`[data-testid="${testId}"]:visible`)
  await shown.waitFor({ state: 'visible' })
  return shown
}

/** The alert box's text, closed afterwards. */
export async function alertShown(page) {
  const box = page.locator('.el-message-box:visible')
  await box.waitFor({ state: 'visible' })
  const text = (await box.locator('.el-message-box__message').innerText()).trim()
  await box.getByRole('button', { name: '确定' }).click()
  await box.waitFor({ state: 'hidden' })
  return text
}

/** Picks the first offer of a shown entity picker whose name holds `name`. */
export async function pick(page, testid, name) {
  await page.locator(`[data-testid="${testid}"]:visible`).fill(name)
  await page.locator(`[data-testid="${testid}-list"] .suggest__row`, { hasText: name }).first().click()
}

export async function shot(page, name) {
  await animationsDone(page)
  await page.screenshot({ path: artifactPath(name), fullPage: true })
}
