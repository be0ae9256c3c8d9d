// The groups of the partner list: one per type in type order, then "未分类".
import type { PartnerType, PartnerWithTypes } from '../../api/masterData'

export interface PartnerGroup {
  key: string
  name: string
  partners: PartnerWithTypes[]
  active: number
  all: number
}

/** The types in their order: by sort order, then id. */
export const orderedTypes = (types: PartnerType[]): PartnerType[] =>
  [...types].sort((a, b) => a.sort_order - b.sort_order || a.id - b.id)

/** A partner with several types is listed in each; without "含停用" only active partners are listed. */
export function partnerGroups(
  types: PartnerType[],
  partners: PartnerWithTypes[],
  showDisabled: boolean,
): PartnerGroup[] {
  const groups = orderedTypes(types).map((t) => {
    const members = partners.filter((p) => (p.type_ids ?? []).includes(t.id))
    return {
      key: String(t.id),
      name: t.name,
      partners: members.filter((p) => showDisabled || p.status === 1),
      active: members.filter((p) => p.status === 1).length,
      all: members.length,
    }
  })
  const known = new Set(types.map((t) => t.id))
  const untyped = partners.filter((p) => !(p.type_ids ?? []).some((id) => known.has(id)))
  groups.push({
    key: 'none',
    name: '未分类',
    partners: untyped.filter((p) => showDisabled || p.status === 1),
    active: untyped.filter((p) => p.status === 1).length,
    all: untyped.length,
  })
  return groups
}
