// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { BatchAlert } from '../../api/industry'
import { alertSections, daysLeftText, expiryStripParts } from './batchTexts'

const alert = (id: number, level: string, days: number): BatchAlert => ({
  id,
  product_id: 1,
  product_name: 'P',
  warehouse_id: 1,
  warehouse_name: 'W',
  batch_no: '',
  prod_date: '',
  expire_date: '2026-01-01',
  quantity: 1,
  cost_price: 0,
  days_left: days,
  level,
})

describe('batch texts', () => {
  it.each([
    [99999, '—', 'none'],
    [-3, '已过期3天', 'expired'],
    [12, '12天', 'soon'],
    [45, '45天', 'normal'],
  ])('%i days left show %s', (days, text, tone) => {
    expect(daysLeftText(days)).toEqual({ text, tone })
  })

  it('puts expired first, then the tiers ascending with their own rows', () => {
    const sections = alertSections([alert(1, 'expired', -2), alert(2, '7', 3), alert(3, '30', 20)], [30, 7])
    expect(sections.map((s) => [s.title, s.rows.map((r) => r.id)])).toEqual([
      ['已过期', [1]],
      ['7 天内到期', [2]],
      ['30 天内到期', [3]],
    ])
  })

  it.each([
    [0, 0, null],
    [2, 0, { expired: '2 个批次已过期', expiring: '' }],
    [0, 3, { expired: '', expiring: '3 个批次临近到期' }],
  ])('strip for %i expired and %i expiring', (expired, expiring, parts) => {
    expect(expiryStripParts(expired, expiring)).toEqual(parts)
  })
})
