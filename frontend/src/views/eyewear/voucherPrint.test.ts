import { afterEach, describe, expect, it, vi } from 'vitest'
import { PAGE_RULE, PAGE_RULE_ID, PRINT_ROOT_ID, fillPrintRoot, pageRuleElement, printVoucher } from './voucherPrint'

afterEach(() => {
  document.head.innerHTML = ''
  document.body.innerHTML = ''
  vi.useRealTimers()
})

function voucher(text: string): HTMLElement {
  const el = document.createElement('div')
  el.textContent = text
  return el
}

describe('printing a voucher', () => {
  it('keeps one page-rule element for 80 mm paper however often it prints', () => {
    pageRuleElement()
    pageRuleElement()
    const rules = document.querySelectorAll(`#${PAGE_RULE_ID}`)
    expect(rules).toHaveLength(1)
    expect(rules[0].textContent).toBe(PAGE_RULE)
    expect(PAGE_RULE).toBe('@media print { @page { size: 80mm auto; margin: 0; } }')
  })

  it('holds only a copy of the latest voucher in the print root', () => {
    const first = voucher('处方单 A')
    fillPrintRoot(first)
    fillPrintRoot(voucher('处方单 B'))
    const roots = document.querySelectorAll(`#${PRINT_ROOT_ID}`)
    expect(roots).toHaveLength(1)
    expect(roots[0].textContent).toBe('处方单 B')
    expect(first.parentElement).toBeNull()
  })

  it.each([
    ['when printing ends', true],
    ['1.5 s after the print call at the latest', false],
  ])('removes the copy %s', async (_when, fireAfterPrint) => {
    vi.useFakeTimers()
    const print = vi.fn(() => {
      if (fireAfterPrint) window.dispatchEvent(new Event('afterprint'))
    })
    vi.stubGlobal('print', print)
    let done = false
    void printVoucher(voucher('取件凭证')).then(() => (done = true))
    expect(document.getElementById(PRINT_ROOT_ID)?.textContent).toBe('取件凭证')
    expect(print).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(50)
    expect(print).toHaveBeenCalledOnce()
    if (!fireAfterPrint) {
      expect(document.getElementById(PRINT_ROOT_ID)).not.toBeNull()
      await vi.advanceTimersByTimeAsync(1500)
    }
    await vi.advanceTimersByTimeAsync(0)
    expect(done).toBe(true)
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull()
    expect(document.querySelectorAll(`#${PAGE_RULE_ID}`)).toHaveLength(1)
  })
})
