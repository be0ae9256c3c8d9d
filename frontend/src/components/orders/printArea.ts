// Printing one element through the browser: a print-only copy of it with its
// own page rule, removed again after printing.
import { toBlob } from 'html-to-image'
import { downloadBlob } from './csvDownload'

/** The page rule of a print mode: A4, A4 landscape for the bill, else the paper width. */
export function pageRule(mode: string, paperWidth: number): string {
  if (mode === 'a4') return 'A4'
  if (mode === 'form') return 'A4 landscape'
  return `${paperWidth}mm auto`
}

/** Prints a copy of `source` alone on pages of `size`. */
export function printElement(source: HTMLElement, size: string): void {
  const area = document.createElement('div')
  area.className = 'psi-print-area'
  area.appendChild(source.cloneNode(true))
  const style = document.createElement('style')
  style.textContent =
    `@media screen { .psi-print-area { display: none; } }\n` +
    `@media print { @page { size: ${size}; margin: 0; } body > *:not(.psi-print-area) { display: none !important; } }`
  document.head.appendChild(style)
  document.body.appendChild(area)
  const cleanup = () => {
    area.remove()
    style.remove()
    window.removeEventListener('afterprint', cleanup)
  }
  window.addEventListener('afterprint', cleanup)
  try {
    window.print()
  } finally {
    // print() returns once the dialog is done in most browsers; afterprint covers the rest.
    cleanup()
  }
}

/** A PNG of the element on white at `scale` times the screen's pixel ratio. */
export async function elementPng(element: HTMLElement, scale: number): Promise<Blob> {
  const blob = await toBlob(element, {
    pixelRatio: (window.devicePixelRatio || 1) * scale,
    backgroundColor: '#ffffff',
  })
  if (!blob) throw new Error('无法生成图片')
  return blob
}

/** Puts a PNG on the clipboard; false when the clipboard cannot take images. */
export async function copyPng(blob: Blob): Promise<boolean> {
  if (!navigator.clipboard?.write || typeof ClipboardItem === 'undefined') return false
  try {
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })])
    return true
  } catch {
    return false
  }
}

export const savePng = (blob: Blob, fileName: string): void => downloadBlob(blob, fileName)
