// Reading the CSV files the pages save, as the browser tests check them.
import assert from 'node:assert/strict'

/** Reads CSV text (quoted cells with doubled quotes, commas, line feeds) into rows. */
export function parseCsv(text) {
  const rows = []
  let row = []
  let cell = ''
  let quoted = false
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"'
        i++
      } else if (c === '"') quoted = false
      else cell += c
    } else if (c === '"') quoted = true
    else if (c === ',') {
      row.push(cell)
      cell = ''
    } else if (c === '\n') {
      row.push(cell)
      rows.push(row)
      row = []
      cell = ''
    } else cell += c
  }
  assert.equal(cell + row.join(''), '', 'the file ends with a line feed')
  return rows
}
