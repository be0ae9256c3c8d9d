import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import * as eyewear from '../../api/eyewear'
import type { MemberVisit } from '../../api/eyewear'
import { refuseUnexpected } from '../../testing/mockApi'
import MemberEyewearBlock from './MemberEyewearBlock.vue'

vi.mock('../../api/eyewear')

const ok = <T>(data: T) => Promise.resolve({ success: true, message: '', data })
const visit: MemberVisit = {
  id: 1,
  member_id: 7,
  visit_date: '2026-04-01',
  visit_type: 'visit',
  content: '已电话回访',
  next_visit_date: '',
  operator: '',
  created_at: '',
} as MemberVisit

beforeEach(() => {
  vi.resetAllMocks()
  refuseUnexpected(eyewear)
  vi.mocked(eyewear.getCustomerEyewear).mockImplementation(() => ok(null) as never)
  vi.mocked(eyewear.listPrescriptions).mockImplementation(() => ok([]))
  vi.mocked(eyewear.listMemberVisits).mockImplementation(() => ok([]))
  vi.mocked(eyewear.listVisionExams).mockImplementation(() => ok([]))
})

async function block() {
  const wrapper = mount(MemberEyewearBlock, { props: { member: { id: 7 } }, global: { plugins: [ElementPlus] } })
  await flushPromises()
  return wrapper
}

describe('the sections of the member eyewear block', () => {
  it('shows a refused visit on the message line and keeps its form open', async () => {
    vi.mocked(eyewear.saveMemberVisit).mockResolvedValue({ success: false, message: 'member_id 必填' })
    const wrapper = await block()
    await wrapper.get('[data-testid="member-visit-add"]').trigger('click')
    await wrapper.get('[data-testid="member-visit-content"]').setValue('复查提醒')
    await wrapper.get('[data-testid="member-visit-save"]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-testid="member-eyewear-message"]').text()).toBe('member_id 必填')
    expect(wrapper.find('[data-testid="member-visit-form"]').exists()).toBe(true)
    expect(wrapper.find('[data-testid="member-visit-add"]').exists()).toBe(false)
  })

  it('closes a saved visit form and reads the visits again', async () => {
    vi.mocked(eyewear.saveMemberVisit).mockResolvedValue({ success: true, message: '' })
    const wrapper = await block()
    await wrapper.get('[data-testid="member-visit-add"]').trigger('click')
    await wrapper.get('[data-testid="member-visit-content"]').setValue('已电话回访')
    vi.mocked(eyewear.listMemberVisits).mockImplementation(() => ok([visit]))
    await wrapper.get('[data-testid="member-visit-save"]').trigger('click')
    await flushPromises()
    expect(vi.mocked(eyewear.saveMemberVisit).mock.calls[0][0]).toMatchObject({ member_id: 7, content: '已电话回访' })
    expect(wrapper.find('[data-testid="member-visit-form"]').exists()).toBe(false)
    expect(wrapper.findAll('[data-testid="member-visit-row"]').map((tr) => tr.findAll('td')[2].text())).toEqual([
      '已电话回访',
    ])
  })

  it('cancels the exam form without saving', async () => {
    const wrapper = await block()
    await wrapper.get('[data-testid="member-exam-add"]').trigger('click')
    await wrapper.get('[data-testid="member-exam-cancel"]').trigger('click')
    expect(wrapper.find('[data-testid="member-exam-form"]').exists()).toBe(false)
    expect(wrapper.find('[data-testid="member-exam-add"]').exists()).toBe(true)
    expect(eyewear.saveVisionExam).not.toHaveBeenCalled()
  })
})
