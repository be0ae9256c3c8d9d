import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import ElementPlus, { ElMessageBox } from 'element-plus'
import * as eyewear from '../../api/eyewear'
import type { EyewearPackage, OutsourceRecord } from '../../api/eyewear'
import { localToday } from '../../components/orders/lineArithmetic'
import { refuseUnexpected } from '../../testing/mockApi'
import OutsourcePage from './OutsourcePage.vue'
import PackagePage from './PackagePage.vue'
import SelectField from './SelectField.vue'

vi.mock('../../api/eyewear')

const shipment = (fields: Partial<OutsourceRecord>): OutsourceRecord => ({
  id: 1,
  processing_order_id: 12,
  factory_name: '明视加工中心',
  send_date: '2026-04-01',
  send_express: '顺丰',
  send_tracking_no: '',
  receive_date: '',
  receive_express: '',
  receive_tracking_no: '',
  qc_result: '',
  outsource_cost: 35.5,
  status: 'sent',
  created_at: '2026-04-01 09:30:00',
  ...fields,
})

const pack = (fields: Partial<EyewearPackage>): EyewearPackage => ({
  id: 1,
  name: '学生配镜套餐A',
  description: '',
  items_config: '[]',
  original_price: 1280,
  package_price: 899,
  status: 1,
  ...fields,
})

const ok = { success: true, message: '' }

beforeEach(() => {
  vi.restoreAllMocks()
  vi.resetAllMocks()
  refuseUnexpected(eyewear)
  document.body.innerHTML = ''
})

async function open(component: typeof OutsourcePage | typeof PackagePage): Promise<VueWrapper> {
  const wrapper = mount(component, { global: { plugins: [ElementPlus] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const cells = (wrapper: VueWrapper): string[][] =>
  wrapper.findAll('[data-testid="record-row"]').map((tr) => tr.findAll('td').map((td) => td.text()))

describe('outsourcing page', () => {
  it('lists every record with its texts, an unknown status as it is', async () => {
    vi.mocked(eyewear.listOutsourceTracking).mockResolvedValue({
      ...ok,
      data: [
        shipment({ id: 2, send_tracking_no: 'SF1001', receive_date: '2026-04-05', status: 'qc_fail' }),
        shipment({ id: 1, status: 'lost' }),
      ],
    })
    const wrapper = await open(OutsourcePage)
    expect(eyewear.listOutsourceTracking).toHaveBeenCalledWith()
    expect(wrapper.text()).toContain('外发加工管理')
    expect(cells(wrapper)).toEqual([
      ['#12', '明视加工中心', '2026-04-01', 'SF1001', '2026-04-05', '¥35.50', '质检不合格', '编辑'],
      ['#12', '明视加工中心', '2026-04-01', '-', '-', '¥35.50', 'lost', '编辑'],
    ])
  })

  it('shows its empty list', async () => {
    vi.mocked(eyewear.listOutsourceTracking).mockResolvedValue({ ...ok, data: [] })
    const wrapper = await open(OutsourcePage)
    expect(wrapper.get('[data-testid="record-empty"]').text()).toBe('暂无外发记录')
  })

  it('sends a new record sent today and lists again', async () => {
    vi.mocked(eyewear.listOutsourceTracking).mockResolvedValue({ ...ok, data: [] })
    vi.mocked(eyewear.saveOutsourceTracking).mockResolvedValue({ ...ok, message: '外发记录已创建' })
    const wrapper = await open(OutsourcePage)
    await wrapper.get('[data-testid="record-add"]').trigger('click')
    expect(wrapper.get('[data-testid="record-form"] h3').text()).toBe('新建外发记录')
    expect(wrapper.find('[data-testid="os-status"]').exists()).toBe(false)
    await wrapper.get('[data-testid="os-order-id"] input').setValue('7')
    await wrapper.get('[data-testid="os-factory"]').setValue('明视加工中心')
    await wrapper.get('[data-testid="os-cost"] input').setValue('42.5')
    await wrapper.get('[data-testid="record-save"]').trigger('click')
    await flushPromises()
    expect(eyewear.saveOutsourceTracking).toHaveBeenCalledWith({
      id: 0,
      processing_order_id: 7,
      factory_name: '明视加工中心',
      send_date: localToday(),
      send_express: '',
      send_tracking_no: '',
      receive_date: '',
      receive_express: '',
      receive_tracking_no: '',
      outsource_cost: 42.5,
      qc_result: '',
      status: 'sent',
    })
    expect(eyewear.listOutsourceTracking).toHaveBeenCalledTimes(2)
    expect(wrapper.find('[data-testid="record-form"]').exists()).toBe(false)
  })

  it('edits a listed record keeping its return courier and status', async () => {
    const listed = shipment({
      id: 5,
      receive_date: '2026-04-06',
      receive_express: '中通',
      receive_tracking_no: 'ZT88',
      status: 'received',
    })
    vi.mocked(eyewear.listOutsourceTracking).mockResolvedValue({ ...ok, data: [listed] })
    vi.mocked(eyewear.saveOutsourceTracking).mockResolvedValue({ ...ok, message: '外发记录已更新' })
    const wrapper = await open(OutsourcePage)
    await wrapper.get('[data-testid="record-edit"]').trigger('click')
    expect(wrapper.get('[data-testid="record-form"] h3').text()).toBe('编辑外发记录')
    wrapper.getComponent(SelectField).vm.$emit('update:modelValue', 'rework')
    await wrapper.get('[data-testid="record-save"]').trigger('click')
    await flushPromises()
    expect(eyewear.saveOutsourceTracking).toHaveBeenCalledWith({ ...listed, qc_result: 'rework' })
  })
})

describe('package page', () => {
  it('strikes the original price through beside the package price', async () => {
    vi.mocked(eyewear.listPackages).mockResolvedValue({
      ...ok,
      data: [
        pack({ id: 2, description: '镜架+1.60镜片' }),
        pack({ id: 1, name: '基础套餐', original_price: 0, package_price: 0 }),
      ],
    })
    const wrapper = await open(PackagePage)
    expect(wrapper.text()).toContain('配镜套餐')
    expect(cells(wrapper)).toEqual([
      ['学生配镜套餐A', '镜架+1.60镜片', '¥1280.00', '¥899.00', '编辑删除'],
      ['基础套餐', '-', '¥0.00', '¥0.00', '编辑删除'],
    ])
    const original = wrapper.get('[data-testid="package-original"]')
    expect(original.element.tagName).toBe('S')
    expect(original.text()).toBe('¥1280.00')
  })

  it.each([
    ['kept when the question is cancelled', false, { ...ok, message: '已删除' }, 0, 1],
    ['deleted and listed again', true, { ...ok, message: '已删除' }, 1, 2],
    ['listed again whatever the deletion answers', true, { success: false, message: 'database is locked' }, 1, 2],
  ])('a package is %s', async (_what, confirmed, answer, deletes, loads) => {
    vi.mocked(eyewear.listPackages).mockResolvedValue({ ...ok, data: [pack({ id: 9 })] })
    vi.mocked(eyewear.deletePackage).mockResolvedValue(answer)
    const confirm = vi
      .spyOn(ElMessageBox, 'confirm')
      .mockImplementation(() => (confirmed ? Promise.resolve('confirm') : Promise.reject(new Error('cancel'))) as never)
    const wrapper = await open(PackagePage)
    await wrapper.get('[data-testid="package-delete"]').trigger('click')
    await flushPromises()
    expect(confirm.mock.calls[0]?.[0]).toBe('确认删除此套餐？')
    expect(vi.mocked(eyewear.deletePackage).mock.calls).toEqual(deletes ? [[9]] : [])
    expect(eyewear.listPackages).toHaveBeenCalledTimes(loads)
  })

  it('opens a new package with the content suggestion and sends what was typed', async () => {
    vi.mocked(eyewear.listPackages).mockResolvedValue({ ...ok, data: [] })
    vi.mocked(eyewear.savePackage).mockResolvedValue({ ...ok, message: '套餐已保存' })
    const wrapper = await open(PackagePage)
    expect(wrapper.get('[data-testid="record-empty"]').text()).toBe('暂无套餐')
    await wrapper.get('[data-testid="record-add"]').trigger('click')
    expect(wrapper.get('[data-testid="record-form"] h3').text()).toBe('新建配镜套餐')
    expect(wrapper.get('[data-testid="pkg-name"]').attributes('placeholder')).toBe('如: 学生配镜套餐A')
    const items = wrapper.get('[data-testid="pkg-items"]')
    expect(items.attributes('placeholder')).toBe(
      '[{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}]',
    )
    expect((items.element as HTMLTextAreaElement).value).toBe('[]')
    await wrapper.get('[data-testid="pkg-name"]').setValue('学生配镜套餐A')
    await wrapper.get('[data-testid="pkg-original-price"] input').setValue('1280')
    await wrapper.get('[data-testid="pkg-package-price"] input').setValue('899.9')
    await items.setValue('镜架加镜片')
    await wrapper.get('[data-testid="record-save"]').trigger('click')
    await flushPromises()
    expect(eyewear.savePackage).toHaveBeenCalledWith({
      id: 0,
      name: '学生配镜套餐A',
      description: '',
      items_config: '镜架加镜片',
      original_price: 1280,
      package_price: 899.9,
    })
  })
})
