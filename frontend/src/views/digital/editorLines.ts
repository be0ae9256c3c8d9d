// What the digital editors do with their lines and pickers: the lines of a
// draft added and removed, a picked product taken into a line, and the text
// a picked record carries.
import { computed, type Ref } from 'vue'
import type { PickedProduct } from './ProductLinePicker.vue'

/**
 * The lines a draft keeps under `key` (none while the editor is closed or
 * the draft has none): `add` appends a `blank` line, `remove` drops the line
 * at a place.
 */
export function useDraftLines<K extends string, L, D extends { [P in K]: L[] | null }>(
  editing: Ref<D | null>,
  key: K,
  blank: () => L,
) {
  const lines = computed<L[]>(() => editing.value?.[key] ?? [])
  function add(): void {
    if (editing.value) editing.value[key] = [...lines.value, blank()] as D[K]
  }
  function remove(index: number): void {
    if (editing.value) editing.value[key] = lines.value.filter((_, i) => i !== index) as D[K]
  }
  return { lines, add, remove }
}

/** A line of an editor that names a product. */
export interface ProductLine {
  product_id: number
  product_name: string
}

/** The line takes the picked product; answers whether a product was picked (not cleared). */
export function takeProduct(line: ProductLine, product: PickedProduct): boolean {
  line.product_id = product.id
  line.product_name = product.name
  return product.id > 0
}

/** The text a picked record holds under `key` ('' for none). */
export function recordText(record: Record<string, unknown> | null, key: string): string {
  const value = record?.[key]
  return typeof value === 'string' ? value : ''
}
