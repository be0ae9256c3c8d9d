import { test } from 'node:test'
import assert from 'node:assert/strict'
import { noticeShown, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import {
  alertShown,
  chooseOption,
  fillPicker,
  industry,
  localDate,
  ok,
  openPage,
  psi,
  shot,
  shownChoice,
  toast,
} from './module-pages.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud({
  accounts: [{ phone: '13800006666', email: 'rx@shop.example', password: 'owner-pw', nick_name: '陈店长' }],
})

async function act(page, action, params) {
  const answer = await industry(page, action, params)
  assert.equal(answer.success, true, `${action}: ${answer.message}`)
  return answer
}

/** A book of `industry` with the sample records, in the main window. */
async function newBook(page, industry = 'eyewear') {
  const { pending } = await enterNewBook(page, running.serve.url, { name: '明月眼镜', industry })
  const made = await psi(page, 'PsiGenerateTestData', true)
  assert.equal(made.success, true, made.message)
  return pending
}

async function addMember(page, name, phone, extra = {}) {
  return ok(page, 'PsiVipMemberSave', { id: 0, name, phone, status: 1, source: 'manual', ...extra })
}

/** Picks the first offer of an entity picker whose name holds `name`. */
async function pick(page, testid, name) {
  await page.getByTestId(testid).fill(name)
  await page.locator(`[data-testid="${testid}-list"] .suggest__row`, { hasText: name }).first().click()
}

const cellTexts = (rows) =>
  rows.evaluateAll((trs) => trs.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent.trim())))

/** Resolves once `condition` holds; the page's requests reach the test a little after they are sent. */
async function until(condition) {
  const limit = Date.now() + 30_000
  while (!condition()) {
    if (Date.now() > limit) throw new Error('condition not met')
    await new Promise((resolve) => setImmediate(resolve))
  }
}

/** Records the module actions the page sends, in order. */
function recordActions(page) {
  const actions = []
  page.on('request', (request) => {
    if (!request.url().endsWith('/api/call/PsiIndustryCall')) return
    try {
      const [action, params] = JSON.parse(request.postData() ?? '[]')
      actions.push({ action, params: JSON.parse(params || '{}') })
    } catch {
      // not a call of ours
    }
  })
  return actions
}

const EMPTY_RX = {
  id: 0,
  optometrist: '李医生',
  rx_date: '',
  od_sph: 0,
  od_cyl: 0,
  od_axis: 0,
  os_sph: 0,
  os_cyl: 0,
  os_axis: 0,
  rx_type: 'frame',
}

test(
  'prescriptions: power texts, the member required by the back end, matching, printing and images',
  withPage(async ({ page, context, pageErrors }) => {
    const pending = await newBook(page)
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: running.serve.origin })
    const member = await addMember(page, '王芳', '13900001111')
    await page.evaluate(() =>
      localStorage.setItem(
        'psi_receipt_settings_default',
        JSON.stringify({ shopName: '明月眼镜旗舰店', shopPhone: '021-66668888' }),
      ),
    )

    const rx = await openPage(page, 'prescription', 'prescription-page')
    await rx.getByTestId('rx-empty').getByText('暂无验光处方').waitFor()

    // A new prescription starts today as frame glasses; without member the back end refuses it.
    await rx.getByTestId('rx-new').click()
    const form = rx.getByTestId('rx-form')
    await form.getByText('新建验光处方').waitFor()
    assert.equal(await form.getByTestId('rx-date').locator('input').inputValue(), localDate())
    // The interface's own controls: the date as YYYY-MM-DD, the type as a select showing its label.
    assert.equal(await form.getByTestId('rx-type').locator('.el-select__placeholder').innerText(), '框架眼镜')
    assert.equal(await form.locator('input[type="date"], select, input[type="checkbox"]').count(), 0)
    assert.deepEqual(
      (await form.locator('[data-testid="rx-od-group"] h4, [data-testid="rx-os-group"] h4').allInnerTexts()).map((t) =>
        t.trim(),
      ),
      ['右眼 (OD)', '左眼 (OS)'],
    )
    await form.getByTestId('rx-save').click()
    assert.equal(await alertShown(page), 'customer_id 必填')
    await form.waitFor({ state: 'visible' })

    await pick(page, 'rx-member', '王芳')
    await form.getByTestId('rx-optometrist').fill('李医生')
    await form.getByTestId('rx-od-sph').fill('-2')
    await form.getByTestId('rx-od-cyl').fill('-0.75')
    await form.getByTestId('rx-od-axis').fill('180')
    await form.getByTestId('rx-od-va').fill('1.0')
    await form.getByTestId('rx-os-sph').fill('1.25')
    await form.getByTestId('rx-total-pd').fill('63')
    await chooseOption(page, form.getByTestId('rx-purpose'), '电脑/近用')
    // Contact values stay in the record when the type goes back to frame.
    await chooseOption(page, form.getByTestId('rx-type'), '隐形眼镜')
    await form.getByTestId('rx-contact-brand').fill('明眸')
    await form.getByTestId('rx-od-bc').fill('8.6')
    await shot(page, 'eyewear-rx-editor-contact')
    await chooseOption(page, form.getByTestId('rx-type'), '框架眼镜')
    assert.equal(await form.getByTestId('rx-contact-group').count(), 0)
    await form.getByTestId('rx-save').click()
    await rx.getByTestId('rx-row').first().waitFor()
    await toast(page, '处方已保存')

    const stored = (await act(page, 'ListPrescriptions', {})).data
    assert.equal(stored.length, 1)
    assert.deepEqual(
      [stored[0].customer_id, stored[0].rx_type, stored[0].od_bc, stored[0].contact_brand, stored[0].od_axis],
      [member.id, 'frame', 8.6, '明眸', 180],
    )
    const rows = () => cellTexts(rx.locator('[data-testid="rx-row"]'))
    assert.deepEqual((await rows())[0].slice(1, 9), [
      '王芳',
      '框架',
      localDate(),
      '李医生',
      '-2.00/-0.75×180',
      '+1.25',
      '63',
      '电脑',
    ])
    assert.equal((await rows())[0][0], stored[0].rx_no)
    await shot(page, 'eyewear-rx-list')

    // The search box reloads on every change.
    await rx.getByPlaceholder('搜索编号/验光师').fill('没有这个')
    await rx.getByTestId('rx-empty').waitFor()
    await rx.getByPlaceholder('搜索编号/验光师').fill(stored[0].rx_no.slice(0, 6))
    await rx.getByTestId('rx-row').first().waitFor()

    // Editing starts from the list row.
    await rx.getByTestId('rx-edit').click()
    await form.getByText('编辑处方').waitFor()
    assert.equal(await form.getByTestId('rx-member').inputValue(), '王芳')
    assert.equal(await form.getByTestId('rx-od-cyl').inputValue(), '-0.75')
    await form.getByTestId('rx-remark').fill('初次配镜')
    await form.getByTestId('rx-save').click()
    await rx.getByTestId('rx-list').waitFor()
    await toast(page, '处方已更新')
    assert.equal((await act(page, 'ListPrescriptions', {})).data[0].remark, '初次配镜')

    // Matching shows both eyes; without lens stock each side has none.
    await rx.getByTestId('rx-match').click()
    const match = page.getByTestId('rx-match-dialog')
    await match.waitFor()
    await match.getByText('右眼 OD：-2.00/-0.75×180').waitFor()
    await match.getByText('左眼 OS：+1.25').waitFor()
    assert.equal(await match.getByTestId('match-od').locator('h4').innerText(), '右眼可用镜片 (0)')
    assert.equal(await match.getByText('暂无匹配库存').count(), 2)
    assert.equal(await rx.getByTestId('rx-match').isDisabled(), false)
    await shot(page, 'eyewear-rx-match')
    await page.keyboard.press('Escape')
    await match.waitFor({ state: 'hidden' })

    // Printing: one page-rule element however often it prints, the copy gone afterwards.
    await rx.getByTestId('rx-print').click()
    const dialog = page.getByTestId('eyewear-print-dialog')
    await dialog.waitFor()
    await page.locator('.el-dialog__title', { hasText: '打印处方单' }).waitFor()
    const voucher = dialog.getByTestId('eyewear-voucher')
    const text = await voucher.innerText()
    for (const part of [
      '明月眼镜旗舰店',
      'TEL: 021-66668888',
      '验 光 处 方 单',
      `编号：${stored[0].rx_no}`,
      '客户：王芳',
      '验光师：李医生',
      '瞳距(PD)：63mm',
      '用途：电脑',
      '备注：初次配镜',
      '本处方有效期 6 个月，请妥善保存',
    ])
      assert.ok(text.includes(part), `voucher shows ${part}`)
    assert.deepEqual(await cellTexts(voucher.getByTestId('voucher-rx-table').locator('tbody tr')), [
      ['OD(右)', '-2.00', '-0.75', '180°', '-', '-', '1.0'],
      ['OS(左)', '+1.25', '0.00', '0°', '-', '-', '-'],
    ])
    assert.equal(await voucher.evaluate((el) => el.id), 'eyewear-print')
    assert.equal(Math.round((await voucher.boundingBox()).width), Math.round((80 * 96) / 25.4))
    await shot(page, 'eyewear-rx-print')

    const printButton = dialog.getByTestId('eyewear-print-print')
    for (let i = 0; i < 2; i += 1) {
      await printButton.click()
      await page.waitForFunction(() => !document.querySelector('#eyewear-print-root'))
      await dialog.getByRole('button', { name: '打印', exact: true }).waitFor()
      assert.equal(await printButton.isEnabled(), true)
    }
    const rules = await page.evaluate(() =>
      [...document.querySelectorAll('#eyewear-print-page-rule')].map((s) => s.textContent),
    )
    assert.deepEqual(rules, ['@media print { @page { size: 80mm auto; margin: 0; } }'])

    // Copy: an image/png on the clipboard and its notice.
    await dialog.getByTestId('eyewear-print-copy').click()
    await noticeShown(page, 'eyewear-print-notice', '已复制到剪贴板')
    const types = await page.evaluate(async () => (await navigator.clipboard.read()).flatMap((item) => item.types))
    assert.deepEqual(types, ['image/png'])
    await dialog.getByTestId('eyewear-print-notice').waitFor({ state: 'detached' })

    // Save: 处方单_<ms>.png.
    const before = Date.now()
    const download = page.waitForEvent('download')
    await dialog.getByTestId('eyewear-print-save').click()
    const name = (await download).suggestedFilename()
    const match2 = /^处方单_(\d+)\.png$/.exec(name)
    assert.ok(match2, name)
    assert.ok(Number(match2[1]) >= before && Number(match2[1]) <= Date.now(), name)
    await noticeShown(page, 'eyewear-print-notice', '已保存')

    // A click outside closes the dialog.
    await page.mouse.click(5, 5)
    await dialog.waitFor({ state: 'detached' })

    // Deleting asks first.
    await rx.getByTestId('rx-delete').click()
    assert.equal(await alertShown(page), '确认删除此处方？')
    await rx.getByTestId('rx-empty').waitFor()
    assert.equal((await act(page, 'ListPrescriptions', {})).data.length, 0)

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  "the member detail's eyewear block: four lists at once, reloaded after a visit or an exam",
  withPage(async ({ page, pageErrors }) => {
    const pending = await newBook(page)
    const member = await addMember(page, '赵敏', '13900002222')
    await act(page, 'SavePrescription', {
      ...EMPTY_RX,
      customer_id: member.id,
      rx_date: '2026-01-15',
      od_sph: -2,
      od_cyl: -0.75,
      od_axis: 180,
      os_sph: 1.25,
    })
    const actions = recordActions(page)
    await openPage(page, 'vip', 'vip-page')
    const row = page.getByTestId('member-table').locator('.el-table__body tr', { hasText: '赵敏' })
    await row.click({ button: 'right' })
    const items = await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts()
    assert.deepEqual(items.slice(-2), ['眼镜档案 / 回访', '新建验光处方'])
    await page.getByTestId('row-eyewear').click()

    const block = page.getByTestId('member-eyewear')
    await block.getByTestId('member-rx-row').first().waitFor()
    const loads = () =>
      actions
        .filter(
          (a) =>
            ['GetCustomerEyewear', 'ListPrescriptions', 'ListMemberVisits', 'ListVisionExams'].includes(a.action) &&
            (a.params.customer_id ?? a.params.member_id) === member.id,
        )
        .map((a) => `${a.action}:${a.params.customer_id ?? a.params.member_id}`)
    const once = [
      `GetCustomerEyewear:${member.id}`,
      `ListPrescriptions:${member.id}`,
      `ListMemberVisits:${member.id}`,
      `ListVisionExams:${member.id}`,
    ]
    await until(() => loads().length >= 4)
    assert.deepEqual(loads(), once)
    assert.deepEqual(await cellTexts(block.getByTestId('member-rx-row')), [
      [
        (await act(page, 'ListPrescriptions', {})).data[0].rx_no,
        '2026-01-15',
        '-2.00/-0.75×180',
        '1.25/0.00×0',
        '李医生',
      ],
    ])
    const profile = await block.getByTestId('member-eyewear-profile').innerText()
    for (const part of ['上次验光：2026-01-15', '右眼 OD：-2.00/-0.75×180', '下次复查：2027-01-15'])
      assert.ok(profile.includes(part), `profile shows ${part}`)

    // A visit of blanks is refused in the message line and sends nothing.
    await block.getByTestId('member-visit-add').click()
    const visitForm = block.getByTestId('member-visit-form')
    assert.equal(await visitForm.getByTestId('member-visit-date').locator('input').inputValue(), localDate())
    await visitForm.getByTestId('member-visit-content').fill('   ')
    await visitForm.getByTestId('member-visit-save').click()
    await block.getByTestId('member-eyewear-message').getByText('请填写回访内容').waitFor()
    assert.equal(actions.filter((a) => a.action === 'SaveMemberVisit').length, 0)

    await chooseOption(page, visitForm.getByTestId('member-visit-type'), '复查')
    await visitForm.getByTestId('member-visit-content').fill('到店复查，视力稳定')
    await fillPicker(visitForm.getByTestId('member-visit-next'), '2026-09-01')
    await visitForm.getByTestId('member-visit-save').click()
    await block.getByTestId('member-visit-row').first().waitFor()
    await visitForm.waitFor({ state: 'detached' })
    assert.deepEqual(await cellTexts(block.getByTestId('member-visit-row')), [
      [localDate(), '复查', '到店复查，视力稳定', '2026-09-01'],
    ])
    await until(() => loads().length >= 8)
    assert.deepEqual(loads(), [...once, ...once])
    assert.equal(await block.getByTestId('member-eyewear-message').count(), 0)

    // An exam, saved and listed; the four lists load again.
    await block.getByTestId('member-exam-add').click()
    const examForm = block.getByTestId('member-exam-form')
    await examForm.getByTestId('member-exam-examiner').fill('周医生')
    await examForm.getByTestId('member-exam-npc').locator('input').fill('6')
    await examForm.getByTestId('member-exam-amp_od').locator('input').fill('10.5')
    await examForm.getByTestId('member-exam-facility_ou').locator('input').fill('8')
    await examForm.getByTestId('member-exam-phoria-near').fill('4△ exo')
    await shot(page, 'eyewear-member-exam-form')
    await examForm.getByTestId('member-exam-save').click()
    await block.getByTestId('member-exam-row').first().waitFor()
    assert.deepEqual(await cellTexts(block.getByTestId('member-exam-row')), [
      [localDate(), '周医生', '6', '10.5 / -', '- / - / 8', '- / 4△ exo', '-'],
    ])
    await until(() => loads().length >= 12)
    assert.deepEqual(loads(), [...once, ...once, ...once])
    await shot(page, 'eyewear-member-detail')

    // "新建验光处方" opens the prescription page.
    await page.keyboard.press('Escape')
    await page.getByTestId('member-detail').waitFor({ state: 'hidden' })
    await row.click({ button: 'right' })
    await page.getByTestId('row-prescription').click()
    await page.locator('[data-testid="prescription-page"]:visible').waitFor()

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'a general book has neither the eyewear block nor its row-menu entries',
  withPage(async ({ page, pageErrors }) => {
    const pending = await newBook(page, 'general')
    await addMember(page, '钱多', '13900003333')
    await openPage(page, 'vip', 'vip-page')
    const row = page.getByTestId('member-table').locator('.el-table__body tr', { hasText: '钱多' })
    await row.click({ button: 'right' })
    const items = await page.getByTestId('context-menu').locator('.context-menu__item').allInnerTexts()
    assert.ok(!items.includes('眼镜档案 / 回访') && !items.includes('新建验光处方'), items.join(','))
    await page.getByTestId('row-detail').click()
    await page.getByTestId('member-detail-facts').waitFor()
    assert.equal(await page.getByTestId('member-eyewear').count(), 0)
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)

test(
  'the reminder centre: counts on the tabs, a status change with its trace, a coupon note from a birthday',
  withPage(async ({ page, pageErrors }) => {
    const pending = await newBook(page)
    const today = new Date()
    const pad = (n) => String(n).padStart(2, '0')
    const due = await addMember(page, '孙丽', '13900004444')
    const late = await addMember(page, '吴迪', '13900005555')
    const birthday = await addMember(page, '周杰', '13900006666', {
      birthday: `1990-${pad(today.getMonth() + 1)}-${pad(today.getDate())}`,
    })
    // Next reviews fall 12 months after the prescription: one in about two weeks, one overdue.
    await act(page, 'SavePrescription', { ...EMPTY_RX, customer_id: due.id, rx_date: localDate(-350), od_sph: -1 })
    await act(page, 'SavePrescription', { ...EMPTY_RX, customer_id: late.id, rx_date: localDate(-400), od_sph: -3 })
    await act(page, 'SaveMemberVisit', {
      member_id: birthday.id,
      visit_type: 'visit',
      content: '新镜回访',
      next_visit_date: localDate(3),
    })
    const login = await psi(page, 'AuthLogin', '13800006666', 'owner-pw')
    assert.equal(login.success, true, login.message)

    const centre = await openPage(page, 'review_reminder', 'review-reminder-page')
    await centre.getByTestId('reminder-review').waitFor()
    await centre.getByTestId('review-row').nth(1).waitFor()
    const tabText = async (key) => (await centre.getByTestId(`reminder-tab-${key}`).innerText()).replace(/\s+/g, '')
    assert.deepEqual(
      [await tabText('review'), await tabText('visit'), await tabText('birthday')],
      ['复查提醒2', '回访到期1', '生日提醒1'],
    )
    const reviewRows = () => cellTexts(centre.getByTestId('review-row'))
    let shown = await reviewRows()
    assert.deepEqual(
      shown.map((r) => [r[0], r[3], r[5], r[7]]),
      [
        ['吴迪 13900005555', '-3.00/0.00×0', '已逾期', '-'],
        ['孙丽 13900004444', '-1.00/0.00×0', '即将到期', '-'],
      ],
    )
    assert.ok(
      await centre
        .getByTestId('review-row')
        .nth(0)
        .locator('td')
        .nth(1)
        .evaluate((td) => td.className.includes('bad-text')),
    )
    await shot(page, 'eyewear-reminders-review')

    // "已到店" is saved and the row comes back with who and when.
    await chooseOption(page, centre.getByTestId('review-row').nth(1).getByTestId('review-status'), '已到店')
    await centre
      .getByTestId('review-row')
      .nth(1)
      .getByTestId('review-trace')
      .getByText(/^陈店长 \d{4}-\d{2}-\d{2} \d{2}:\d{2}$/)
      .waitFor()
    shown = await reviewRows()
    assert.ok(shown[1][7].startsWith(`陈店长 ${localDate()}`), shown[1][7])
    assert.equal(await shownChoice(centre.getByTestId('review-row').nth(1).getByTestId('review-status')), '已到店')
    const stored = (await act(page, 'GetReviewReminders', {})).data.find((r) => r.customer_id === due.id)
    assert.deepEqual([stored.review_status, stored.review_status_by], ['visited', '陈店长'])
    await shot(page, 'eyewear-reminders-status')

    // The visits due list.
    await centre.getByTestId('reminder-tab-visit').click()
    assert.deepEqual(await cellTexts(centre.getByTestId('visit-due-row')), [
      ['周杰 13900006666', localDate(3), localDate(), '回访', '新镜回访', '-', '登记回访'],
    ])

    // A coupon note from the birthday list: content starts "生日发券："; blanks are refused.
    await centre.getByTestId('reminder-tab-birthday').click()
    const birthdayRow = centre.getByTestId('birthday-row')
    await birthdayRow.getByText('今天生日').waitFor()
    await birthdayRow.getByTestId('birthday-coupon').click()
    const visit = page.getByTestId('visit-dialog')
    await visit.waitFor()
    await page.locator('.el-dialog__title', { hasText: '登记回访 — 周杰' }).waitFor()
    assert.equal(await visit.getByTestId('visit-content').inputValue(), '生日发券：')
    assert.equal(await shownChoice(visit.getByTestId('visit-type')), '回访')
    await visit.getByTestId('visit-content').fill('  ')
    await page.getByTestId('visit-save').click()
    assert.equal(await alertShown(page), '请填写回访内容')
    await visit.getByTestId('visit-content').fill('生日发券：满300减50')
    await shot(page, 'eyewear-reminders-coupon')
    await page.getByTestId('visit-save').click()
    await visit.waitFor({ state: 'detached' })
    // The newest visit has no next date, so the earlier plan is no longer due.
    await page.waitForFunction(() => {
      const tab = document.querySelector('[data-testid="reminder-tab-visit"]')
      return tab && !tab.querySelector('[data-testid="reminder-tab-count"]')
    })
    const visits = (await act(page, 'ListMemberVisits', { member_id: birthday.id })).data
    assert.deepEqual(
      visits.map((v) => [v.content, v.visit_date, v.operator]),
      [
        ['生日发券：满300减50', localDate(), '陈店长'],
        ['新镜回访', localDate(), ''],
      ],
    )

    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
