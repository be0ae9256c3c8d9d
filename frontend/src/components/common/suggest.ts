// The choice logic of the search pickers: which options a typed text shows,
// which option a typed text names, and moving the highlighted row.

export interface SuggestEntry {
  id: number
  name: string
  /** The second text of a row: a code, barcode, phone or number. */
  second?: string
}

/** The options whose name contains the text, ignoring case; all for empty text. */
export function matchingOptions<T extends { name: string }>(options: T[], text: string): T[] {
  const needle = text.trim().toLowerCase()
  if (!needle) return options
  return options.filter((o) => o.name.toLowerCase().includes(needle))
}

/** The id of the option named exactly by the text, else 0. */
export function exactOptionId(options: { id: number; name: string }[], text: string): number {
  return options.find((o) => o.name === text)?.id ?? 0
}

/** The highlighted row after an arrow key: wraps around, -1 for an empty list. */
export function moveHighlight(index: number, delta: 1 | -1, length: number): number {
  if (length <= 0) return -1
  if (index < 0) return delta > 0 ? 0 : length - 1
  return (index + delta + length) % length
}
