import { describe, expect, it } from 'vitest'
import { h } from 'vue'
import { mount } from '@vue/test-utils'
import DigitalListFrame from './DigitalListFrame.vue'

interface Doc {
  id: number
  order_no: string
  status: number
  day: string
}

const docs: Doc[] = [
  { id: 1, order_no: 'D001', status: 1, day: '2024-05-01' },
  { id: 2, order_no: 'D002', status: 2, day: '2024-05-02' },
]
// The frame knows its rows as numbered documents; the page knows them whole.
type Row = { id: number }
const whole = (row: Row): Doc => docs.find((d) => d.id === row.id) as Doc
const open = (row: Row) => whole(row).status === 1

function frame(props: Record<string, unknown>) {
  return mount(DigitalListFrame, {
    props: {
      search: '',
      title: '单据',
      pageTestid: 'doc-page',
      testid: 'doc',
      placeholder: '搜索',
      newLabel: '新建',
      rows: docs,
      loading: false,
      statusOf: (row: Row) => (open(row) ? '待处理' : '已完成'),
      dateOf: (row: Row) => whole(row).day,
      emptyTitle: '暂无单据',
      emptyHint: '提示',
      ...props,
    },
    slots: {
      head: () => h('th', '客户'),
      default: ({ row }: { row: Row }) => h('td', `客户${row.id}`),
    },
  })
}

describe('the list of a digital document page', () => {
  it('shows each document by its number, the page cells, its status and date, then its actions', () => {
    const wrapper = frame({ canComplete: open })
    expect(wrapper.findAll('th').map((th) => th.text())).toEqual(['单号', '客户', '状态', '日期', '操作'])
    const rows = wrapper.findAll('[data-testid="doc-row"]')
    expect(rows.map((r) => r.attributes('data-order-no'))).toEqual(['D001', 'D002'])
    expect(rows[0].findAll('td').map((td) => td.text())).toEqual(['D001', '客户1', '待处理', '2024-05-01', '完成'])
    expect(rows[1].find('[data-testid="doc-status"]').text()).toBe('已完成')
    // 完成 only where the page allows it, with no title unless given
    expect(rows[1].find('[data-testid="doc-complete"]').exists()).toBe(false)
    expect(rows[0].find('[data-testid="doc-complete"]').attributes('title')).toBeUndefined()
  })

  it('opens and completes the document of the row clicked', async () => {
    const wrapper = frame({ canComplete: () => true })
    const second = wrapper.findAll('[data-testid="doc-row"]')[1]
    await second.find('[data-testid="doc-open"]').trigger('click')
    await second.find('[data-testid="doc-complete"]').trigger('click')
    expect(wrapper.emitted('open')).toEqual([[docs[1]]])
    expect(wrapper.emitted('complete')).toEqual([[docs[1]]])
  })

  it.each([
    // reading with documents already read: they stay shown
    [{ loading: true }, null, 2],
    [{ loading: true, rows: [] }, '加载中...', 0],
    // the search filters every document away: the empty hint, not the wait
    [{ loading: true, shown: [] }, '暂无单据提示', 0],
    [{ shown: [docs[1]] }, null, 1],
  ])('with %j shows %j and %i rows', (props, line, count) => {
    const wrapper = frame(props)
    const first = wrapper.find('tbody tr')
    if (line === null) expect(first.attributes('data-testid')).toBe('doc-row')
    else expect(first.text()).toBe(line)
    expect(wrapper.findAll('[data-testid="doc-row"]')).toHaveLength(count)
  })
})
