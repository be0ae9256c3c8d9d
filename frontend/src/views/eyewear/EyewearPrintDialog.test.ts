import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import EyewearPrintDialog from './EyewearPrintDialog.vue'
import type { EyewearVoucher, PickupVoucher, ProcessingVoucher, VoucherEye } from './voucherTexts'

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

const work = (od: VoucherEye | null, os: VoucherEye | null): EyewearVoucher => ({
  kind: 'processing',
  data: {
    orderNo: 'PO20260301001',
    orderDate: '2026-03-01',
    customerName: '王芳',
    processMode: 'self',
    outsourceFactory: '',
    expectDate: '',
    od,
    os,
    frameName: '',
    lensName: '',
    frameAmount: 300,
    lensAmount: 500,
    processFee: 50,
    totalAmount: 750,
    remark: '',
  } satisfies ProcessingVoucher,
})

describe('the processing voucher', () => {
  it.each([
    [
      { sph: -2, cyl: -0.75, axis: 180, pd: 32, add: 0 },
      { sph: 1.25, cyl: 0, axis: 0, pd: 0, add: 1.5 },
      ['R', '-2.00', '-0.75', '180°', '32', '-'],
      ['L', '+1.25', '0.00', '0°', '-', '+1.50'],
    ],
    [null, null, ['R', '-', '-', '-', '-', '-'], ['L', '-', '-', '-', '-', '-']],
  ])('prints the eyes %#', async (od, os, right, left) => {
    const { wrapper, paper } = await shown(work(od, os))
    const rows = [...paper.querySelectorAll('[data-testid="voucher-work-eye"]')].map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent?.trim()),
    )
    expect(rows).toEqual([right, left])
    expect(paper.textContent).toContain('合计¥750.00')
    wrapper.unmount()
  })
})
