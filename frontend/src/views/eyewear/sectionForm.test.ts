// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useSectionForm } from './sectionSave'

describe('the new-record form of a member-detail section', () => {
  it('stays open with the failure reported, and closes once a save goes through', async () => {
    const reported: string[] = []
    let saved = 0
    const { form, saving, store } = useSectionForm<{ content: string }>(
      (m) => reported.push(m),
      () => saved++,
    )
    form.value = { content: '复查' }
    const refused = store(() => Promise.resolve({ success: false, message: '请填写回访内容' }))
    expect(saving.value).toBe(true)
    await refused
    expect([saving.value, form.value, reported, saved]).toEqual([false, { content: '复查' }, ['请填写回访内容'], 0])

    await store(() => Promise.resolve({ success: true, message: '' }))
    expect([saving.value, form.value, reported.length, saved]).toEqual([false, null, 1, 1])
  })
})
