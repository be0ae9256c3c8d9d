import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { chooseOption, localDate, ok, psi } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'
import { signInThroughDialog, signOutThroughMenu } from './account.mjs'

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800005555', email: 'li@shop.example', password: 'owner-pw', nick_name: '李老板' }],
})

/** Counts the page's calls of each bound operation. */
function countCalls(page) {
  const counts = new Map()
  page.on('request', (request) => {
    const match = /^\/api\/call\/([^/]+)$/.exec(new URL(request.url()).pathname)
    if (match) counts.set(decodeURIComponent(match[1]), (counts.get(decodeURIComponent(match[1])) ?? 0) + 1)
  })
  return (name) => counts.get(name) ?? 0
}

async function openVip(page) {
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'vip' })))
  await page.getByTestId('vip-page').waitFor({ state: 'visible' })
}

async function signIn(page) {
  // A test that stopped half-way may have left the shared installation signed in.
  if ((await psi(page, 'AuthCurrentMember')).logged_in) await signOut(page)
  await signInThroughDialog(page, { account: '13800005555', password: 'owner-pw' })
}

const signOut = signOutThroughMenu

const memberRow = (page, name) => page.getByTestId('member-table').locator('.el-table__body tr', { hasText: name })
const messageBox = (page) => page.locator('.el-message-box')

async function confirmBox(page, text) {
  const box = messageBox(page).filter({ hasText: text ?? /./ })
  await box.waitFor()
  await box.locator('.el-button--primary').click()
  await box.waitFor({ state: 'hidden' })
}

async function closeWallet(page) {
  await page.keyboard.press('Escape')
  await page.getByTestId('wallet-panel').waitFor({ state: 'detached' })
}

test(
  'the compliance notice guards the wallet and the card tab; the wallet recharges, refuses, exports and shows the cache signed out',
  withPage(async ({ page, pageErrors }) => {
    const calls = countCalls(page)
    const { pending } = await enterNewBook(page, running.serve.url, { name: '南风超市' })
    const zhang = await ok(page, 'PsiVipMemberSave', { id: 0, name: '张三', phone: '13912345678', status: 1 })
    await openVip(page)
    await memberRow(page, '张三').waitFor()

    // Before acceptance both the wallet and the card tab open the notice instead.
    const notice = page.getByTestId('compliance-dialog')
    await memberRow(page, '张三').getByTestId('row-wallet-btn').click()
    await notice.waitFor({ state: 'visible' })
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('wallet-compliance') })
    await page.getByTestId('compliance-later').click()
    await notice.waitFor({ state: 'hidden' })
    assert.equal(await page.getByTestId('wallet-panel').count(), 0)
    await page.getByTestId('vip-tab-cards').click()
    await notice.waitFor({ state: 'visible' })
    // Signed out the acceptance is refused with its message.
    await page.getByTestId('compliance-accept').click()
    await notice.getByText('同意合规协议需联网留痕，请先登录云端账号').waitFor()
    await page.getByTestId('compliance-later').click()
    await notice.waitFor({ state: 'hidden' })
    assert.equal(await page.getByTestId('card-tab').count(), 0)

    await signIn(page)
    await page.getByTestId('vip-tab-cards').click()
    await notice.waitFor({ state: 'visible' })
    await page.getByTestId('compliance-accept').click()
    await notice.waitFor({ state: 'hidden' })
    assert.equal(running.cloud.vip.compliance.accepted, true)
    const asked = calls('PsiVipComplianceStatus')
    assert.equal(asked, 3)
    await page.getByTestId('vip-tab-cards').click()
    await page.getByTestId('card-tab').waitFor()
    await page.getByTestId('vip-tab-members').click()
    await memberRow(page, '张三').getByTestId('row-wallet-btn').click()
    const panel = page.getByTestId('wallet-panel')
    await panel.waitFor({ state: 'visible' })
    assert.equal(calls('PsiVipComplianceStatus'), asked)

    // Signed in: live figures, the note of a member without identity number.
    await panel.getByTestId('wallet-badge').getByText('云端实时').waitFor()
    assert.equal(
      await panel.getByTestId('wallet-limit-note').innerText(),
      '未登记身份证件，余额上限 ¥1000，本次最多可充（含赠送）¥1000.00；在会员编辑中登记身份证件可提升至 ¥5000',
    )
    // A recharge of 0 is refused in the page.
    await panel.getByTestId('wallet-amount').fill('0')
    await panel.getByTestId('wallet-recharge').click()
    await panel.getByTestId('wallet-error').getByText('充值金额必须大于 0').waitFor()
    assert.equal(calls('PsiVipRecharge'), 0)
    await panel.getByTestId('wallet-amount').fill('100')
    await panel.getByTestId('wallet-gift').fill('20')
    await panel.getByTestId('wallet-recharge').click()
    await panel.getByTestId('wallet-balance').getByText('¥120.00').waitFor()
    assert.equal(await panel.getByTestId('wallet-amount').inputValue(), '')
    await memberRow(page, '张三').getByText('¥120.00').waitFor()
    assert.match(await panel.getByTestId('wallet-limit-note').innerText(), /本次最多可充（含赠送）¥880\.00/)
    // The service's refusal shows in the panel.
    running.cloud.vip.refusals.set('recharge', '门店当日充值额度已用完')
    await panel.getByTestId('wallet-amount').fill('50')
    await panel.getByTestId('wallet-recharge').click()
    await panel.getByTestId('wallet-error').getByText('门店当日充值额度已用完').waitFor()
    running.cloud.vip.refusals.delete('recharge')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('wallet-recharge') })

    // Adjustment checks.
    await panel.getByTestId('wallet-tab-adjust').click()
    await panel.getByTestId('wallet-adjust').click()
    await panel.getByTestId('wallet-error').getByText('请填写余额或积分调整量').waitFor()
    await panel.getByTestId('wallet-adjust-points').fill('500')
    await panel.getByTestId('wallet-adjust').click()
    await panel.getByTestId('wallet-error').getByText('调整必须填写原因').waitFor()
    await panel.getByTestId('wallet-adjust-reason').fill('开业赠送')
    await panel.getByTestId('wallet-adjust').click()
    await panel.getByTestId('wallet-points').getByText('500').waitFor()
    await closeWallet(page)

    // Movements of the till, kept by the service; the export of the shown lists.
    const member = (await ok(page, 'PsiVipMemberList', '张三', -1, -1, ''))[0]
    const cloudId = running.cloud.vip.masterIds.get(`vip_member:${zhang.id}`)
    assert.ok(cloudId > 0)
    Object.assign(running.cloud.vip.wallets.get(cloudId), { balance: 90, points: 400 })
    running.cloud.vip.balanceLogs.get(cloudId).unshift({
      id: 9001,
      biz_type: 'consume',
      amount: -30,
      balance_after: 90,
      order_no: 'XS-0001',
      remark: '',
      created_at: '2026-03-01 10:00:00',
    })
    running.cloud.vip.pointLogs.get(cloudId).unshift({
      id: 9002,
      biz_type: 'use',
      points: -100,
      points_after: 400,
      order_no: 'XS-0001',
      remark: '',
      created_at: '2026-03-01 10:00:00',
    })
    await memberRow(page, '张三').click({ button: 'right' })
    await page.getByTestId('context-menu').locator('.context-menu__item', { hasText: '储值 / 积分' }).click()
    await panel.waitFor({ state: 'visible' })
    await panel.getByTestId('wallet-tab-logs').click()
    await panel.getByTestId('balance-logs').getByText('储值消费').waitFor()
    assert.match(await panel.getByTestId('balance-logs').innerText(), /\+120\.00/)
    assert.match(await panel.getByTestId('point-logs').innerText(), /积分抵现[\s\S]*-100/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('wallet-logs') })
    const [download] = await Promise.all([page.waitForEvent('download'), panel.getByTestId('wallet-export').click()])
    assert.equal(download.suggestedFilename(), `会员流水_${member.member_no}_${localDate()}.csv`)
    const bytes = readFileSync(await download.path())
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf])
    const lines = bytes.subarray(3).toString('utf8').split('\n')
    assert.equal(lines[0], '流水,时间,类型,变动,结余,单号,备注')
    assert.ok(lines.includes('余额,2026-03-01 10:00:00,储值消费,-30.00,90.00,XS-0001,'), lines.join('|'))
    assert.ok(lines.includes('积分,2026-03-01 10:00:00,积分抵现,-100,400,XS-0001,'), lines.join('|'))
    assert.ok(
      lines.some((l) => /^余额,.*,充值,120\.00,120\.00,,$/.test(l)),
      lines.join('|'),
    )
    await closeWallet(page)

    // Signed out: the cached balance and the offline badge; no second notice.
    await signOut(page)
    await memberRow(page, '张三').getByTestId('row-wallet-btn').click()
    await panel.getByTestId('wallet-badge').getByText('离线缓存，余额类操作需联网').waitFor()
    await panel.getByTestId('wallet-balance').getByText('¥90.00').waitFor()
    assert.equal(calls('PsiVipComplianceStatus'), asked)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('wallet-offline') })
    await closeWallet(page)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'cards are issued with their checks, sorted, ticked, sold in a batch, frozen and refunded',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '北岭茶庄' })
    await signIn(page)
    await ok(page, 'PsiVipComplianceAccept')
    await openVip(page)
    await page.getByTestId('vip-tab-cards').click()
    const tab = page.getByTestId('card-tab')
    await tab.getByText('暂无储值卡，使用上方「批量发卡」生成（需联网）').waitFor()

    // The issue dialog's checks in order, and the numbering preview.
    await page.getByTestId('card-issue').click()
    const issue = page.getByTestId('card-issue-dialog')
    await issue.waitFor({ state: 'visible' })
    const field = (id) => issue.getByTestId(id)
    const expectIssueError = async (text) => {
      await page.getByTestId('issue-submit').click()
      await issue.getByTestId('issue-error').getByText(text, { exact: true }).waitFor()
    }
    await field('issue-count').fill('0')
    await expectIssueError('发卡数量须在 1-1000 之间')
    await field('issue-count').fill('10')
    await field('issue-face').fill('1001')
    await expectIssueError('面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）')
    await field('issue-face').fill('100')
    await field('issue-start').fill('12a')
    await expectIssueError('起始号码只能是数字')
    await field('issue-start').fill('1')
    await field('issue-len').fill('20')
    await expectIssueError('卡号位数须在 4-19 位之间')
    await field('issue-start').fill('')
    await field('issue-len').fill('8')
    await expectIssueError('自定义卡号位数需同时填写起始号码（留空则为默认 16 位随机卡号）')
    await field('issue-start').fill('1')
    await field('issue-len').fill('4')
    await issue.getByTestId('issue-preview').getByText('卡号预览：0001 ~ 0010').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('card-issue') })
    await page.getByTestId('issue-submit').click()
    await confirmBox(
      page,
      /确认发放 10 张面额 ¥100\.00 的不记名储值卡，长期有效；卡号从 1 起连号递增（4 位，不足补零）/,
    )

    // The result dialog with PINs, its printing list, and the question before closing.
    const result = page.getByTestId('card-issue-result')
    await result.waitFor({ state: 'visible' })
    const batch = [...running.cloud.vip.cards.values()][0].batch_no
    await result.getByText('0001').first().waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('card-issue-result') })
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('issue-export').click()])
    assert.equal(download.suggestedFilename(), `储值卡印刷资料_${batch}.csv`)
    const text = readFileSync(await download.path(), 'utf8')
    assert.match(text, /^\uFEFF批次,卡号,卡密,面额\n/)
    assert.match(text, new RegExp(`${batch},0001,\\d+,100\\.00\\n`))
    await page.locator('.el-dialog', { has: result }).locator('.el-dialog__headerbtn').click()
    await confirmBox(page, '关闭后将无法再查看卡密，确认已导出？')
    await result.waitFor({ state: 'hidden' })
    await tab.getByText('共 10 张，余额合计 ¥1000.00').waitFor()

    // Three sold cards beside the batch: the balance sorts as numbers, three states.
    for (const [card_no, balance] of [
      ['C10', 10],
      ['C9', 9],
      ['C100', 100],
    ])
      running.cloud.vip.cards.set(card_no, {
        card_no,
        pin: '',
        balance,
        face_value: 100,
        status: 'active',
        batch_no: '',
        issued_at: '2026-03-01 09:00:00',
      })
    await page.getByTestId('card-refresh').click()
    await tab.getByText('共 13 张').waitFor()
    const balances = () => tab.getByTestId('card-balance-cell').allInnerTexts()
    const unsorted = await balances()
    // A click on the title's text (the carets beside it choose an order directly).
    const title = tab.locator('th', { hasText: '余额' }).locator('.cell')
    const header = { click: () => title.click({ position: { x: 4, y: 8 } }) }
    await header.click()
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('[data-testid="card-balance-cell"]')]
          .slice(0, 2)
          .map((c) => c.textContent)
          .join() === '9.00,10.00',
    )
    await header.click()
    await page.waitForFunction(() => {
      const cells = [...document.querySelectorAll('[data-testid="card-balance-cell"]')].map((c) => c.textContent)
      return cells.slice(-2).join() === '10.00,9.00'
    })
    await header.click()
    await page.waitForFunction(
      (expected) =>
        [...document.querySelectorAll('[data-testid="card-balance-cell"]')].map((c) => c.textContent).join() ===
        expected,
      unsorted.join(),
    )
    // "密码" does not sort.
    assert.equal(await tab.locator('th', { hasText: '密码' }).locator('.caret-wrapper').count(), 0)

    // Ticking two unsold cards, then selling them at face value in one go.
    const row = (no) => tab.locator('.el-table__body tr', { has: page.getByText(no, { exact: true }) })
    await row('0001').getByTestId('card-tick').click()
    await row('0002').getByTestId('card-tick').click()
    await page.getByTestId('card-batch-sell').getByText('批量售卡（2）').waitFor()
    assert.equal(await row('C10').getByTestId('card-tick').count(), 0)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('card-tab') })
    await page.getByTestId('card-batch-sell').click()
    const sell = page.getByTestId('card-sell-dialog')
    await sell.waitFor({ state: 'visible' })
    await page.getByTestId('sell-submit').click()
    await confirmBox(page, /面额合计 ¥200\.00，实收合计 ¥200\.00，赠送合计 ¥0\.00/)
    await sell.waitFor({ state: 'hidden' })
    await row('0001').getByText('正常').waitFor()
    assert.match(await page.getByTestId('card-batch-sell').innerText(), /^\s*批量售卡$/)
    assert.deepEqual(
      running.cloud.vip.sent
        .filter((s) => s.path === '/api/vip/card/batch-sell')
        .map((s) => [s.body.card_nos, s.body.amount]),
      [[['0001', '0002'], -1]],
    )

    // Freezing from the row menu.
    await row('C9').click({ button: 'right' })
    await page
      .getByTestId('context-menu')
      .locator('.context-menu__item', { hasText: /^冻结$/ })
      .click()
    await row('C9').getByText('已冻结').waitFor()
    // The status filter reloads the list.
    await chooseOption(page, page.getByTestId('card-status-filter'), '已冻结')
    await tab.getByText('共 1 张，余额合计 ¥9.00').waitFor()
    await chooseOption(page, page.getByTestId('card-status-filter'), '全部状态')
    await tab.getByText('共 13 张').waitFor()

    // Refunding a card: the answered amount is reported.
    await row('C10').locator('td').nth(1).click()
    const card = page.getByTestId('card-dialog')
    await card.getByTestId('card-dialog-limit').getByText('卡余额（上限 ¥1000，还可充 ¥990.00）').waitFor()
    await card.getByTestId('card-tab-refund').click()
    await card.getByTestId('card-refund-submit').click()
    await card.getByTestId('card-dialog-error').getByText('请填写退卡原因').waitFor()
    await card.getByTestId('card-refund-reason').fill('顾客搬家')
    await card.getByTestId('card-refund-submit').click()
    await confirmBox(page, /确认退卡 C10？/)
    await messageBox(page).getByText('退卡完成，应退金额 ¥10.00（赠送金不退）').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('card-refund') })
    await confirmBox(page, '退卡完成')
    await row('C10').getByText('已退卡').waitFor()

    await signOut(page)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
