import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import * as books from '../../api/books'
import { answerNothing, stub } from '../../testing/mockApi'
import SealBackNotice from './SealBackNotice.vue'

vi.mock('../../api/books')

let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.useFakeTimers()
  vi.resetAllMocks()
  answerNothing(books)
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
})

const notice = () => wrapper!.find('[data-testid="seal-back-notice"]')

describe('SealBackNotice', () => {
  it('shows why the encrypted file could not be updated until a later sealing succeeds', async () => {
    const answers = [
      { failing: true, message: '加密备份失败: write /data/psi/tenants/001_甲.db: 磁盘空间不足' },
      { failing: true, message: '加密备份失败: write /data/psi/tenants/001_甲.db: 磁盘空间不足' },
      { failing: false, message: '' },
    ]
    stub(books.sealBackStatus, () => ({ success: true, message: '', data: answers.shift() }))
    wrapper = mount(SealBackNotice, { props: { interval: 1000 } })
    await flushPromises()
    expect(notice().exists()).toBe(true)
    expect(notice().text()).toContain('加密账套文件未能更新')
    expect(notice().text()).toContain('磁盘空间不足')

    await vi.advanceTimersByTimeAsync(1000)
    expect(notice().exists()).toBe(true)
    await vi.advanceTimersByTimeAsync(1000)
    expect(notice().exists()).toBe(false)
  })

  it('shows nothing while the sealing works or the question cannot be answered', async () => {
    stub(books.sealBackStatus, () => ({ success: true, message: '', data: { failing: false, message: '' } }))
    wrapper = mount(SealBackNotice)
    await flushPromises()
    expect(notice().exists()).toBe(false)
    wrapper.unmount()

    vi.mocked(books.sealBackStatus).mockRejectedValue(new Error('offline'))
    wrapper = mount(SealBackNotice)
    await flushPromises()
    expect(notice().exists()).toBe(false)
  })
})
