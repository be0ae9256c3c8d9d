import { test } from 'node:test'
import assert from 'node:assert/strict'
import { serveForTests, withPage } from './harness.mjs'
import { alertShown, chooseOption, industry, localDate, openPage, shot, shownChoice } from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveForTests()

async function act(page, action, params = {}) {
  const answer = await industry(page, action, params)
  assert.equal(answer.success, true, `${action}: ${answer.message}`)
  return answer
}

/** A processing order made by an outside workshop, answered as listed. */
async function outsourcedOrder(page, factory) {
  await act(page, 'SaveProcessingOrder', {
    process_mode: 'outsource',
    outsource_factory: factory,
    frame_amount: 300,
    lens_amount: 500,
  })
  const listed = await act(page, 'ListProcessingOrders', {})
  return listed.data.find((o) => o.outsource_factory === factory)
}

const rowTexts = (area) =>
  area
    .locator('[data-testid="record-row"]')
    .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent.trim())))

/** Answers the shown question box with its primary ("确定") or plain ("取消") button. */
async function answerQuestion(page, text, confirm, shotName) {
  const box = page.locator('.el-message-box:visible')
  await box.waitFor({ state: 'visible' })
  if (shotName) await shot(page, shotName)
  assert.equal((await box.locator('.el-message-box__message').innerText()).trim(), text)
  await box.locator(confirm ? '.el-button--primary' : '.el-button:not(.el-button--primary)').click()
  await box.waitFor({ state: 'hidden' })
}

test(
  'outsourcing: a new record goes out today as "已发出"; editing a returned one keeps its return courier and status',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry: 'eyewear' })
    const today = localDate()
    const first = await outsourcedOrder(page, '明视加工中心')
    const second = await outsourcedOrder(page, '精工镜片厂')

    // A record that came back, completed by another caller with its return courier.
    await act(page, 'SaveOutsourceTracking', {
      processing_order_id: second.id,
      factory_name: '精工镜片厂',
      send_date: '2026-03-02',
      send_tracking_no: 'YT5501',
      outsource_cost: 20,
    })
    const seeded = (await act(page, 'ListOutsourceTracking', { processing_order_id: second.id })).data[0]
    await act(page, 'SaveOutsourceTracking', {
      ...seeded,
      receive_date: '2026-03-06',
      receive_express: '中通快递',
      receive_tracking_no: 'ZT8801',
      status: 'received',
    })

    const area = await openPage(page, 'outsource', 'eyewear-outsource')
    await area.getByText('外发加工管理').waitFor()
    await area.getByTestId('record-row').first().waitFor()
    assert.deepEqual(await rowTexts(area), [
      [`#${second.id}`, '精工镜片厂', '2026-03-02', 'YT5501', '2026-03-06', '¥20.00', '已收件', '编辑'],
    ])

    // A new record: sent today, without an order it is refused and the form stays.
    await area.getByTestId('record-add').click()
    const form = area.getByTestId('record-form')
    await form.getByText('新建外发记录').waitFor()
    assert.equal(await form.getByTestId('os-send-date').locator('input').inputValue(), today)
    assert.equal(await shownChoice(form.getByTestId('os-qc')), '待质检')
    await form.getByTestId('record-save').click()
    assert.equal(await alertShown(page), 'processing_order_id 必填')
    await form.waitFor({ state: 'visible' })

    await form.getByTestId('os-order-id').locator('input').fill(String(first.id))
    await form.getByTestId('os-factory').fill('明视加工中心')
    await form.getByTestId('os-send-express').fill('顺丰速运')
    await form.getByTestId('os-send-tracking').fill('SF1001')
    await form.getByTestId('os-cost').locator('input').fill('35.5')
    await shot(page, 'eyewear-outsource-new')
    await form.getByTestId('record-save').click()
    await form.waitFor({ state: 'hidden' })
    await area.getByTestId('record-row').nth(1).waitFor()
    assert.deepEqual((await rowTexts(area))[0], [
      `#${first.id}`,
      '明视加工中心',
      today,
      'SF1001',
      '-',
      '¥35.50',
      '已发出',
      '编辑',
    ])
    const created = (await act(page, 'ListOutsourceTracking', { processing_order_id: first.id })).data
    assert.deepEqual(
      created.map((r) => [r.send_date, r.status, r.send_express, r.outsource_cost]),
      [[today, 'sent', '顺丰速运', 35.5]],
    )
    await shot(page, 'eyewear-outsource-list')

    // Editing the returned record: the form has no status and the return courier is kept.
    await area.getByTestId('record-edit').nth(1).click()
    await form.getByText('编辑外发记录').waitFor()
    assert.equal(await form.getByTestId('os-receive-date').locator('input').inputValue(), '2026-03-06')
    await chooseOption(page, form.getByTestId('os-qc'), '通过')
    await form.getByTestId('os-cost').locator('input').fill('28')
    await shot(page, 'eyewear-outsource-edit')
    await form.getByTestId('record-save').click()
    await form.waitFor({ state: 'hidden' })
    await area.getByText('¥28.00').waitFor()
    const edited = (await act(page, 'ListOutsourceTracking', { processing_order_id: second.id })).data
    assert.deepEqual(
      edited.map((r) => [r.qc_result, r.outsource_cost, r.receive_express, r.receive_tracking_no, r.status]),
      [['pass', 28, '中通快递', 'ZT8801', 'received']],
    )

    // The records stand beside the orders: both are still waiting to be made.
    const orders = (await act(page, 'ListProcessingOrders', {})).data
    assert.deepEqual(
      orders.filter((o) => o.id === first.id || o.id === second.id).map((o) => o.status),
      ['pending', 'pending'],
    )

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'packages: the original price struck through beside the package price, edits and deletion after the question',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry: 'eyewear' })

    const area = await openPage(page, 'eyewear_package', 'eyewear-package')
    await area.getByTestId('record-empty').getByText('暂无套餐').waitFor()

    await area.getByTestId('record-add').click()
    const form = area.getByTestId('record-form')
    await form.getByText('新建配镜套餐').waitFor()
    assert.equal(await form.getByTestId('pkg-name').getAttribute('placeholder'), '如: 学生配镜套餐A')
    const items = form.getByTestId('pkg-items')
    assert.equal(await items.inputValue(), '[]')
    assert.equal(
      await items.getAttribute('placeholder'),
      '[{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}]',
    )

    // Without a name the save is refused and the form stays.
    await form.getByTestId('record-save').click()
    assert.equal(await alertShown(page), '套餐名称必填')
    await form.waitFor({ state: 'visible' })

    await form.getByTestId('pkg-name').fill('学生配镜套餐A')
    await form.getByTestId('pkg-description').fill('镜架 + 1.60 非球面镜片')
    await form.getByTestId('pkg-original-price').locator('input').fill('1280')
    await form.getByTestId('pkg-package-price').locator('input').fill('899')
    await items.fill('[{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}]')
    await shot(page, 'eyewear-package-new')
    await form.getByTestId('record-save').click()
    await form.waitFor({ state: 'hidden' })
    await area.getByTestId('record-row').first().waitFor()
    assert.deepEqual(await rowTexts(area), [
      ['学生配镜套餐A', '镜架 + 1.60 非球面镜片', '¥1280.00', '¥899.00', '编辑删除'],
    ])
    const original = area.getByTestId('package-original')
    assert.match(await original.evaluate((el) => getComputedStyle(el).textDecorationLine), /line-through/)
    assert.equal(
      await area.getByTestId('package-price').evaluate((el) => getComputedStyle(el).textDecorationLine),
      'none',
    )

    // A second package without description; its content is kept as typed.
    await area.getByTestId('record-add').click()
    await form.getByTestId('pkg-name').fill('基础单光套餐')
    await form.getByTestId('pkg-original-price').locator('input').fill('468.5')
    await form.getByTestId('pkg-package-price').locator('input').fill('399.9')
    await form.getByTestId('pkg-items').fill('普通镜架加单光镜片')
    await form.getByTestId('record-save').click()
    await area.getByTestId('record-row').nth(1).waitFor()
    assert.deepEqual((await rowTexts(area))[0], ['基础单光套餐', '-', '¥468.50', '¥399.90', '编辑删除'])
    await shot(page, 'eyewear-package-list')

    // Editing opens the package as listed.
    await area.getByTestId('record-edit').nth(1).click()
    await form.getByText('编辑套餐').waitFor()
    assert.equal(await form.getByTestId('pkg-name').inputValue(), '学生配镜套餐A')
    await form.getByTestId('pkg-package-price').locator('input').fill('859')
    await form.getByTestId('record-save').click()
    await area.getByText('¥859.00').waitFor()
    const stored = (await act(page, 'ListPackages')).data
    assert.deepEqual(
      stored.map((p) => [p.name, p.original_price, p.package_price, p.items_config, p.status]),
      [
        ['基础单光套餐', 468.5, 399.9, '普通镜架加单光镜片', 1],
        ['学生配镜套餐A', 1280, 859, '[{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}]', 1],
      ],
    )

    // Deleting asks first; cancelling keeps the package.
    await area.getByTestId('package-delete').first().click()
    await answerQuestion(page, '确认删除此套餐？', false)
    assert.equal(await area.getByTestId('record-row').count(), 2)
    await area.getByTestId('package-delete').first().click()
    await answerQuestion(page, '确认删除此套餐？', true, 'eyewear-package-delete')
    await area.getByText('基础单光套餐').waitFor({ state: 'detached' })
    assert.deepEqual(
      (await act(page, 'ListPackages')).data.map((p) => p.name),
      ['学生配镜套餐A'],
    )
    await area.getByTestId('package-delete').click()
    await answerQuestion(page, '确认删除此套餐？', true)
    await area.getByTestId('record-empty').getByText('暂无套餐').waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
