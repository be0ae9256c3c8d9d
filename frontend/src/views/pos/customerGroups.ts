// The till's customer choice: active customers grouped by their category,
// groups in Chinese order, those without a category last.
import type { Partner } from '../../api/masterData'

export interface CustomerGroup {
  label: string
  customers: Partner[]
}

export const kUngroupedLabel = '未分类'

export function groupCustomers(customers: Partner[]): CustomerGroup[] {
  const groups = new Map<string, Partner[]>()
  for (const customer of customers) {
    if (customer.status === 0) continue
    const name = (customer.category_name ?? '').trim()
    const list = groups.get(name) ?? []
    list.push(customer)
    groups.set(name, list)
  }
  const named = [...groups.keys()].filter((k) => k !== '').sort((a, b) => a.localeCompare(b, 'zh-Hans-CN'))
  const ordered = named.map((label) => ({ label, customers: groups.get(label) ?? [] }))
  const loose = groups.get('')
  if (loose) ordered.push({ label: kUngroupedLabel, customers: loose })
  return ordered
}
