// The pages the rail offers: their keys, their shown roots, and opening one.

/** The shown root of the page of `key`: its tab's page, or the partner area. */
export const pageRoot = (key) =>
  key === 'partner' ? '[data-testid="partner-area"]:visible' : `[data-testid="page-${key}"]:visible`

/** The keys of every page the rail offers, opening each group in turn; the till opens a window of its own. */
export async function railPageKeys(page) {
  const keys = []
  for (const entry of await page.getByTestId('entry-list').locator('.rail__entry').all()) {
    const id = (await entry.getAttribute('data-testid')).slice('rail-'.length)
    await entry.click()
    // A group shows its items beside the rail, the first of them keyed as the entry; a single entry opens its page.
    const root = pageRoot(id)
    await page.locator(`[data-testid="nav-${id}"], ${root}`).first().waitFor()
    if ((await page.getByTestId(`nav-${id}`).count()) === 0) {
      keys.push(id)
      continue
    }
    for (const item of await page.getByTestId('secondary-nav').locator('[data-testid^="nav-"]').all())
      keys.push((await item.getAttribute('data-testid')).slice('nav-'.length))
  }
  return keys.filter((key) => key !== 'pos')
}

/** Opens the page of `key` as the menu does and waits until its component has drawn its root. */
export async function openRailPage(page, key) {
  await page.evaluate((k) => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: k })), key)
  // A page's component loads on first opening: wait until it has drawn its root.
  await page
    .locator(`${pageRoot(key)} > *`)
    .first()
    .waitFor()
}
