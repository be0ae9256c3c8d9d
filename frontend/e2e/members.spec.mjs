import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { localDate, menuItem, ok } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'
import { signInThroughDialog, signOutThroughMenu } from './account.mjs'

const running = serveWithFakeCloud({
  accounts: [
    {
      phone: '13800003333',
      email: 'wang@shop.example',
      password: 'owner-pw',
      nick_name: '王老板',
      members: [
        { username: 'clerk', password: 'clerk-pw', nick_name: '店员小赵', perms: ['vip.view'], data_scope: 'all' },
      ],
    },
  ],
})

async function openVip(page) {
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('psi-open-page', { detail: 'vip' })))
  await page.getByTestId('vip-page').waitFor({ state: 'visible' })
}

async function confirmBox(page) {
  await page.locator('.el-message-box .el-button--primary').click()
  await page.locator('.el-message-box').waitFor({ state: 'hidden' })
}

async function chooseOption(page, select, text) {
  await select.click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: text }).first().click()
  await page.waitForFunction(() =>
    [...document.querySelectorAll('.el-select__popper')].every((p) => getComputedStyle(p).display === 'none'),
  )
}

const memberRow = (page, name) => page.getByTestId('member-table').locator('.el-table__body tr', { hasText: name })
const levelCell = (page, name) => memberRow(page, name).getByTestId('member-level-cell')

const signIn = signInThroughDialog
const signOut = signOutThroughMenu

async function seedLevels(page) {
  // A new book has 普通 (0, no discount), 银卡 (1000, 95) and 金卡 (5000, 90).
  const seeded = (await ok(page, 'PsiVipLevelList')).map((l) => [l.name, l.threshold, l.discount])
  assert.deepEqual(seeded, [
    ['普通', 0, 100],
    ['银卡', 1000, 95],
    ['金卡', 5000, 90],
  ])
  await ok(page, 'PsiVipLevelSave', {
    id: 0,
    name: '钻石',
    threshold: 20000,
    discount: 85.5,
    point_rate: 1,
    sort_order: 4,
  })
}

/** An approved sales order of the member, paid in full. */
async function paidOrder(page, memberId, amount) {
  await ok(page, 'PsiSaveProduct', { name: '服务费', unit: '次', sale_price: amount, status: 1, track_stock: 0 })
  const product = (await ok(page, 'PsiListProducts', '服务费'))[0]
  const order = await ok(page, 'PsiSaveSalesOrder', {
    customer_name: '',
    vip_member_id: memberId,
    items: [{ product_id: product.id, product_name: '服务费', unit: '次', quantity: 1, price: amount, amount }],
  })
  await ok(page, 'PsiAddPayment', {
    biz_type: 'sales',
    order_id: order.id,
    amount,
    pay_method: 'cash',
    pay_date: localDate(),
    remark: '',
  })
  await ok(page, 'PsiApproveSalesOrder', order.id)
  return order
}

test(
  'members are created, filtered and edited; levels, point rule and the view mode; an order opens on the sales page',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '明月百货' })
    await seedLevels(page)
    await page.evaluate(() => localStorage.setItem('psi_vip_view', 'card'))
    await openVip(page)

    // A stored "card" mode shows cards even in a wide window.
    await page.getByTestId('member-cards').getByText('暂无会员，点击右上角「新增会员」创建').waitFor()

    // Automatic: the table at 1280 pixels, cards at 900, following resizes; the key is gone.
    await page.getByTestId('view-auto').click()
    await page.getByTestId('member-table').waitFor()
    assert.equal(await page.evaluate(() => localStorage.getItem('psi_vip_view')), null)
    await page.setViewportSize({ width: 900, height: 800 })
    await page.getByTestId('member-cards').waitFor()
    await page.setViewportSize({ width: 1280, height: 800 })
    await page.getByTestId('member-table').waitFor()

    // A nameless member is refused in the page; then 张三 is created.
    await page.getByTestId('member-new').click()
    const dialog = page.getByTestId('member-dialog')
    await dialog.waitFor({ state: 'visible' })
    await page.getByTestId('member-save').click()
    await dialog.getByTestId('member-dialog-error').getByText('会员姓名不能为空').waitFor()
    await dialog.getByTestId('member-name').fill('张三')
    await dialog.getByTestId('member-phone').fill('13812345678')
    await chooseOption(page, dialog.getByTestId('member-gender'), '男')
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-member-dialog') })
    await page.getByTestId('member-save').click()
    await dialog.waitFor({ state: 'hidden' })
    // Signed out every code is held: the full phone, the automatic level of no spending.
    await memberRow(page, '张三').getByTestId('member-phone-cell').getByText('13812345678').waitFor()
    assert.equal(await levelCell(page, '张三').innerText(), '普通')

    const zhang = (await ok(page, 'PsiVipMemberList', '张三', -1, -1, ''))[0]
    const order = await paidOrder(page, zhang.id, 6000)
    const li = await ok(page, 'PsiVipMemberSave', { id: 0, name: '李四', phone: '654321', status: 1, source: 'manual' })
    await ok(page, 'PsiVipMemberSetStatus', li.id, 0)

    // Cards in a narrow window, the frozen member dimmed.
    await page.getByTestId('member-search').press('Enter')
    await page.setViewportSize({ width: 900, height: 800 })
    await page.getByTestId('member-cards').getByText('李四').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-cards') })
    await page.setViewportSize({ width: 1280, height: 800 })

    // Locking 银卡 by hand, then back to automatic: the level follows the spending (6000 → 金卡).
    await page.getByTestId('member-search').press('Enter')
    await memberRow(page, '李四').waitFor()
    await levelCell(page, '张三').getByText('金卡').waitFor()
    await memberRow(page, '张三').getByTestId('row-edit-btn').click()
    await dialog.waitFor({ state: 'visible' })
    assert.equal(await dialog.getByTestId('member-phone').inputValue(), '13812345678')
    await chooseOption(page, dialog.getByTestId('member-level'), '银卡（手动锁定）')
    await page.getByTestId('member-save').click()
    await dialog.waitFor({ state: 'hidden' })
    await levelCell(page, '张三').getByText('银卡 🔒').waitFor()
    await memberRow(page, '张三').getByTestId('row-edit-btn').click()
    await dialog.waitFor({ state: 'visible' })
    await chooseOption(page, dialog.getByTestId('member-level'), '自动（按累计消费）')
    await page.getByTestId('member-save').click()
    await dialog.waitFor({ state: 'hidden' })
    await levelCell(page, '张三')
      .getByText(/^金卡$/)
      .waitFor()
    assert.equal((await ok(page, 'PsiVipMemberGet', zhang.id)).member.level_locked, 0)

    // The status filter from the search box's menu, its dot and the summary; then cleared.
    const search = page.getByTestId('member-search')
    await search.click({ button: 'right' })
    assert.ok(await menuItem(page, '清除筛选').evaluate((el) => el.classList.contains('is-disabled')))
    await menuItem(page, '状态：全部').hover()
    await menuItem(page, /^冻结$/).click()
    await memberRow(page, '张三').waitFor({ state: 'detached' })
    await memberRow(page, '李四').waitFor()
    await page.getByTestId('filter-dot').waitFor()
    assert.match(await page.getByTestId('member-summary').innerText(), /^（冻结）共 1 人/)
    assert.ok(await memberRow(page, '李四').evaluate((el) => el.classList.contains('member--frozen')))
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-filter-frozen') })
    await search.click({ button: 'right' })
    await menuItem(page, '清除筛选').click()
    await memberRow(page, '张三').waitFor()
    assert.equal(await page.getByTestId('filter-dot').count(), 0)
    assert.match(
      await page.getByTestId('member-summary').innerText(),
      /^共 2 人\s+累计消费 ¥6000\.00\s+余额 ¥0\.00\s+积分 0$/,
    )
    // The keyword is sent by Enter.
    await search.fill('李')
    await search.press('Enter')
    await memberRow(page, '张三').waitFor({ state: 'detached' })
    await search.fill('')
    await search.press('Enter')
    await memberRow(page, '张三').waitFor()

    // The row menu of a general book has no eyewear entries; re-carding and freezing from it.
    await memberRow(page, '张三').click({ button: 'right' })
    assert.deepEqual(await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts(), [
      '查看详情',
      '编辑',
      '储值 / 积分',
      '挂失 / 换绑卡',
      '冻结',
    ])
    await menuItem(page, '挂失 / 换绑卡').click()
    const rebind = page.getByTestId('rebind-dialog')
    await rebind.getByText('当前卡号：（无）。').waitFor()
    await rebind.getByTestId('rebind-card').fill(' C9001 ')
    await page.getByTestId('rebind-confirm').click()
    await rebind.waitFor({ state: 'hidden' })
    await memberRow(page, '张三').getByText('C9001').waitFor()
    await memberRow(page, '张三').getByTestId('row-freeze-btn').click()
    assert.match(await page.locator('.el-message-box').innerText(), /确认冻结会员「张三」？/)
    await confirmBox(page)
    await memberRow(page, '张三').getByText('已冻结').waitFor()
    await memberRow(page, '张三').getByTestId('row-freeze-btn').getByText('解冻').click()
    await confirmBox(page)
    await memberRow(page, '张三').getByText('正常').waitFor()

    // Level and point rule.
    await page.getByTestId('vip-tab-levels').click()
    const levels = page.getByTestId('level-table')
    await levels.getByText('钻石').waitFor()
    assert.deepEqual(await levels.getByTestId('level-discount').allInnerTexts(), ['无折扣', '95折', '9折', '85.5折'])
    await page.getByTestId('rule-points').fill('200')
    await page.getByTestId('rule-pct').fill('30.7')
    await page.getByTestId('rule-save').click()
    await page.waitForFunction(async () => {
      const rule = (await window.__psiCall('PsiVipPointRuleGet')).data
      return rule.points_per_yuan === 200 && rule.max_deduct_pct === 30
    })
    await page.getByTestId('level-new').click()
    const levelDialog = page.getByTestId('level-dialog')
    await levelDialog.waitFor({ state: 'visible' })
    await page.getByTestId('level-save').click()
    await levelDialog.getByText('等级名称不能为空').waitFor()
    await levelDialog.getByTestId('level-name').fill('黑金')
    await levelDialog.getByTestId('level-threshold').fill('50000')
    await levelDialog.getByTestId('level-discount-input').fill('80')
    await page.getByTestId('level-save').click()
    await levelDialog.waitFor({ state: 'hidden' })
    await levels.locator('.el-table__body tr', { hasText: '黑金' }).getByText('8折').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-levels') })
    await levels.locator('.el-table__body tr', { hasText: '黑金' }).getByTestId('level-delete').click()
    assert.match(
      await page.locator('.el-message-box').innerText(),
      /确认删除等级「黑金」？\s*该等级会员将按累计消费自动匹配其他等级。/,
    )
    await confirmBox(page)
    await levels.getByText('黑金').waitFor({ state: 'detached' })

    // The member's detail lists the order; its number opens the sales page on it.
    await page.getByTestId('vip-tab-members').click()
    await memberRow(page, '张三').locator('td').first().click()
    const detail = page.getByTestId('member-detail')
    await detail.getByText(order.order_no).waitFor()
    assert.match(await detail.getByTestId('member-detail-facts').innerText(), /折扣：9折/)
    assert.match(await detail.getByTestId('member-detail-orders').innerText(), /已审核/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-detail') })
    await detail.getByTestId('member-order-no').click()
    await page.getByTestId('orders-sales').waitFor({ state: 'visible' })
    await page.waitForFunction(
      (no) => document.querySelector('[data-testid="orders-sales"] input[data-testid="orders-search"]')?.value === no,
      order.order_no,
    )
    await page.getByTestId('orders-sales').getByText(order.order_no).waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a member who may only view sees masked phones and no edit controls; CSV export and import round trip',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '清风书店' })
    await ok(page, 'PsiVipMemberSave', { id: 0, name: '周一', phone: '13812345678', status: 1, source: 'manual' })
    await ok(page, 'PsiVipMemberSave', { id: 0, name: '吴二', phone: '654321', status: 1, source: 'manual' })
    await openVip(page)
    await memberRow(page, '周一').waitFor()

    // Signed out, the export holds balance columns, which need a signed-in user to import.
    const list = page.getByTestId('member-list')
    await list.click({ button: 'right', position: { x: 20, y: 200 } })
    const [download] = await Promise.all([page.waitForEvent('download'), menuItem(page, '导出CSV').click()])
    assert.equal(download.suggestedFilename(), `会员档案_${localDate()}.csv`)
    const file = await download.path()
    const bytes = readFileSync(file)
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf])
    assert.match(bytes.toString('utf8'), /周一/)
    await list.click({ button: 'right', position: { x: 20, y: 200 } })
    const [refusedChooser] = await Promise.all([page.waitForEvent('filechooser'), menuItem(page, '导入CSV').click()])
    await refusedChooser.setFiles(file)
    await page
      .getByTestId('vip-error')
      .getByText(/余额类入账需联网/)
      .waitFor()

    // A member holding only "vip.view".
    await signIn(page, { member: true, account: '13800003333', username: 'clerk', password: 'clerk-pw' })
    await memberRow(page, '周一').getByTestId('member-phone-cell').getByText('138****5678').waitFor()
    assert.equal(await memberRow(page, '吴二').getByTestId('member-phone-cell').innerText(), '654321')
    assert.equal(await page.getByTestId('member-new').count(), 0)
    assert.equal(await page.getByTestId('row-edit-btn').count(), 0)
    assert.deepEqual(await page.getByTestId('vip-tabs').locator('button').allInnerTexts(), ['会员档案'])
    await list.click({ button: 'right', position: { x: 20, y: 200 } })
    assert.deepEqual(await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts(), ['刷新'])
    await page.keyboard.press('Escape')
    await memberRow(page, '周一').click({ button: 'right' })
    assert.deepEqual(await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts(), [
      '查看详情',
    ])
    await page.keyboard.press('Escape')
    await memberRow(page, '周一').locator('td').first().click()
    await page.getByTestId('member-detail-facts').getByText('手机号：138****5678').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-view-only') })
    await page.keyboard.press('Escape')
    await page.getByTestId('member-detail').waitFor({ state: 'hidden' })

    // Signed out again every control shows.
    await signOut(page)
    await page.getByTestId('member-new').waitFor()
    await page.getByTestId('vip-tab-levels').waitFor()
    await memberRow(page, '周一').getByTestId('member-phone-cell').getByText('13812345678').waitFor()

    // The owner imports the exported file: the summary in an alert box, the list reloaded.
    await signIn(page, { member: false, account: '13800003333', password: 'owner-pw' })
    await ok(page, 'PsiVipMemberSetStatus', (await ok(page, 'PsiVipMemberList', '吴二', -1, -1, ''))[0].id, 0)
    await list.click({ button: 'right', position: { x: 20, y: 200 } })
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), menuItem(page, '导入CSV').click()])
    await chooser.setFiles(file)
    const box = page.locator('.el-message-box')
    await box.getByText('导入完成：新建 0，更新 2，跳过 0').waitFor()
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('vip-import-summary') })
    await confirmBox(page)
    // The import put 吴二 back to the exported state "正常", and the list shows it.
    await memberRow(page, '吴二').getByText('正常').waitFor()
    assert.equal(await memberRow(page, '吴二').evaluate((el) => el.classList.contains('member--frozen')), false)

    // The migration without old cards answers in an alert box.
    await list.click({ button: 'right', position: { x: 20, y: 200 } })
    await menuItem(page, '迁移旧储值卡余额').click()
    assert.match(await box.innerText(), /将旧储值卡（已废弃）的活跃余额经云端入账到对应会员钱包？/)
    await box.locator('.el-button--primary').click()
    const answer = page.locator('.el-message-box', { hasText: '当前账套无旧储值卡数据' })
    await answer.locator('.el-button--primary').click()
    await page.locator('.el-message-box').first().waitFor({ state: 'hidden' })

    await signOut(page)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
