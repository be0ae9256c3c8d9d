import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import type { PsiResult } from '../api/psi'
import { useRecordPage, type RecordPage } from './useRecordPage'

const alerts: string[] = []
vi.mock('element-plus', () => ({
  ElMessageBox: { alert: (message: string) => (alerts.push(message), Promise.resolve()) },
}))

interface Rec {
  id: number
  name: string
}

function harness(list: () => Promise<PsiResult<Rec[]>>, save: (r: Rec) => Promise<PsiResult<unknown>>) {
  let page!: RecordPage<Rec>
  mount(
    defineComponent({
      setup() {
        page = useRecordPage<Rec>({ list, save, blank: () => ({ id: 0, name: '' }) })
        return () => h('div')
      },
    }),
  )
  return () => page
}

describe('record page life', () => {
  it.each([
    ['a refusal', { success: false, message: 'warehouse_id 必填' }, 'warehouse_id 必填', true, 1],
    ['a refusal without message', { success: false, message: '' }, '保存失败', true, 1],
    ['a success', { success: true, message: '已保存' }, null, false, 2],
  ])('after %s the form stays open or returns to a reloaded list', async (_what, answer, alert, open, loads) => {
    alerts.length = 0
    const list = vi.fn(async () => ({ success: true, message: '', data: [{ id: 1, name: 'a' }] }))
    const save = vi.fn(async () => answer)
    const page = harness(list, save)
    await flushPromises()
    page().openNew()
    page().form.value!.name = 'new'
    await page().save()
    expect(save).toHaveBeenCalledWith({ id: 0, name: 'new' })
    expect(alerts).toEqual(alert ? [alert] : [])
    expect(page().form.value !== null).toBe(open)
    expect(list).toHaveBeenCalledTimes(loads)
  })

  it('keeps the rows when a later list answer fails, and edits a copy of a row', async () => {
    const answers = [
      { success: true, message: '', data: [{ id: 1, name: 'a' }] },
      { success: false, message: 'database is locked' },
    ]
    const page = harness(
      async () => answers.shift()!,
      async () => ({ success: true, message: '' }),
    )
    await flushPromises()
    await page().load()
    expect(page().rows.value).toEqual([{ id: 1, name: 'a' }])
    page().openRow(page().rows.value[0])
    page().form.value!.name = 'changed'
    expect(page().rows.value[0].name).toBe('a')
    page().close()
    expect(page().form.value).toBeNull()
  })
})
