import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { animationsDone, artifactPath, withPage } from './harness.mjs'
import { serveWithFakeCloud } from './fake-cloud.mjs'
import { enterNewBook } from './open-book.mjs'

const running = serveWithFakeCloud()

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

const queueAnswer = (page, paths) => page.evaluate((p) => window.__psiCall('DiagQueueDialogAnswer', p), paths)

async function openFeedback(page) {
  await page.getByTestId('account-button').click()
  await page.getByTestId('account-feedback').click()
  await page.getByTestId('feedback-page').waitFor({ state: 'visible' })
}

test(
  'feedback is checked, sent with screenshots and listed with its reply; the contact is kept',
  withPage(async ({ page, pageErrors }) => {
    const { pending } = await enterNewBook(page, running.serve.url, { name: '意见商行' })
    await openFeedback(page)
    const feedbackPage = page.getByTestId('feedback-page')

    // The form's refusals, before anything is sent.
    await page.getByTestId('feedback-submit').click()
    await page.getByTestId('feedback-error').getByText('请填写标题').waitFor()
    await page.getByTestId('feedback-title').fill('  打印偏移  ')
    await page.getByTestId('feedback-submit').click()
    await page.getByTestId('feedback-error').getByText('请填写详细描述').waitFor()
    assert.equal(running.cloud.feedback.sent.length, 0)

    // A cancelled chooser shows nothing; two chosen pictures are uploaded and shown.
    await queueAnswer(page, [])
    await page.getByTestId('feedback-upload').click()
    await page.getByTestId('feedback-upload').getByText('上传截图（0/9）').waitFor()
    assert.equal(await page.getByTestId('feedback-error').count(), 0)
    const dir = mkdtempSync(join(tmpdir(), 'orlu-feedback-'))
    const shots = ['a.png', 'b.png'].map((name) => join(dir, name))
    for (const shot of shots) writeFileSync(shot, PNG)
    await queueAnswer(page, shots)
    await page.getByTestId('feedback-upload').click()
    await page.getByTestId('feedback-upload').getByText('上传截图（2/9）').waitFor()
    assert.equal(await page.getByTestId('feedback-shot').count(), 2)

    await feedbackPage.getByText('Bug', { exact: true }).click()
    await page.getByTestId('feedback-content').fill('小票右侧被裁掉两个字')
    await page.getByTestId('feedback-contact').fill(' 13900001111 ')
    await page.getByTestId('feedback-submit').click()
    await page.getByTestId('feedback-done-message').getByText('反馈已提交，感谢您的意见！').waitFor()
    const [sent] = running.cloud.feedback.sent
    assert.equal(sent.type, 'bug')
    assert.equal(sent.title, '打印偏移')
    assert.equal(sent.contact, '13900001111')
    assert.equal(sent.appVersion, '')
    assert.equal(sent.attachments.length, 2)
    assert.equal(await page.evaluate(() => localStorage.getItem('velmora_psi_feedback_contact')), '13900001111')
    await page.screenshot({ path: artifactPath('feedback-sent') })

    // The service replies; "查看我的反馈" lists it with its status and the reply as text.
    Object.assign(running.cloud.feedback.items[0], {
      status: 2,
      reply: '<b>下个版本修复</b>',
      replyAt: '2026-12-15 09:00:00',
    })
    await page.getByTestId('feedback-show-mine').click()
    const item = page.getByTestId('feedback-item')
    await item.waitFor()
    assert.equal(await page.getByTestId('feedback-item-status').innerText(), '已回复')
    assert.match(await item.innerText(), /小票右侧被裁掉两个字/)
    assert.match(await page.getByTestId('feedback-item-reply').innerText(), /管理员回复[\s\S]*<b>下个版本修复<\/b>/)
    await animationsDone(page)
    await page.screenshot({ path: artifactPath('feedback-mine') })

    // Without a contact the list asks for one.
    await page.getByTestId('feedback-mine-contact').fill('')
    await page.getByTestId('feedback-mine-query').click()
    await page.getByTestId('feedback-mine-error').getByText('请先在「提交反馈」中填写联系方式').waitFor()

    // "继续反馈" gives a blank form with the stored contact.
    await feedbackPage.getByText('提交反馈', { exact: true }).click()
    await page.getByTestId('feedback-again').click()
    assert.equal(await page.getByTestId('feedback-title').inputValue(), '')
    assert.equal(await page.getByTestId('feedback-contact').inputValue(), '13900001111')
    await page.reload()
    await page
      .getByTestId('main-window')
      .waitFor({ state: 'visible' })
      .catch(() => {})
    assert.deepEqual(pending.unexpected(pageErrors), [])
  }),
)
