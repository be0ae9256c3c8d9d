// The category tree as the product page shows it.
import type { Category } from '../../api/masterData'

export interface CategoryRow {
  category: Category
  depth: number
  /** Indented label: full-width blanks per level, then "└ ". */
  label: string
}

const bySortThenId = (a: Category, b: Category) => a.sort_order - b.sort_order || a.id - b.id

/**
 * Children under their parent by sort order, then id; categories whose chain
 * does not reach the top level follow at depth 0.
 */
export function categoryTree(categories: Category[]): CategoryRow[] {
  const children = new Map<number, Category[]>()
  for (const c of categories) {
    const list = children.get(c.parent_id) ?? []
    list.push(c)
    children.set(c.parent_id, list)
  }
  const rows: CategoryRow[] = []
  const seen = new Set<number>()
  const walk = (parent: number, depth: number) => {
    for (const c of [...(children.get(parent) ?? [])].sort(bySortThenId)) {
      if (seen.has(c.id)) continue
      seen.add(c.id)
      rows.push({ category: c, depth, label: depth > 0 ? '\u3000'.repeat(depth) + '└ ' + c.name : c.name })
      walk(c.id, depth + 1)
    }
  }
  walk(0, 0)
  for (const c of [...categories].sort(bySortThenId)) {
    if (seen.has(c.id)) continue
    seen.add(c.id)
    rows.push({ category: c, depth: 0, label: c.name })
    walk(c.id, 1)
  }
  return rows
}

/** The category and every category below it. */
export function categoryWithDescendants(categories: Category[], id: number): Set<number> {
  const result = new Set<number>([id])
  let grew = true
  while (grew) {
    grew = false
    for (const c of categories) {
      if (!result.has(c.id) && result.has(c.parent_id)) {
        result.add(c.id)
        grew = true
      }
    }
  }
  return result
}

/** The full path of a category joined with "/". */
export function categoryPath(categories: Category[], id: number): string {
  const byId = new Map(categories.map((c) => [c.id, c]))
  const names: string[] = []
  const visited = new Set<number>()
  let current = byId.get(id)
  while (current && !visited.has(current.id)) {
    visited.add(current.id)
    names.unshift(current.name)
    current = byId.get(current.parent_id)
  }
  return names.join('/')
}
