// Tables saved as CSV files through the browser's download.

function cellText(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value)
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text
}

/**
 * The CSV text of a header row and data rows, with a byte-order mark for
 * spreadsheet programs; each row ends with `lineEnd`.
 */
export function csvText(header: string[], rows: unknown[][], lineEnd = '\r\n'): string {
  return '\uFEFF' + [header, ...rows].map((row) => row.map(cellText).join(',')).join(lineEnd) + lineEnd
}

/** Saves a blob under a file name through a download link. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob)
  const link = document.createElement('a')
  link.href = url
  link.download = fileName
  document.body.appendChild(link)
  link.click()
  link.remove()
  setTimeout(() => URL.revokeObjectURL(url), 0)
}

/** Saves a table as a CSV file. */
export function downloadCsv(fileName: string, header: string[], rows: unknown[][], lineEnd = '\r\n'): void {
  downloadBlob(new Blob([csvText(header, rows, lineEnd)], { type: 'text/csv;charset=utf-8' }), fileName)
}
