// Widths of the table columns that hold chips or a row's buttons, computed
// from their words in the font the page is drawn with: a chip or a button is
// never cut by an ellipsis and a row's buttons keep to one line, whichever
// font the system supplies for the page's font list.

/** The words of the small tables, chips and buttons are 12px. */
const FONT_SIZE = 12
/** The left and right padding of a small table's cell, and its right border. */
const CELL_EDGES = 8 + 8 + 1
/** A chip's left and right padding and borders (the default tag size). */
const CHIP_EDGES = 9 + 9 + 2
/** A small link button's left and right padding and borders. */
const BUTTON_EDGES = 2 + 2 + 2
/** The room between two buttons of a row: the left margin of a `row-actions` column's later buttons (base.css). */
const BUTTON_GAP = 8
/** Room for rounding and sub-pixel text. */
const SLACK = 2

let context: CanvasRenderingContext2D | null | undefined

function pageFont(): string {
  const family = typeof document === 'undefined' ? '' : getComputedStyle(document.body).fontFamily
  return `${FONT_SIZE}px ${family || 'sans-serif'}`
}

/** The width of `text` in the page's 12px font; without a canvas, an estimate that errs on the wide side. */
export function textWidth(text: string): number {
  if (context === undefined)
    context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d')
  if (context) {
    context.font = pageFont()
    return context.measureText(text).width
  }
  let width = 0
  for (const ch of text) width += ch.charCodeAt(0) > 0x2e7f ? FONT_SIZE : FONT_SIZE * 0.62
  return width
}

/** The width of a column whose cells each hold one chip with one of `labels`. */
export function chipColumnWidth(labels: readonly string[]): number {
  const widest = Math.max(0, ...labels.map(textWidth))
  return Math.ceil(widest + CHIP_EDGES + CELL_EDGES + SLACK)
}

/**
 * The width of a `row-actions` column whose cells hold a row of small link
 * buttons, the labels of one of `rows` (the widest counts).
 */
export function buttonsColumnWidth(rows: readonly (readonly string[])[]): number {
  const rowWidth = (labels: readonly string[]) =>
    labels.reduce((sum, label) => sum + textWidth(label) + BUTTON_EDGES, 0) +
    BUTTON_GAP * Math.max(0, labels.length - 1)
  const widest = Math.max(0, ...rows.map(rowWidth))
  return Math.ceil(widest + CELL_EDGES + SLACK)
}

/**
 * The width of a column whose cells each show one of `texts` on one line,
 * kept between `min` and `max`.
 */
export function textColumnWidth(texts: readonly string[], min = 0, max = Infinity): number {
  const widest = Math.max(0, ...texts.map(textWidth))
  return Math.min(max, Math.max(min, Math.ceil(widest + CELL_EDGES + SLACK)))
}

/**
 * The widths of columns that share `room`: each gets what it asks for in
 * `wants` while together they fit; otherwise the widest give up room first,
 * down to one width they then all keep, and none goes below `min`.
 */
export function shareRoom(wants: readonly number[], room: number, min = 0): number[] {
  const total = wants.reduce((sum, want) => sum + want, 0)
  if (total <= room) return [...wants]
  // The one width the widest are cut to: the columns narrower than it keep
  // theirs, the others share what is left equally.
  const ascending = [...wants].sort((a, b) => a - b)
  let left = room
  let cap = min
  for (const [i, want] of ascending.entries()) {
    const share = left / (ascending.length - i)
    if (want > share) {
      cap = Math.floor(share)
      break
    }
    left -= want
  }
  return wants.map((want) => Math.max(min, Math.min(want, cap)))
}
