// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { partnerGroups } from './partnerGroups'

const type = (id: number, name: string, sort_order: number) => ({
  id,
  name,
  sort_order,
  code: '',
  built_in: 0,
  created_at: '',
})
const partner = (id: number, name: string, type_ids: number[], status = 1) => ({
  id,
  name,
  type_ids,
  status,
  code: '',
  contact: '',
  phone: '',
  address: '',
  remark: '',
  created_at: '',
  type_names: null,
})

describe('partner groups', () => {
  const types = [type(1, '客户', 1), type(2, '供应商', 0)]
  const partners = [partner(1, '甲', [1, 2]), partner(2, '乙', [1], 0), partner(3, '丙', [])]
  it('lists a partner in each of its groups and counts active/all', () => {
    const groups = partnerGroups(types, partners, false)
    expect(groups.map((g) => [g.name, g.partners.map((p) => p.name), g.active, g.all])).toEqual([
      ['供应商', ['甲'], 1, 1],
      ['客户', ['甲'], 1, 2],
      ['未分类', ['丙'], 1, 1],
    ])
  })
  it('shows disabled partners on request', () => {
    expect(partnerGroups(types, partners, true)[1].partners.map((p) => p.name)).toEqual(['甲', '乙'])
  })
})
