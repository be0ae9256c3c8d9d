// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { useShownRows } from './useShownRows'

interface Row {
  name: string
  code?: string | null
  status: number
}

const rows: Row[] = [
  { name: 'Cash', code: 'CASH', status: 1 },
  { name: '银行卡', code: null, status: 1 },
  { name: '旧卡', code: 'old', status: 0 },
]

describe('the rows a master-data list shows', () => {
  it.each([
    { search: '', withDisabled: false, shown: ['Cash', '银行卡'] },
    { search: '', withDisabled: true, shown: ['Cash', '银行卡', '旧卡'] },
    { search: '  cash ', withDisabled: false, shown: ['Cash'] },
    { search: 'OLD', withDisabled: false, shown: [] },
    { search: 'OLD', withDisabled: true, shown: ['旧卡'] },
    { search: '卡', withDisabled: true, shown: ['银行卡', '旧卡'] },
  ])('search "$search", disabled too: $withDisabled', ({ search, withDisabled, shown }) => {
    const list = useShownRows(ref(rows), (r) => [r.name, r.code])
    list.search.value = search
    list.showDisabled.value = withDisabled
    expect(list.visible.value.map((r) => r.name)).toEqual(shown)
  })
})
