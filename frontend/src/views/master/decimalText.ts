// Typed numbers of the product page and its dialogs: an optional minus
// sign, digits and one decimal point.

/** The typed text with every other character removed: a minus only in front, only the first point. */
export function decimalText(typed: string | number | null | undefined): string {
  const text = String(typed ?? '')
  let result = ''
  let point = false
  for (const ch of text) {
    if (ch >= '0' && ch <= '9') result += ch
    else if (ch === '-' && result === '') result += ch
    else if (ch === '.' && !point) {
      point = true
      result += ch
    }
  }
  return result
}

/** Reads a typed number; an empty or partial entry ("-", ".", "-.") is 0. */
export function decimalValue(typed: string | number | null | undefined): number {
  const value = Number(decimalText(typed))
  return Number.isFinite(value) ? value : 0
}
