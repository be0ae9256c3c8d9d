import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { listPrescriptions, matchLensByRx, type LensMatchResult, type PrescriptionRow } from '../../api/eyewear'
import type { PsiResult } from '../../api/psi'
import { newPrescription } from './rxTexts'
import PrescriptionPage from './PrescriptionPage.vue'

vi.mock('../../api/eyewear')
const alerts: string[] = []
vi.mock('../../composables/useRecordPage', () => ({ alertText: (m: string) => (alerts.push(m), Promise.resolve()) }))

const row: PrescriptionRow = {
  ...newPrescription('2026-03-01'),
  id: 1,
  customer_id: 3,
  rx_no: 'RX20260301001',
  member_name: '王芳',
  member_phone: '',
  created_at: '',
  od_sph: -2,
  od_cyl: -0.5,
  od_axis: 90,
  os_sph: -1.75,
}
const lens = (name: string, location: string) => ({
  product_id: 5,
  product_name: name,
  sku_id: name.length,
  sph: '-2.00',
  cyl: '-0.50',
  quantity: 4,
  sale_price: 12.5,
  location_id: location ? 9 : 0,
  location,
})

beforeEach(() => {
  vi.resetAllMocks()
  alerts.length = 0
  document.body.innerHTML = ''
  vi.mocked(listPrescriptions).mockResolvedValue({ success: true, message: '', data: [row] })
})

async function page() {
  const wrapper = mount(PrescriptionPage, { global: { plugins: [ElementPlus] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('matching a prescription with lenses in stock', () => {
  it('disables the match buttons while it runs and lists each side with its pick-up place', async () => {
    let answer: (value: PsiResult<LensMatchResult>) => void = () => undefined
    vi.mocked(matchLensByRx).mockReturnValue(new Promise((resolve) => (answer = resolve)))
    const wrapper = await page()
    await wrapper.get('[data-testid="rx-match"]').trigger('click')
    expect(matchLensByRx).toHaveBeenCalledWith({ od_sph: -2, od_cyl: -0.5, os_sph: -1.75, os_cyl: 0 })
    expect(wrapper.get('[data-testid="rx-match"]').attributes('disabled')).toBeDefined()

    answer({
      success: true,
      message: '',
      data: {
        od_matches: [lens('清视1.60', 'A区/1号架/03格'), lens('清视1.56', '')],
        os_matches: [],
        od_rx: '-2.00/-0.50',
        os_rx: '-1.75/0.00',
      },
    })
    await flushPromises()
    expect(wrapper.get('[data-testid="rx-match"]').attributes('disabled')).toBeUndefined()
    const dialog = document.querySelector('[data-testid="rx-match-dialog"]')
    expect(dialog?.textContent).toContain('右眼 OD：-2.00/-0.50×90')
    expect(dialog?.textContent).toContain('左眼 OS：-1.75')
    const od = dialog?.querySelector('[data-testid="match-od"]')
    expect(od?.querySelector('h4')?.textContent).toBe('右眼可用镜片 (2)')
    const cells = [...(od?.querySelectorAll('[data-testid="match-row"]') ?? [])].map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent),
    )
    expect(cells).toEqual([
      ['清视1.60', '-2.00', '-0.50', '4', 'A区/1号架/03格', '¥12.50'],
      ['清视1.56', '-2.00', '-0.50', '4', '未绑定', '¥12.50'],
    ])
    expect(dialog?.querySelector('[data-testid="match-os"]')?.textContent).toContain('暂无匹配库存')
    wrapper.unmount()
  })

  it.each([
    [
      'a refusal with its message',
      () => Promise.resolve({ success: false, message: '未打开账套，请先选择账套' }),
      '未打开账套，请先选择账套',
    ],
    ['a refusal without one', () => Promise.resolve({ success: false, message: '' }), '匹配失败'],
    ['a thrown failure', () => Promise.reject(new Error('')), '匹配失败'],
  ])('alerts %s', async (_what, reply, shown) => {
    vi.mocked(matchLensByRx).mockImplementation(reply as () => Promise<PsiResult<LensMatchResult>>)
    const wrapper = await page()
    await wrapper.get('[data-testid="rx-match"]').trigger('click')
    await flushPromises()
    expect(alerts).toEqual([shown])
    expect(document.querySelector('[data-testid="rx-match-dialog"]')).toBeNull()
    expect(wrapper.get('[data-testid="rx-match"]').attributes('disabled')).toBeUndefined()
    wrapper.unmount()
  })
})
