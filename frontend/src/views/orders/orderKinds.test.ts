// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { withinDates } from './orderKinds'

describe('order list dates', () => {
  it('keeps both bounds and leaves empty bounds open', () => {
    const rows = ['2026-01-01', '2026-01-02', '2026-01-03'].map((order_date) => ({ order_date }))
    expect(withinDates(rows, '2026-01-02', '2026-01-03').length).toBe(2)
    expect(withinDates(rows, '', '2026-01-01').length).toBe(1)
    expect(withinDates(rows, '', '').length).toBe(3)
  })
})
