// Printing a voucher through the browser on 80 mm paper: one page-rule style
// element kept in the head, and a print root in the body holding a copy of
// the voucher until printing ends.

export const PAGE_RULE_ID = 'eyewear-print-page-rule'
export const PRINT_ROOT_ID = 'eyewear-print-root'
export const PAGE_RULE = '@media print { @page { size: 80mm auto; margin: 0; } }'

/** How long after the print call returns the copy stays at most. */
const REMOVE_AFTER_MS = 1500
/** The pause before the print dialog opens, so the copy is laid out. */
const OPEN_AFTER_MS = 50

/** The page-rule element, created on first use and reused afterwards. */
export function pageRuleElement(doc: Document = document): HTMLStyleElement {
  const found = doc.getElementById(PAGE_RULE_ID)
  if (found instanceof HTMLStyleElement) return found
  found?.remove()
  const style = doc.createElement('style')
  style.id = PAGE_RULE_ID
  style.textContent = PAGE_RULE
  doc.head.appendChild(style)
  return style
}

/** The print root holding only a copy of `source`. */
export function fillPrintRoot(source: HTMLElement, doc: Document = document): HTMLElement {
  let root = doc.getElementById(PRINT_ROOT_ID)
  if (!root) {
    root = doc.createElement('div')
    root.id = PRINT_ROOT_ID
    doc.body.appendChild(root)
  }
  root.replaceChildren(source.cloneNode(true))
  return root
}

/** Removes the print root with its copy. */
export const clearPrintRoot = (doc: Document = document): void => doc.getElementById(PRINT_ROOT_ID)?.remove()

/**
 * Prints a copy of `source`; resolves once the copy is gone again (when
 * printing ends, at the latest 1.5 s after the print call returns).
 */
export function printVoucher(source: HTMLElement): Promise<void> {
  pageRuleElement()
  fillPrintRoot(source)
  return new Promise((resolve) => {
    let done = false
    let timer: ReturnType<typeof setTimeout> | undefined
    const finish = () => {
      if (done) return
      done = true
      if (timer !== undefined) clearTimeout(timer)
      window.removeEventListener('afterprint', finish)
      clearPrintRoot()
      resolve()
    }
    setTimeout(() => {
      window.addEventListener('afterprint', finish)
      try {
        window.print()
      } catch {
        // no print dialog: the copy goes at once
        finish()
        return
      }
      timer = setTimeout(finish, REMOVE_AFTER_MS)
    }, OPEN_AFTER_MS)
  })
}
