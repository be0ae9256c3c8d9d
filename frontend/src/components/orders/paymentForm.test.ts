// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { remainderOf, rowsToSend, settleRemainder } from './paymentForm'

describe('payment rows', () => {
  it('settles the remainder on the last row after the others', () => {
    const remainder = remainderOf(100, 30)
    expect(remainder).toBe(70)
    const rows = [
      { amount: 20, pay_method: 'cash' },
      { amount: 0, pay_method: 'wechat' },
    ]
    settleRemainder(rows, remainder)
    expect(rows[1].amount).toBe(50)
    rows[0].amount = 90
    settleRemainder(rows, remainder)
    expect(rows[1].amount).toBe(0)
  })

  it('never owes below 0 and sends only positive rows', () => {
    expect(remainderOf(100, 130)).toBe(0)
    expect(
      rowsToSend([
        { amount: 0, pay_method: 'cash' },
        { amount: 5, pay_method: 'card' },
      ]),
    ).toEqual([{ amount: 5, pay_method: 'card' }])
  })
})
