import { test } from 'node:test'
import assert from 'node:assert/strict'
import { withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'
import { signInThroughDialog } from './account.mjs'
import {
  action,
  alertShown,
  chooseOption,
  ok,
  openPage,
  optionLabels,
  pick,
  psi,
  shot,
  shownChoice,
} from './module-pages.mjs'

const OWNER = {
  phone: '13800008888',
  email: 'processing@shop.example',
  password: 'owner-pw',
  nick_name: '吴店长',
  members: [{ username: 'lin', password: 'lin-pw', nick_name: '林店员', perms: ['*'], data_scope: 'all' }],
}
const running = serveWithFakeCloud({ accounts: [OWNER] })

/** A book of the eyewear trade with the sample records, in the main window. */
async function newBook(page, name) {
  const { pending } = await enterNewBook(page, running.serve.url, { name, industry: 'eyewear' })
  const made = await psi(page, 'PsiGenerateTestData', true)
  assert.equal(made.success, true, made.message)
  return pending
}

const addMember = async (page, name, phone) =>
  (await ok(page, 'PsiVipMemberSave', { id: 0, name, phone, status: 1, source: 'manual' })).id

/** The stored orders by number. */
async function storedOrders(page) {
  const list = await action(page, 'ListProcessingOrders', {})
  return new Map(list.map((o) => [o.order_no, o]))
}

/** A hand-made order of `member`; answers its number. */
async function handMade(page, member, amounts = {}) {
  const before = new Set((await storedOrders(page)).keys())
  await action(page, 'SaveProcessingOrder', {
    id: 0,
    customer_id: member,
    frame_amount: 200,
    lens_amount: 300,
    ...amounts,
  })
  const made = [...(await storedOrders(page)).keys()].filter((no) => !before.has(no))
  assert.equal(made.length, 1)
  return made[0]
}

/** The arguments of every call of `name` the page sends (module actions by their action name). */
function recordCalls(page, name) {
  const sent = []
  page.on('request', (request) => {
    const url = request.url()
    const args = () => JSON.parse(request.postData() ?? '[]')
    if (url.endsWith(`/api/call/${name}`)) sent.push(args())
    else if (url.endsWith('/api/call/PsiIndustryCall') && args()[0] === name) sent.push(JSON.parse(args()[1]))
  })
  return sent
}

const rowOf = (view, orderNo) => view.locator(`[data-testid="processing-row"][data-order-no="${orderNo}"]`)
const statusOf = async (view, orderNo) =>
  (await rowOf(view, orderNo).getByTestId('processing-status').innerText()).trim()

async function setStatus(view, orderNo, label) {
  await chooseOption(view.page(), rowOf(view, orderNo).getByTestId('processing-change'), label)
  await rowOf(view, orderNo).getByTestId('processing-status').getByText(label, { exact: true }).waitFor()
}

/** The rows of the shown processing voucher's eye table. */
async function voucherEyes(page) {
  const rows = page.getByTestId('eyewear-voucher').getByTestId('voucher-work-eye')
  await rows.nth(1).waitFor()
  return Promise.all([0, 1].map(async (i) => (await rows.nth(i).locator('td').allInnerTexts()).map((t) => t.trim())))
}

async function closeVoucher(page) {
  await page.keyboard.press('Escape')
  await page.getByTestId('eyewear-print-dialog').waitFor({ state: 'hidden' })
}

test(
  'processing orders: new order, pickup notice, overdue panel, handing over, sales link and the two vouchers',
  withPage(async ({ page, pageErrors }) => {
    const pending = await newBook(page, '明月眼镜')
    await signInThroughDialog(page, { member: true, account: OWNER.phone, username: 'lin', password: 'lin-pw' })

    const wang = await addMember(page, '王芳', '13900002222')
    const zhao = await addMember(page, '赵强', '')
    await action(page, 'SavePrescription', {
      id: 0,
      customer_id: wang,
      optometrist: '李医生',
      od_sph: -2,
      od_cyl: -0.75,
      od_axis: 180,
      od_pd: 32,
      os_sph: -1.5,
      os_pd: 31.5,
      os_add: 1.25,
    })
    const [rx] = await action(page, 'ListPrescriptions', { customer_id: wang })

    // A dispensed pair of glasses, paid in full, made from the prescription.
    await ok(page, 'PsiSaveProduct', {
      id: 0,
      name: '板材镜架',
      unit: '副',
      sale_price: 300,
      status: 1,
      track_stock: 0,
    })
    const frame = (await ok(page, 'PsiListProducts', '板材镜架')).find((p) => p.name === '板材镜架')
    const dispensed = await ok(page, 'PsiEyewearDispense', {
      member_id: wang,
      prescription_id: rx.id,
      items: [{ item_type: 'frame', product_id: frame.id, product_name: '板材镜架', quantity: 1, price: 300 }],
      process_mode: 'self',
      process_fee: 30,
      need_processing: true,
      pay_lines: [{ pay_method: 'cash', amount: 330 }],
    })
    assert.ok(dispensed.processing_order_no, 'the dispensing made a processing order')
    const sale = await ok(page, 'PsiGetSalesOrder', dispensed.sales_order_id)
    assert.equal(sale.paid_amount, 330)
    const fitted = dispensed.processing_order_no
    // A hand-made order of 王芳 without prescription.
    const plain = await handMade(page, wang)

    const saves = recordCalls(page, 'SaveProcessingOrder')
    const statusChanges = recordCalls(page, 'UpdateProcessingStatus')
    const view = await openPage(page, 'processing_order', 'processing-page')
    await rowOf(view, fitted).waitFor()
    assert.deepEqual(
      (await view.getByTestId('processing-list').locator('thead th').allInnerTexts()).map((t) => t.trim()),
      ['单号', '日期', '关联销售单', '方式', '金额', '状态', '操作'],
    )
    assert.match(
      await rowOf(view, fitted).innerText(),
      new RegExp(`${fitted}\\s+\\d{4}-\\d{2}-\\d{2}\\s+${sale.order_no}\\s+自加工\\s+¥330\\.00\\s+待加工`),
    )
    assert.equal(await rowOf(view, plain).getByTestId('processing-sales-link').count(), 0)
    assert.deepEqual(await optionLabels(page, view.getByTestId('processing-status-filter')), [
      '全部状态',
      '待加工',
      '加工中',
      '已外发',
      '外发回件',
      '加工完成',
      '已通知取件',
      '已交付',
      '已取消',
    ])

    // A new order through the form: an outside workshop for 赵强, who has no phone.
    await view.getByTestId('processing-new').click()
    const form = page.getByTestId('processing-form')
    await form.waitFor()
    await page.locator('.el-dialog__title', { hasText: '新建配镜加工单' }).waitFor()
    assert.equal(await form.getByTestId('processing-factory').count(), 0)
    assert.equal((await form.getByTestId('processing-date').locator('input').inputValue()).length, 10)
    await pick(page, 'processing-member', '赵强')
    await chooseOption(page, form.getByTestId('processing-mode'), '外发加工')
    await form.getByTestId('processing-factory').fill('精工加工厂')
    await form.getByTestId('processing-rx-id').locator('input').fill('0')
    for (const [field, value] of [
      ['frame_amount', '300'],
      ['lens_amount', '500'],
      ['process_fee', '50'],
      ['discount_amount', '100'],
    ]) {
      // Amounts are kept and shown to the fen.
      const amount = form.getByTestId(`processing-${field}`).locator('input')
      await amount.fill(value)
      await amount.press('Tab')
      assert.equal(await amount.inputValue(), `${value}.00`)
    }
    await form.getByTestId('processing-remark').fill('加急')
    await shot(page, 'eyewear-processing-form')
    await page.getByTestId('processing-save').click()
    await form.waitFor({ state: 'hidden' })
    const sent = saves.at(-1)
    assert.deepEqual(
      [sent.id, sent.customer_id, sent.process_mode, sent.outsource_factory, sent.frame_amount, sent.discount_amount],
      [0, zhao, 'outsource', '精工加工厂', 300, 100],
    )
    const zhaoOrder = [...(await storedOrders(page)).values()].find((o) => o.customer_id === zhao)
    assert.ok(zhaoOrder)
    assert.deepEqual([zhaoOrder.total_amount, zhaoOrder.final_amount, zhaoOrder.status], [850, 750, 'pending'])
    await rowOf(view, zhaoOrder.order_no).waitFor()
    assert.match(await rowOf(view, zhaoOrder.order_no).innerText(), /-\s+外发\s+¥750\.00\s+待加工/)

    // The status select offers the seven other words; no notice before "done".
    const change = rowOf(view, zhaoOrder.order_no).getByTestId('processing-change')
    assert.equal(await shownChoice(change), '变更状态')
    assert.deepEqual(await optionLabels(page, change), [
      '加工中',
      '已外发',
      '外发回件',
      '加工完成',
      '已通知取件',
      '已交付',
      '已取消',
    ])
    assert.equal(await rowOf(view, zhaoOrder.order_no).getByTestId('processing-notify').count(), 0)
    assert.equal(await rowOf(view, zhaoOrder.order_no).getByTestId('processing-deliver').count(), 0)
    await setStatus(view, zhaoOrder.order_no, '加工完成')
    assert.deepEqual(statusChanges.at(-1), { id: zhaoOrder.id, status: 'done' })

    // No phone: the notice is refused and the order stays done.
    const changesBefore = statusChanges.length
    await rowOf(view, zhaoOrder.order_no).getByTestId('processing-notify').click()
    assert.equal(await alertShown(page), '客户手机号为空')
    assert.equal(await statusOf(view, zhaoOrder.order_no), '加工完成')
    assert.equal(statusChanges.length, changesBefore)
    assert.equal((await storedOrders(page)).get(zhaoOrder.order_no).status, 'done')

    // With a phone: the message goes out and the order becomes notified.
    await setStatus(view, plain, '加工完成')
    assert.equal(await rowOf(view, plain).getByTestId('processing-notify').getAttribute('title'), '发送取件通知')
    await rowOf(view, plain).getByTestId('processing-notify').click()
    assert.equal(await alertShown(page), '通知已发送')
    await rowOf(view, plain).getByTestId('processing-status').getByText('已通知取件').waitFor()
    assert.equal(running.cloud.notify.sent.length, 1)
    assert.equal(running.cloud.notify.sent[0].phone, '13900002222')
    assert.match(running.cloud.notify.sent[0].content, new RegExp(`尊敬的王芳，您的配镜订单（${plain}）已加工完成`))
    const notified = (await storedOrders(page)).get(plain)
    assert.equal(notified.status, 'notified')
    assert.ok(notified.notified_at, 'the notice time is stored')
    assert.equal(await rowOf(view, plain).getByTestId('processing-notify').count(), 0)
    await shot(page, 'eyewear-processing-list')

    // The overdue panel: nothing is overdue the day it was notified.
    await view.getByTestId('processing-overdue-toggle').click()
    const panel = view.getByTestId('processing-overdue')
    await panel.getByTestId('processing-overdue-empty').getByText('暂无超期未取的加工单').waitFor()
    assert.equal(await panel.getByTestId('processing-overdue-days').locator('input').inputValue(), '7')
    assert.match(await panel.innerText(), /已通知超过\s*\n?\s*天未交付/)
    // A week later: the back end's clock cannot move, so the panel's answer
    // carries the same order notified eight days ago.
    await page.route('**/api/call/PsiIndustryCall', async (route) => {
      const [called, params] = JSON.parse(route.request().postData() ?? '[]')
      if (called !== 'GetOverduePickups' || JSON.parse(params).days !== 3) return route.continue()
      const response = await route.fetch()
      const answer = await response.json()
      answer.data = [
        {
          id: notified.id,
          order_no: plain,
          customer_id: wang,
          notified_at: '2026-03-01 09:30:15',
          finish_date: notified.finish_date,
          final_amount: notified.final_amount,
          sales_order_no: '',
          member_name: '王芳',
          member_phone: '13900002222',
          days_since_notify: 8,
        },
      ]
      return route.fulfill({ response, json: answer })
    })
    await panel.getByTestId('processing-overdue-days').locator('input').fill('3')
    const late = panel.getByTestId('processing-overdue-row')
    await late.waitFor()
    assert.match(
      await late.innerText(),
      new RegExp(`${plain}\\s+王芳 13900002222\\s+-\\s+2026-03-01 09:30\\s+8 天\\s+¥500\\.00\\s+再次通知\\s+交付`),
    )
    await shot(page, 'eyewear-processing-overdue')
    const changesBeforeAgain = statusChanges.length
    await late.getByTestId('processing-overdue-notify').click()
    assert.equal(await alertShown(page), '通知已发送')
    assert.equal(running.cloud.notify.sent.length, 2)
    assert.equal(statusChanges.length, changesBeforeAgain, 'a repeated notice changes no status')
    const again = (await storedOrders(page)).get(plain)
    assert.deepEqual([again.status, again.notified_at], ['notified', notified.notified_at])

    // Handing over from the panel records the signed-in member.
    await late.getByTestId('processing-overdue-deliver').click()
    const delivery = page.getByTestId('processing-delivery')
    await delivery.waitFor()
    await page.locator('.el-dialog__title', { hasText: `取镜交付登记 — ${plain}` }).waitFor()
    assert.match(await delivery.innerText(), /确认交付后将记录交付时间与经手人（登录员工），并写入会员消费轨迹。/)
    assert.equal(
      await delivery.getByTestId('processing-pickup-remark').getAttribute('placeholder'),
      '如：本人自取 / 家属代取…',
    )
    await delivery.getByTestId('processing-pickup-remark').fill('家属代取')
    await shot(page, 'eyewear-processing-delivery')
    await page.getByTestId('processing-delivery-confirm').click()
    await delivery.waitFor({ state: 'hidden' })
    await rowOf(view, plain).getByTestId('processing-status').getByText('已交付').waitFor()
    assert.equal((await rowOf(view, plain).getByTestId('processing-deliverer').innerText()).trim(), '林店员')
    const handed = (await storedOrders(page)).get(plain)
    assert.deepEqual([handed.status, handed.delivered_by, handed.pickup_remark], ['picked_up', '林店员', '家属代取'])
    assert.equal(
      await rowOf(view, plain).getByTestId('processing-status').getAttribute('title'),
      `交付时间 ${handed.pickup_date}｜经手人 林店员｜备注 家属代取`,
    )
    await shot(page, 'eyewear-processing-delivered')
    const visits = await action(page, 'ListMemberVisits', { member_id: wang })
    assert.ok(visits.some((v) => v.content === `取镜交付：加工单 ${plain} 取镜人备注：家属代取`))
    await page.unroute('**/api/call/PsiIndustryCall')
    await view.getByTestId('processing-overdue-toggle').click()
    await panel.waitFor({ state: 'hidden' })

    // The status filter asks for one status.
    await chooseOption(page, view.getByTestId('processing-status-filter'), '已交付')
    await view.getByTestId('processing-row').first().waitFor()
    await rowOf(view, fitted).waitFor({ state: 'detached' })
    assert.equal(await view.getByTestId('processing-row').count(), 1)
    await chooseOption(page, view.getByTestId('processing-status-filter'), '已取消')
    await view.getByTestId('processing-empty').getByText('暂无加工单').waitFor()
    await chooseOption(page, view.getByTestId('processing-status-filter'), '全部状态')
    await rowOf(view, fitted).waitFor()

    // The processing voucher of the order made from the prescription prints its powers.
    await rowOf(view, fitted).getByTestId('processing-print').click()
    await page.locator('.el-dialog__title', { hasText: '打印加工指令单' }).waitFor()
    assert.deepEqual(await voucherEyes(page), [
      ['R', '-2.00', '-0.75', '180°', '32', '-'],
      ['L', '-1.50', '0.00', '0°', '31.5', '+1.25'],
    ])
    assert.match(await page.getByTestId('eyewear-voucher').innerText(), /合计\s*¥330\.00/)
    await shot(page, 'eyewear-processing-voucher')
    await closeVoucher(page)
    // One without prescription prints "-" for every power.
    await rowOf(view, plain).getByTestId('processing-print').click()
    assert.deepEqual(await voucherEyes(page), [
      ['R', '-', '-', '-', '-', '-'],
      ['L', '-', '-', '-', '-', '-'],
    ])
    await closeVoucher(page)

    // The pickup voucher of the fully paid dispensed order owes nothing.
    await setStatus(view, fitted, '加工完成')
    assert.equal(await rowOf(view, fitted).getByTestId('processing-pickup').getAttribute('title'), '打印取件凭证')
    await rowOf(view, fitted).getByTestId('processing-pickup').click()
    await page.locator('.el-dialog__title', { hasText: '打印取件凭证' }).waitFor()
    const pickupText = await page.getByTestId('eyewear-voucher').innerText()
    assert.match(pickupText, /订单金额\s*¥330\.00/)
    assert.match(pickupText, /已付金额\s*¥330\.00/)
    assert.doesNotMatch(pickupText, /待付余额/)
    assert.match(pickupText, /客户：王芳\s*电话：13900002222/)
    await shot(page, 'eyewear-processing-pickup-voucher')
    await closeVoucher(page)
    // A hand-made order without a sale: nothing paid.
    await rowOf(view, zhaoOrder.order_no).getByTestId('processing-pickup').click()
    await page.getByTestId('voucher-due').getByText('¥750.00').waitFor()
    await closeVoucher(page)

    // The sales link opens the sales page on that order.
    const link = rowOf(view, fitted).getByTestId('processing-sales-link')
    assert.equal(await link.getAttribute('title'), '打开关联销售单')
    await link.click()
    await page.getByTestId('orders-sales').waitFor({ state: 'visible' })
    await page.waitForFunction(
      (no) => document.querySelector('[data-testid="orders-sales"] input[data-testid="orders-search"]')?.value === no,
      sale.order_no,
    )
    await page.getByTestId('orders-sales').getByText(sale.order_no).waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

/** The numbers of the cards in the column of `status`. */
async function cardsIn(board, status) {
  const column = board.locator(`[data-testid="board-column"][data-status="${status}"]`)
  return (await column.getByTestId('board-card').evaluateAll((cards) => cards.map((c) => c.dataset.orderNo))).sort()
}

async function dragCard(page, board, orderNo, status) {
  await board
    .locator(`[data-testid="board-card"][data-order-no="${orderNo}"]`)
    .dragTo(board.locator(`[data-testid="board-column"][data-status="${status}"]`))
}

test(
  'processing board: seven columns, dragging a card stores its status, a refused move goes back',
  withPage(async ({ page, pageErrors }) => {
    const pending = await newBook(page, '清亮眼镜')
    const member = await addMember(page, '孙丽', '13900005555')
    const first = await handMade(page, member, { expect_date: '2026-04-09' })
    const second = await handMade(page, member)
    const dropped = await handMade(page, member)
    const collected = await handMade(page, member)
    const orders = await storedOrders(page)
    await action(page, 'UpdateProcessingStatus', { id: orders.get(dropped).id, status: 'cancelled' })
    await action(page, 'DeliverProcessingOrder', { id: orders.get(collected).id, operator: '周师傅' })

    const board = await openPage(page, 'processing_kanban', 'processing-board')
    await board.locator(`[data-testid="board-card"][data-order-no="${first}"]`).waitFor()
    const columns = board.getByTestId('board-column')
    assert.deepEqual(
      await columns.evaluateAll((list) => list.map((c) => c.querySelector('header')?.innerText.replace(/\s+/g, ' '))),
      ['待加工 2', '加工中 0', '已外发 0', '外发回件 0', '加工完成 0', '已通知取件 0', '已交付 1'],
    )
    assert.deepEqual(await cardsIn(board, 'pending'), [first, second].sort())
    assert.equal(await board.locator(`[data-order-no="${dropped}"]`).count(), 0, 'cancelled orders show nowhere')
    assert.match(
      await board.locator(`[data-order-no="${first}"]`).innerText(),
      new RegExp(`${first}\\s+\\d{4}-\\d{2}-\\d{2}\\s+¥500\\s+自加工\\s+交期 04-09`),
    )
    const handed = (await storedOrders(page)).get(collected)
    assert.ok(handed.delivered_by)
    assert.equal(
      (await board.locator(`[data-order-no="${collected}"]`).getByTestId('board-handover').innerText()).trim(),
      `交付 ${handed.pickup_date.slice(5, 16)} · ${handed.delivered_by}`,
    )
    assert.equal(await columns.nth(1).getByText('暂无').count(), 1)

    // A card dropped on another column moves there and keeps its new status.
    await dragCard(page, board, first, 'processing')
    await page.waitForFunction(async (no) => {
      const answer = await window.__psiCall('PsiIndustryCall', 'ListProcessingOrders', '{}')
      return answer.data.find((o) => o.order_no === no)?.status === 'processing'
    }, first)
    assert.deepEqual(await cardsIn(board, 'processing'), [first])
    assert.deepEqual(await cardsIn(board, 'pending'), [second])
    await shot(page, 'eyewear-processing-board')

    // Dropped on its own column: nothing is sent.
    const moves = recordCalls(page, 'UpdateProcessingStatus')
    await dragCard(page, board, second, 'pending')
    assert.deepEqual(await cardsIn(board, 'pending'), [second])

    // A refused move: the board reloads with the card in its stored column.
    for (const [message, shown] of [
      ['数据库繁忙', '数据库繁忙'],
      ['', '状态更新失败'],
    ]) {
      await page.route('**/api/call/PsiIndustryCall', async (route) => {
        const [called] = JSON.parse(route.request().postData() ?? '[]')
        if (called !== 'UpdateProcessingStatus') return route.continue()
        return route.fulfill({ json: { success: false, message } })
      })
      await dragCard(page, board, first, 'done')
      assert.equal(await alertShown(page), shown)
      assert.deepEqual(await cardsIn(board, 'processing'), [first])
      assert.deepEqual(await cardsIn(board, 'done'), [])
      await page.unroute('**/api/call/PsiIndustryCall')
    }
    assert.deepEqual(
      moves.map((m) => m.status),
      ['done', 'done'],
    )
    assert.equal((await storedOrders(page)).get(first).status, 'processing')

    // "刷新" shows what changed elsewhere.
    await action(page, 'UpdateProcessingStatus', { id: orders.get(second).id, status: 'outsource_sent' })
    await board.getByTestId('board-refresh').click()
    await board
      .locator(`[data-testid="board-column"][data-status="outsource_sent"] [data-order-no="${second}"]`)
      .waitFor()
    assert.deepEqual(await cardsIn(board, 'pending'), [])

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
