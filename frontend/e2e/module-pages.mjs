// Steps the browser tests of module pages share: bound calls, opening a page
// by its menu key, message toasts, the alert and question boxes, context
// menus, entity pickers and screenshots.
import assert from 'node:assert/strict'
import { animationsDone, artifactPath } from './harness.mjs'

export const psi = (page, name, ...args) => page.evaluate(([n, a]) => window.__psiCall(n, ...a), [name, args])
export const industry = (page, action, params = {}) => psi(page, 'PsiIndustryCall', action, JSON.stringify(params))

/** A bound call that must succeed; answers its data. */
export async function ok(page, name, ...args) {
  const answer = await psi(page, name, ...args)
  assert.equal(answer.success, true, `${name}: ${answer.message}`)
  return answer.data
}

/** A module action that must succeed; answers its data. */
export async function action(page, name, params = {}) {
  const answer = await industry(page, name, params)
  assert.equal(answer.success, true, `${name}: ${answer.message}`)
  return answer.data
}

/** The local date `offset` days from today, as YYYY-MM-DD. */
export function localDate(offset = 0) {
  const now = new Date()
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset)
  const pad = (n) => String(n).padStart(2, '0')
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`
}

/** Opens the page of a menu key and answers its root once shown. */
export async function openPage(page, key, testId) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  const shown = page.locator(`[data-testid="${testId}"]:visible`)
  await shown.waitFor({ state: 'visible' })
  return shown
}

/** The alert box's text, closed afterwards with `button`. */
export async function alertShown(page, button = '确定') {
  const box = page.locator('.el-message-box:visible')
  await box.waitFor({ state: 'visible' })
  const text = (await box.locator('.el-message-box__message').innerText()).trim()
  await box.getByRole('button', { name: button }).click()
  await box.waitFor({ state: 'hidden' })
  return text
}

/** Waits for a message toast with `text`. */
export async function toast(page, text) {
  await page.locator('.el-message', { hasText: text }).first().waitFor({ state: 'visible' })
}

/**
 * Answers the shown question box with its primary button, after checking
 * that its message is `text` (when given).
 */
export async function confirmBox(page, text) {
  const box = page.locator('.el-message-box:visible')
  await box.waitFor({ state: 'visible' })
  if (text !== undefined) assert.equal((await box.locator('.el-message-box__message').innerText()).trim(), text)
  await box.locator('.el-button--primary').click()
  await box.waitFor({ state: 'hidden' })
}

/** The entry of the open context menu that holds `text`. */
export const menuItem = (page, text) =>
  page.getByTestId('context-menu').locator('.context-menu__item', { hasText: text })

/** Chooses the first option holding `label` in the element-plus select `select`. */
export async function chooseOption(page, select, label) {
  await select.click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: label }).first().click()
}

/** The text the element-plus select `select` shows: its chosen option's label, else its placeholder. */
export const shownChoice = async (select) => (await select.locator('.el-select__placeholder').innerText()).trim()

/** The labels of the options of the element-plus select `select`, read from its list, which is closed again. */
export async function optionLabels(page, select) {
  await select.click()
  const list = page.locator('.el-select-dropdown:visible')
  await list.locator('.el-select-dropdown__item').first().waitFor()
  const labels = (await list.locator('.el-select-dropdown__item').allInnerTexts()).map((t) => t.trim())
  await select.click()
  await list.waitFor({ state: 'hidden' })
  return labels
}

/**
 * Types `text` into the element-plus date or time picker `field` ('' clears
 * it) and takes it with Enter. `field` is the picker's input (where a test id
 * given to the picker lands) or an element holding it.
 */
export async function fillPicker(field, text) {
  const input = (await field.evaluate((e) => e.tagName === 'INPUT')) ? field : field.locator('input')
  // A picker takes typed text once its panel is open; text typed while the
  // panel is still opening would be put back to the field's value.
  await input.click()
  await field.page().locator('.el-picker__popper:visible').first().waitFor()
  await input.fill(text)
  await input.press('Enter')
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
