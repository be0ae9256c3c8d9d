// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { Partner } from '../../api/masterData'
import { groupCustomers } from './customerGroups'

const customer = (id: number, category: string | undefined, status = 1): Partner => ({
  id,
  code: `C${id}`,
  name: `客户${id}`,
  contact: '',
  phone: '',
  address: '',
  remark: '',
  status,
  created_at: '',
  category_name: category,
})

describe('groupCustomers', () => {
  it.each([
    {
      name: 'groups in Chinese order, the ungrouped last',
      given: [customer(1, ''), customer(2, '批发'), customer(3, '零售'), customer(4, '会员'), customer(5, undefined)],
      want: [
        ['会员', [4]],
        ['零售', [3]],
        ['批发', [2]],
        ['未分类', [1, 5]],
      ],
    },
    {
      name: 'disabled customers are left out',
      given: [customer(1, '批发', 0), customer(2, '批发'), customer(3, '', 0)],
      want: [['批发', [2]]],
    },
    { name: 'no customers, no groups', given: [], want: [] },
  ])('$name', ({ given, want }) => {
    expect(groupCustomers(given).map((g) => [g.label, g.customers.map((c) => c.id)])).toEqual(want)
  })
})
