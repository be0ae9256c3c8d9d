// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { saveReported } from './sectionSave'

describe('a save of a member-detail section', () => {
  it.each([
    ['a success', () => Promise.resolve({ success: true, message: '回访记录已保存' }), true, []],
    ['a refusal', () => Promise.resolve({ success: false, message: 'member_id 必填' }), false, ['member_id 必填']],
    ['a refusal without text', () => Promise.resolve({ success: false, message: '' }), false, ['保存失败']],
    ['a thrown failure', () => Promise.reject(new Error('连接中断')), false, ['连接中断']],
  ])('reports %s', async (_what, save, done, reported) => {
    const messages: string[] = []
    expect(await saveReported(save, (m) => messages.push(m))).toBe(done)
    expect(messages).toEqual(reported)
  })
})
