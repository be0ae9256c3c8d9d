// What the entity picker searches and how it lists each kind of record.
import { listCustomers, listProducts, listSuppliers, listWarehouses } from '../../api/masterData'
import { listMembers } from '../../api/members'
import type { PsiResult } from '../../api/psi'
import { matchingOptions, type SuggestEntry } from './suggest'

export type EntityKind = 'product' | 'customer' | 'supplier' | 'warehouse' | 'member'

export type EntityRecord = Record<string, unknown> & { id: number; name: string }

const text = (value: unknown): string => (typeof value === 'string' ? value : '')

/** The second text of a row: code or barcode; phone; phone or member number. */
export function secondText(kind: EntityKind, record: EntityRecord): string {
  switch (kind) {
    case 'product':
      return text(record.code) || text(record.barcode)
    case 'customer':
    case 'supplier':
      return text(record.phone)
    case 'member':
      return text(record.phone) || text(record.member_no)
    default:
      return ''
  }
}

export const entityEntry = (kind: EntityKind, record: EntityRecord): SuggestEntry => ({
  id: record.id,
  name: record.name,
  second: secondText(kind, record),
})

/** The records of a kind found for a typed text. */
export async function searchEntities(kind: EntityKind, keyword: string): Promise<EntityRecord[]> {
  let answer: PsiResult<unknown[]>
  switch (kind) {
    case 'product':
      answer = await listProducts(keyword)
      break
    case 'customer':
      answer = await listCustomers(keyword)
      break
    case 'supplier':
      answer = await listSuppliers(keyword)
      break
    case 'member':
      answer = await listMembers({ keyword })
      break
    case 'warehouse': {
      const all = await listWarehouses()
      return matchingOptions((all.data ?? []) as unknown as EntityRecord[], keyword)
    }
  }
  if (!answer.success) throw new Error(answer.message || '搜索失败')
  return (answer.data ?? []) as unknown as EntityRecord[]
}
