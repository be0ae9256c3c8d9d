import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import ShareMarkCell from './ShareMarkCell.vue'
import { shareMark, useShareMarks } from './shareMarks'

const listMyShares = vi.hoisted(() => vi.fn())
vi.mock('../../api/share', () => ({ listMyShares, revokeShare: vi.fn() }))

const HOSTILE = '<img src=x onerror=alert(1)>'

describe('ShareMarkCell', () => {
  it('shows a hostile name of the receiving merchant as text', () => {
    const mark = shareMark({ id: 1, title: '销售单 SO1', created_at: 'x', received_at: 'y', received_by_name: HOSTILE })
    const cell = mount(ShareMarkCell, { props: { mark } })
    expect(cell.find('img').exists()).toBe(false)
    expect(cell.find('.share-mark--received').text()).toBe('已被 ' + HOSTILE + ' 收单')
  })

  it('offers revoking a share, received or not, and nothing without one', () => {
    const shared = mount(ShareMarkCell, { props: { mark: shareMark({ id: 1, title: 'SO1', created_at: '' }) } })
    expect(shared.find('[data-testid="share-revoke"]').exists()).toBe(true)
    const received = mount(ShareMarkCell, {
      props: { mark: shareMark({ id: 1, title: 'SO1', created_at: '', received_at: 'y', received_by_name: 'A' }) },
    })
    expect(received.find('[data-testid="share-revoke"]').exists()).toBe(true)
    const none = mount(ShareMarkCell, { props: { mark: shareMark(undefined) } })
    expect(none.find('[data-testid="share-revoke"]').exists()).toBe(false)
    expect(none.text()).toBe('—')
  })
})

describe('useShareMarks', () => {
  it.each([
    ['a refusal', () => Promise.resolve({ success: false, message: '请先登录账号' })],
    ['a thrown failure', () => Promise.reject(new Error('offline'))],
    ['data that is no list', () => Promise.resolve({ success: true, message: '', data: { items: [] } })],
  ])('%s leaves every order unmarked', async (_why, answer) => {
    listMyShares.mockReset()
    listMyShares.mockResolvedValueOnce({
      success: true,
      message: '',
      data: [{ id: 1, title: '销售单 SO1', created_at: 'a' }],
    })
    const marks = useShareMarks()
    await marks.load()
    expect(marks.markOf('SO1').kind).toBe('shared')
    listMyShares.mockImplementationOnce(answer)
    await marks.load()
    expect(marks.markOf('SO1')).toEqual({ kind: 'none', text: '—' })
    expect(marks.markOf('')).toEqual({ kind: 'none', text: '—' })
  })

  it('keeps the answer of the latest load when an earlier one answers last', async () => {
    listMyShares.mockReset()
    let first: (value: unknown) => void = () => undefined
    listMyShares.mockImplementationOnce(() => new Promise((resolve) => (first = resolve)))
    listMyShares.mockResolvedValueOnce({ success: true, message: '', data: [] })
    const marks = useShareMarks()
    const slow = marks.load()
    await marks.load()
    first({ success: true, message: '', data: [{ id: 1, title: '销售单 SO1', created_at: 'a' }] })
    await slow
    expect(marks.markOf('SO1').kind).toBe('none')
  })
})
