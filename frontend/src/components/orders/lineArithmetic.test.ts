// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { addDays, editLine, equalShares, localToday, quantityText, type LineField } from './lineArithmetic'

describe('line arithmetic', () => {
  const cases: { edits: [LineField, number][]; start: [number, number, number]; want: [number, number, number] }[] = [
    // quantity then amount: the price follows
    {
      edits: [
        ['quantity', 4],
        ['amount', 10],
      ],
      start: [1, 0, 0],
      want: [4, 2.5, 10],
    },
    // price then amount: the quantity follows
    {
      edits: [
        ['price', 3],
        ['amount', 10],
      ],
      start: [1, 0, 0],
      want: [3.3333, 3, 10],
    },
    // quantity then price: the amount follows
    {
      edits: [
        ['quantity', 3],
        ['price', 1.5],
      ],
      start: [1, 0, 0],
      want: [3, 1.5, 4.5],
    },
    // only the amount, quantity above 0: the price follows
    { edits: [['amount', 9]], start: [3, 1, 3], want: [3, 3, 9] },
    // only the amount with no quantity: the quantity follows
    { edits: [['amount', 9]], start: [0, 2, 0], want: [4.5, 2, 9] },
    // quantity, amount, then quantity again: amount and quantity kept, price follows
    {
      edits: [
        ['quantity', 2],
        ['amount', 8],
        ['quantity', 4],
      ],
      start: [1, 0, 0],
      want: [4, 2, 8],
    },
  ]
  it.each(cases)('keeps the two fields edited last %#', ({ edits, start, want }) => {
    const line = { quantity: start[0], price: start[1], amount: start[2] }
    let history: LineField[] = []
    for (const [field, value] of edits) {
      line[field] = value
      history = editLine(line, history, field)
    }
    expect([line.quantity, line.price, line.amount]).toEqual(want)
  })

  it('splits shares equally with the remainder last', () => {
    expect(equalShares(3)).toEqual([33.33, 33.33, 33.34])
    expect(equalShares(2)).toEqual([50, 50])
    expect(equalShares(1)).toEqual([100])
  })

  it('takes the local date and adds days across a month end', () => {
    expect(localToday(new Date(2026, 0, 1, 0, 30))).toBe('2026-01-01')
    expect(addDays('2026-01-30', 3)).toBe('2026-02-02')
    expect(addDays('bad', 3)).toBe('')
  })

  it('prints quantities whole or with trimmed decimals', () => {
    expect(quantityText(3)).toBe('3')
    expect(quantityText(2.5)).toBe('2.5')
    expect(quantityText(1.256)).toBe('1.26')
  })
})
