// Sorting of client-side lists by a clicked column header.
import { computed, ref, type ComputedRef } from 'vue'

/** The direction a column header asks for; null keeps the server's order. */
export type SortOrder = 'ascending' | 'descending' | null

const collator = new Intl.Collator('zh-CN', { numeric: true })

const isEmpty = (value: unknown): boolean => value === null || value === undefined || value === ''

/**
 * Compares two cell values ascending: numbers numerically, texts by Chinese
 * collation. Empty values are not compared here (see `sortRows`).
 */
export function compareCells(a: unknown, b: unknown): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b
  return collator.compare(String(a), String(b))
}

/**
 * The rows ordered by `value` of each row; empty values come last in either
 * direction and equal values keep their order. Without an order the rows are
 * returned as they are.
 */
export function sortRows<T>(rows: readonly T[], value: (row: T) => unknown, order: SortOrder): T[] {
  if (!order) return [...rows]
  const sign = order === 'ascending' ? 1 : -1
  return rows
    .map((row, index) => ({ row, index, key: value(row) }))
    .sort((x, y) => {
      const ex = isEmpty(x.key)
      const ey = isEmpty(y.key)
      if (ex || ey) return ex === ey ? x.index - y.index : ex ? 1 : -1
      return sign * compareCells(x.key, y.key) || x.index - y.index
    })
    .map((entry) => entry.row)
}

/** A table's header sort (`sortable="custom"` columns, `@sort-change`). */
export interface HeaderSortChange {
  prop: string | null
  order: SortOrder
}

/**
 * The rows sorted by the column whose header was clicked last, for a table
 * whose columns are `sortable="custom"` and whose `sort-change` goes to
 * `onSortChange`. Sorting happens before paging, so it orders every page.
 */
export function useClientSort<T>(rows: () => readonly T[]): {
  sorted: ComputedRef<T[]>
  onSortChange: (change: HeaderSortChange) => void
} {
  const sort = ref<{ prop: string; order: SortOrder }>({ prop: '', order: null })
  const sorted = computed(() =>
    sortRows(rows(), (row) => (row as Record<string, unknown>)[sort.value.prop], sort.value.order),
  )
  const onSortChange = (change: HeaderSortChange) =>
    (sort.value = { prop: change.prop ?? '', order: change.prop ? change.order : null })
  return { sorted, onSortChange }
}
