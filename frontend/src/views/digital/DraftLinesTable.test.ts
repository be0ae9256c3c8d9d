import { describe, expect, it } from 'vitest'
import { h } from 'vue'
import { mount } from '@vue/test-utils'
import DraftLinesTable from './DraftLinesTable.vue'

function table(props: Record<string, unknown>) {
  return mount(DraftLinesTable, {
    props: { lines: ['甲', '乙'], heads: ['名称', { label: '小计', right: true }], lineTestid: 'doc-line', ...props },
    slots: { default: ({ line, index }: { line: unknown; index: number }) => h('td', `${index}:${String(line)}`) },
  })
}

const rowTexts = (wrapper: ReturnType<typeof table>) =>
  wrapper.findAll('tbody tr').map((tr) => tr.findAll('td').map((td) => [td.text(), td.attributes('colspan') ?? '']))

describe('the lines of a digital editor', () => {
  it('heads the columns and ends each line with its delete button where it may go', async () => {
    const wrapper = table({ canRemove: (i: number) => i > 0 })
    expect(wrapper.findAll('th').map((th) => [th.text(), th.classes()])).toEqual([
      ['名称', []],
      ['小计', ['right']],
      ['', []],
    ])
    const rows = wrapper.findAll('[data-testid="doc-line"]')
    expect(rows.map((r) => r.findAll('td').length)).toEqual([2, 2])
    expect(rows[0].find('button').exists()).toBe(false)
    await rows[1].find('button[title="删除"]').trigger('click')
    expect(wrapper.emitted('remove')).toEqual([[1]])
  })

  it.each([
    // a read-only table: no delete column, the hint spans the heads alone
    [{ lines: [], removable: false, emptyText: '暂无', emptyFirst: true }, [[['暂无', '2']]]],
    [{ lines: [], emptyText: '暂无' }, [[['暂无', '3']]]],
    // the hint stands before or after the lines, and only where there are none
    [{ emptyText: '暂无', removable: false }, [[['0:甲', '']], [['1:乙', '']]]],
    [{ lines: [] }, []],
  ])('with %j shows the rows %j', (props, rows) => {
    expect(rowTexts(table(props))).toEqual(rows)
  })
})
