import { describe, expect, it } from 'vitest'
import { cellText, daysLeft, daysLeftView, isExpired, stockTotals } from './locationStock'

describe('location stock texts', () => {
  it.each([
    ['A-01-1-001', '001号盒', '001号盒 (A-01-1-001)'],
    ['', '散货区', '散货区'],
    ['', '', '-'],
    ['B-2', '', '(B-2)'],
  ])('cell code %j and name %j show as %j', (code, name, text) => {
    expect(cellText({ location_code: code, location_name: name })).toBe(text)
  })

  it.each([
    ['2026-12-14', '2026-12-15', true],
    ['2026-12-15', '2026-12-15', false],
    ['2027-01-01', '2026-12-15', false],
    ['', '2026-12-15', false],
  ])('expiry %j on %j is expired: %j', (expire, today, expired) => {
    expect(isExpired(expire, today)).toBe(expired)
  })

  it('sums quantities and counts rows', () => {
    expect(stockTotals([])).toEqual({ quantity: 0, count: 0 })
    expect(stockTotals([{ quantity: 10 }, { quantity: 2.5 }, { quantity: -1 }])).toEqual({ quantity: 11.5, count: 3 })
  })

  it.each([
    ['2026-12-15', '2026-12-12', -3],
    ['2026-12-15', '2026-12-15', 0],
    ['2026-12-15', '2026-12-20', 5],
    // Across a month, a year and a leap day.
    ['2026-12-30', '2027-01-02', 3],
    ['2028-02-28', '2028-03-01', 2],
    ['2026-12-15', '', null],
    ['', '2026-12-15', null],
    ['2026-12-15', '不是日期', null],
  ])('from %j to %j is %j days', (today, expire, days) => {
    expect(daysLeft(today, expire)).toBe(days)
  })

  it.each([
    [-3, '已过期 3 天', 'expired'],
    [-1, '已过期 1 天', 'expired'],
    [0, '0', 'soon'],
    [5, '5', 'soon'],
    [7, '7', 'soon'],
    [8, '8', 'normal'],
    [null, '-', 'normal'],
  ] as const)('%j days left show as %j (%s)', (days, text, tone) => {
    expect(daysLeftView(days)).toEqual({ text, tone })
  })
})
