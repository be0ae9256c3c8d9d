// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { parseTierRows, rateText, recordTypeText, tiersText } from './commissionTexts'

describe('commission texts', () => {
  it('sends tiers only when switched on with rows', () => {
    expect(tiersText(true, [])).toBe('')
    expect(tiersText(false, [{ threshold: 1, rate: 2 }])).toBe('')
    expect(tiersText(true, [{ threshold: 1000, rate: 3 }])).toBe('[{"threshold":1000,"rate":3}]')
    expect(parseTierRows('[{"threshold":1000,"rate":3}]')).toEqual([{ threshold: 1000, rate: 3 }])
    expect(parseTierRows('oops')).toEqual([])
  })

  it('shows rates and record types', () => {
    expect(rateText({ calc_type: 'percent', rate: 5 })).toBe('5%')
    expect(rateText({ calc_type: 'fixed_per_qty', rate: 2 })).toBe('¥2/件')
    expect(recordTypeText('sales_return')).toEqual({ text: '退货扣回', tone: 'red' })
    expect(recordTypeText('reverse').text).toBe('冲销')
  })
})
