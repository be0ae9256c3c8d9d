// The till of the browser version: POS 收银 opens the book's till page in a
// tab of its own, served by a till process of that book; asking again opens
// the same till, a tab whose till has ended says so, and the till ends with
// the serve that started it.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { serveForTests, withPage } from './harness.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

/** Processes whose parent is `pid` and whose arguments hold `arg`. */
function childrenWith(pid, arg) {
  const found = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')
      if (ppid === pid && args.includes(arg)) found.push(Number(entry))
    } catch {
      // the process ended while we looked
    }
  }
  return found
}

/** Whether the process has ended and only waits to be reaped. */
function isZombie(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')
  } catch {
    return true
  }
}

/** Resolves once `condition` holds, looking every 50 ms for up to 30 s. */
async function until(condition, what) {
  const limit = Date.now() + 30_000
  while (!condition()) {
    if (Date.now() > limit) assert.fail(`waited in vain for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

/** Clicks POS 收银 and answers the tab it opens, once it shows the till page. */
async function openTill(page, context) {
  const [tab] = await Promise.all([context.waitForEvent('page'), page.getByTestId('nav-pos').click()])
  await tab.waitForURL(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/)
  await tab.getByTestId('pos-page').waitFor()
  return tab
}

test(
  'POS 收银 opens the till page in a tab of its own; one till per book, ended with the serve',
  withPage(async ({ page, context, pageErrors }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    const { book, pending } = await enterNewBook(page, running.serve.url, { name: '东街门店' })
    await page.getByTestId('rail-pos').click()

    const till = await openTill(page, context)
    const address = new URL(till.url())
    assert.notEqual(address.origin, running.serve.origin, 'the till is a serve of its own')
    assert.match(await till.getByTestId('title-bar').innerText(), /POS 收银\s*— 东街门店/)
    // Its own start-up: the till of this book, no tab of the main window opened.
    const mode = await till.evaluate(() => window.__psiCall('PsiGetStartupMode'))
    assert.deepEqual([mode.is_pos_standalone, mode.tenant_id], [true, book.id])
    assert.deepEqual(
      await page
        .getByTestId('tab-bar')
        .locator('[data-testid^="tab-"]:not([data-testid^="tab-close"])')
        .allInnerTexts(),
      ['工作台'],
    )
    const tills = childrenWith(running.serve.proc.pid, `--psi-pos=${book.id}`)
    assert.equal(tills.length, 1)

    // Asking again opens the same till; no second process.
    const again = await openTill(page, context)
    assert.equal(new URL(again.url()).origin, address.origin)
    assert.deepEqual(childrenWith(running.serve.proc.pid, `--psi-pos=${book.id}`), tills)

    // 退出 ends the till and closes its tab, as it ends the till window; the next POS 收银 starts a fresh till.
    const opening = again.getByTestId('pos-opening-body')
    await opening.waitFor({ state: 'visible' })
    await again.keyboard.press('Escape')
    await opening.waitFor({ state: 'hidden' })
    await Promise.all([again.waitForEvent('close'), again.getByTestId('pos-exit').click()])
    await until(() => !existsSync(`/proc/${tills[0]}`) || isZombie(tills[0]), `till ${tills[0]} to end`)
    // The first tab of that till is left without it: it says so, and where a till opens again.
    const closedNote = till.getByTestId('till-closed')
    await closedNote.waitFor()
    assert.match(await closedNote.innerText(), /此收银台已关闭[\s\S]*主窗口[\s\S]*「POS 收银」重新打开/)
    assert.equal(await till.getByTestId('pos-page').count(), 0)
    const fresh = await openTill(page, context)
    assert.notEqual(new URL(fresh.url()).origin, address.origin)
    const next = childrenWith(running.serve.proc.pid, `--psi-pos=${book.id}`).filter((pid) => !isZombie(pid))
    assert.equal(next.length, 1)
    assert.notEqual(next[0], tills[0])
    assert.deepEqual(pending.unexpected(pageErrors), [])

    // A serve that is killed takes its till with it.
    running.serve.proc.kill('SIGKILL')
    await until(() => !existsSync(`/proc/${next[0]}`) || isZombie(next[0]), `till ${next[0]} to end with its serve`)
  }),
)
