// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { MyShare } from '../../api/share'
import { latestShares, shareMark, shareOrderNo } from './shareMarks'
import { importRefusal, isWebLink, previewLineName } from './shareTexts'

const share = (id: number, title: string, created_at: string, extra: Partial<MyShare> = {}): MyShare => ({
  id,
  title,
  created_at,
  ...extra,
})

describe('shareOrderNo', () => {
  it.each([
    ['销售单 SO20261215001', 'SO20261215001'],
    ['采购单 PO20261215-002', 'PO20261215-002'],
    ['销售单 XS-0012', '0012'],
    ['销售单 ABC123', 'ABC123'],
    ['对账单 远山商贸', ''],
    ['销售单 SO1 ', ''],
    ['', ''],
    [undefined, ''],
  ])('%o ends with %o', (title, orderNo) => {
    expect(shareOrderNo(title)).toBe(orderNo)
  })
})

describe('latestShares', () => {
  it('keeps per number the unrevoked share created last', () => {
    const shares = [
      share(1, '销售单 SO1', '2026-12-10 09:00:00'),
      share(2, '销售单 SO1', '2026-12-12 09:00:00'),
      share(3, '销售单 SO1', '2026-12-13 09:00:00', { revoked_at: '2026-12-13 10:00:00' }),
      share(4, '销售单 SO2', '2026-12-11 09:00:00'),
      share(5, '销售单 SO2', '2026-12-11 09:00:00'),
      share(6, '销售单 SO3', '2026-12-11 09:00:00', { revoked_at: '2026-12-11 09:30:00' }),
      share(7, '对账单 远山商贸', '2026-12-14 09:00:00'),
    ]
    const latest = latestShares(shares)
    expect([...latest].map(([no, s]) => [no, s.id])).toEqual([
      ['SO1', 2],
      ['SO2', 4],
    ])
  })

  it('matches the whole number, not a number that merely contains it', () => {
    const latest = latestShares([share(1, '销售单 SO12', '2026-12-10')])
    expect(latest.has('SO1')).toBe(false)
    expect(latest.get('SO12')?.id).toBe(1)
  })
})

describe('shareMark', () => {
  it.each([
    [undefined, { kind: 'none', text: '—' }],
    [
      share(1, '销售单 SO1', 'x', { received_at: '2026-12-14 10:00', received_by_name: '远山商贸', view_count: 3 }),
      { kind: 'received', text: '已被 远山商贸 收单', hint: '收单时间 2026-12-14 10:00' },
    ],
    [
      share(1, '销售单 SO1', 'x', {
        received_at: '2026-12-14',
        received_by_name: '<b>x</b>',
        received_order_no: 'PO9',
      }),
      { kind: 'received', text: '已被 <b>x</b> 收单', hint: '收单时间 2026-12-14，对方单号 PO9' },
    ],
    [
      share(1, '销售单 SO1', 'x', { view_count: 3, expires_at: '2026-12-21' }),
      { kind: 'shared', text: '已分享', views: '3阅', hint: '浏览 3 次，有效期至 2026-12-21' },
    ],
    [share(1, '销售单 SO1', 'x'), { kind: 'shared', text: '已分享', views: '', hint: '浏览 0 次' }],
    [share(1, '销售单 SO1', 'x', { view_count: 0 }), { kind: 'shared', text: '已分享', views: '' }],
  ])('%o shows %o', (given, expected) => {
    expect(shareMark(given)).toMatchObject(expected)
  })
})

describe('share dialog checks', () => {
  it.each([
    ['https://share.example.com/s/Ab3x?owner=1', true],
    ['http://127.0.0.1:8080/s/Ab3x', true],
    ['  https://share.example.com/o/1  ', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['ftp://share.example.com/x', false],
    ['share.example.com/s/x', false],
    ['', false],
    [undefined, false],
  ])('%o may be opened: %o', (url, expected) => {
    expect(isWebLink(url)).toBe(expected)
  })

  it.each([
    ['sales_order', ''],
    ['purchase_order', '仅支持把对方的销售单导入为采购单'],
    ['statement', '仅支持把对方的销售单导入为采购单'],
    ['bom_quote', '仅支持把对方的销售单导入为采购单'],
    ['', '仅支持把对方的销售单导入为采购单'],
  ])('a previewed %o is refused with %o', (doc_type, refusal) => {
    expect(importRefusal({ doc_type })).toBe(refusal)
  })

  it.each([
    [{ product_name: '青花瓷杯', unit: '个' }, '青花瓷杯（个）'],
    [{ product_name: '青花瓷杯', unit: '' }, '青花瓷杯'],
    [{}, ''],
  ])('line %o is listed as %o', (item, text) => {
    expect(previewLineName(item)).toBe(text)
  })
})
