// The rows a master-data list shows: the enabled ones, or all of them with
// "含停用", whose texts hold the search words (case folded).
import { computed, ref, type Ref } from 'vue'

export function useShownRows<T extends { status: number }>(
  rows: Ref<T[]>,
  textsOf: (row: T) => (string | null | undefined)[],
) {
  const search = ref('')
  const showDisabled = ref(false)
  const visible = computed(() => {
    const needle = search.value.trim().toLowerCase()
    return rows.value.filter(
      (row) =>
        (showDisabled.value || row.status === 1) &&
        (!needle || textsOf(row).some((v) => (v ?? '').toLowerCase().includes(needle))),
    )
  })
  return { search, showDisabled, visible }
}
