import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import EyewearPrintDialog from './EyewearPrintDialog.vue'
import type { EyewearVoucher, PickupVoucher } from './voucherTexts'

const pickup = (paid: number): EyewearVoucher => ({
  kind: 'pickup',
  data: {
    orderNo: 'PO20260301001',
    customerName: '王芳',
    customerPhone: '',
    finishDate: '2026-03-05',
    frameName: '钛架',
    lensName: '',
    totalAmount: 300,
    paidAmount: paid,
    remark: '',
  } satisfies PickupVoucher,
})

afterEach(() => {
  document.body.innerHTML = ''
  localStorage.clear()
})

async function shown(voucher: EyewearVoucher) {
  const wrapper = mount(EyewearPrintDialog, {
    props: { voucher },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
  await flushPromises()
  const paper = document.querySelector('#eyewear-print')
  if (!paper) throw new Error('no voucher')
  return { wrapper, paper }
}

describe('the pickup voucher', () => {
  it.each([
    [299.99, null],
    [299.98, '¥0.02'],
    [0, '¥300.00'],
  ])('with 300.00 due and %s paid shows the balance %s', async (paid, balance) => {
    const { wrapper, paper } = await shown(pickup(paid))
    const due = paper.querySelector('[data-testid="voucher-due"]')
    if (balance === null) {
      expect(paper.textContent).not.toContain('待付余额')
    } else {
      expect(due?.textContent).toContain('待付余额')
      expect(due?.textContent).toContain(balance)
      expect(due?.classList.contains('v-due')).toBe(true)
    }
    expect(paper.textContent).toContain('电话：-')
    expect(paper.textContent).toContain('镜片：-')
    wrapper.unmount()
  })

  it('heads the voucher with the shop name and phone of the default print settings', async () => {
    localStorage.setItem(
      'psi_receipt_settings_default',
      JSON.stringify({ shopName: '明月眼镜', shopPhone: '021-5555' }),
    )
    const { wrapper, paper } = await shown(pickup(300))
    expect(paper.textContent).toContain('明月眼镜')
    expect(paper.textContent).toContain('TEL: 021-5555')
    expect(document.body.textContent).toContain('打印取件凭证')
    wrapper.unmount()
  })
})
