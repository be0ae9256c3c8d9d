import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { h, nextTick } from 'vue'
import ActionDialog from './ActionDialog.vue'

describe('a dialog for one action', () => {
  let shown: VueWrapper | null = null
  afterEach(() => {
    shown?.unmount()
    shown = null
    document.body.innerHTML = ''
  })

  async function open(props: Record<string, unknown>, slots: Record<string, () => unknown> = {}) {
    shown = mount(ActionDialog, {
      props: { open: true, title: '登记收款', width: '420px', okText: '确认收款', okTestid: 'save', ...props },
      slots: { default: () => h('p', { class: 'content' }, '内容'), ...slots },
      attachTo: document.body,
    })
    await nextTick()
    await nextTick()
    return shown
  }
  const footerTexts = () =>
    [...document.body.querySelectorAll('.el-dialog__footer button')].map((b) => b.textContent?.trim())

  it('shows the content, the page’s own buttons, then cancel and the primary button', async () => {
    await open({ cancelText: '关闭' }, { buttons: () => h('button', { class: 'own' }, '解绑') })
    expect(document.body.querySelector('.el-dialog .content')?.textContent).toBe('内容')
    expect(footerTexts()).toEqual(['解绑', '关闭', '确认收款'])
  })

  it('asks the page to close from cancel and to act from the primary button', async () => {
    const dialog = await open({})
    const [cancel, ok] = [...document.body.querySelectorAll<HTMLButtonElement>('.el-dialog__footer button')]
    cancel.click()
    ok.click()
    expect(dialog.emitted('close')).toHaveLength(1)
    expect(dialog.emitted('ok')).toHaveLength(1)
    expect(ok.dataset.testid).toBe('save')
  })

  it('does not act while disabled', async () => {
    const dialog = await open({ okDisabled: true })
    document.body.querySelector<HTMLButtonElement>('[data-testid="save"]')?.click()
    expect(dialog.emitted('ok')).toBeUndefined()
  })
})
