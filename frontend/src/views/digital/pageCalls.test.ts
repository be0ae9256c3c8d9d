import { describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import type { PsiResult } from '../../api/psi'
import { useDocumentList } from './pageCalls'

/** A page over a list that answers the search words it was read with. */
function page() {
  const asked: string[] = []
  let list!: ReturnType<typeof useDocumentList<string>>
  mount(
    defineComponent({
      setup() {
        list = useDocumentList(async (search: string): Promise<PsiResult<string[]>> => {
          asked.push(search)
          return search === '坏'
            ? { success: false, message: '加载失败' }
            : { success: true, message: '', data: [search] }
        })
        return () => h('div')
      },
    }),
  )
  return { asked, list }
}

const refused = async (): Promise<PsiResult<null>> => ({ success: false, message: '单据已完成' })
const done = async (): Promise<PsiResult<null>> => ({ success: true, message: '' })

describe('the list of a document page', () => {
  it('is read once mounted and again with new search words; a failure shows in the notice line', async () => {
    const { asked, list } = page()
    await flushPromises()
    list.search.value = '坏'
    await flushPromises()
    expect(asked).toEqual(['', '坏'])
    expect(list.rows.value).toEqual([''])
    expect(list.notice.value).toBe('加载失败')
  })

  it('shows a refused action in the notice line and reads again only after a done one, clearing it', async () => {
    const { asked, list } = page()
    await flushPromises()
    await list.run({ call: refused, args: [], failed: '操作失败' })
    expect(list.notice.value).toBe('单据已完成')
    expect(asked).toEqual([''])
    await list.run({ call: done, args: [], failed: '操作失败' })
    expect(list.notice.value).toBe('')
    expect(asked).toEqual(['', ''])
  })
})
