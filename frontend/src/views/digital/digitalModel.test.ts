// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { BomTemplate, PricePoint, WarrantyRecord } from '../../api/digital'
import {
  appendScan,
  emptyAssemblyLine,
  importTemplate,
  joinReason,
  splitReason,
  lineQuantity,
  linesTotal,
  nonEmptyLines,
  pairedLines,
  remainingText,
  reminderText,
  snStateLabel,
  subtotal,
  templateMenuLabel,
  trendSeries,
  newestFirst,
} from './digitalModel'

describe('line arithmetic', () => {
  it.each([
    [1, 0, 0],
    [2, 1299.5, 2599],
    [3, 0.1, 0.3],
    [1.5, 2.005, 3.01],
    [2, -10, -20],
  ])('subtotal of %s × %s is %s', (q, p, want) => {
    expect(subtotal(q, p)).toBe(want)
  })

  it.each([
    [[], 0],
    [
      [
        { q: 1, p: 1999 },
        { q: 2, p: 459.9 },
      ],
      2918.8,
    ],
    [
      [
        { q: 3, p: 0.1 },
        { q: 3, p: 0.2 },
      ],
      0.9,
    ],
    [[{ q: 1, p: Number.NaN }], 0],
  ])('the total of %j is %s', (lines, want) => {
    expect(
      linesTotal(
        lines as { q: number; p: number }[],
        (l) => l.q,
        (l) => l.p,
      ),
    ).toBe(want)
  })

  it.each([
    [5, 5],
    [1, 1],
    [0, 1],
    [-3, 1],
    ['', 1],
    ['abc', 1],
    [2.5, 2.5],
  ])('a quantity entry of %j keeps %s', (entry, want) => {
    expect(lineQuantity(entry)).toBe(want)
  })
})

const template: BomTemplate = {
  id: 7,
  name: '办公电脑标配',
  description: '',
  total_cost: 2399.6,
  suggest_price: 2999,
  status: 1,
  created_at: '',
  items: [
    {
      id: 1,
      template_id: 7,
      product_id: 11,
      product_name: 'i5-13400',
      component_type: 'cpu',
      quantity: 1,
      is_required: 1,
      remark: '',
      price: 1299,
    },
    {
      id: 2,
      template_id: 7,
      product_id: 12,
      product_name: '16G 内存',
      component_type: '',
      quantity: 0,
      is_required: 1,
      remark: '',
      price: 0,
    },
  ],
}

describe('template import', () => {
  it.each([
    ['an order price of 0 takes the suggestion', 0, 2999],
    ['an order price of its own stays', 4500, 4500],
  ])('%s', (_, price, want) => {
    const named = { ...emptyAssemblyLine(), product_id: 3, product_name: '机箱', quantity: 1, cost_price: 200 }
    const result = importTemplate([emptyAssemblyLine(), named], template, price)
    expect(result.salePrice).toBe(want)
    expect(result.templateId).toBe(7)
    expect(result.lines.map((l) => [l.product_id, l.component_type, l.quantity, l.cost_price, l.sn])).toEqual([
      [3, 'other', 1, 200, ''],
      [11, 'cpu', 1, 1299, ''],
      [12, 'other', 1, 0, ''],
    ])
  })

  it('labels a template with its cost to the yuan', () => {
    expect(templateMenuLabel(template)).toBe('办公电脑标配 (¥2400)')
  })
})

describe('serial-number entry', () => {
  it.each([
    ['', 'A1', 'A1'],
    ['A1', ' A2 ', 'A1\nA2'],
    ['A1\n', 'A2', 'A1\nA2'],
    ['A1', '   ', 'A1'],
  ])('a scan into %j of %j gives %j', (list, scan, want) => {
    expect(appendScan(list, scan)).toBe(want)
  })

  it.each([
    [' A1 \n\n A2\n', ['A1', 'A2'], ['A1', '', 'A2', '']],
    ['', [], []],
  ])('the lines of %j', (text, numbers, paired) => {
    expect(nonEmptyLines(text)).toEqual(numbers)
    expect(pairedLines(text)).toEqual(paired)
  })

  it.each([
    ['in_stock', '在库'],
    ['sold', '已售'],
    ['assembled', '已组装'],
    ['disassembled', 'disassembled'],
    ['transferred_out', 'transferred_out'],
  ])('state %s shows %s', (state, label) => {
    expect(snStateLabel(state)).toBe(label)
  })
})

describe('warranty reminder', () => {
  const row = (over: Partial<WarrantyRecord>): WarrantyRecord => ({
    id: 1,
    sn: 'SN001',
    imei2: '',
    product_id: 1,
    product_name: '小米 14',
    customer_id: 1,
    customer_name: '张三',
    customer_phone: '',
    warranty_start: '',
    warranty_end: '2027-01-13',
    warranty_months: 12,
    sale_date: '',
    status: 'sold',
    days_left: 30,
    ...over,
  })
  it.each([
    [
      {},
      '【保修提醒】张三您好，您购买的 小米 14（SN: SN001）保修将于 2027-01-13 到期（剩余30天），如需续保或检修请联系我们。',
      '剩 30 天',
    ],
    [
      { customer_name: '', days_left: 0 },
      '【保修提醒】客户您好，您购买的 小米 14（SN: SN001）保修将于 2027-01-13 到期（剩余0天），如需续保或检修请联系我们。',
      '剩 0 天',
    ],
    [
      { days_left: -14 },
      '【保修提醒】张三您好，您购买的 小米 14（SN: SN001）保修将于 2027-01-13 到期（已过保），如需续保或检修请联系我们。',
      '已过保 14 天',
    ],
  ])('%j', (over, text, left) => {
    expect(reminderText(row(over))).toBe(text)
    expect(remainingText(row(over).days_left)).toBe(left)
  })
})

describe('price trend series', () => {
  const p = (price_type: string, price: number, recorded_at: string): PricePoint => ({
    product_id: 1,
    price_type,
    price,
    source: '',
    recorded_at,
  })
  it('gives one line per type with the points at their places in the order received', () => {
    const points = [p('purchase', 100, '2026-12-01'), p('sale', 150, '2026-12-02'), p('purchase', 120, '2026-12-03')]
    const s = trendSeries(points)
    expect(s.categories).toEqual(['2026-12-01', '2026-12-02', '2026-12-03'])
    expect(s.lines).toEqual([
      { type: 'purchase', name: '采购价', values: [100, null, 120] },
      { type: 'sale', name: '销售价', values: [null, 150, null] },
    ])
    expect([s.low, s.highest, s.high]).toEqual([100, 150, 150])
    expect(newestFirst(points).map((x) => x.price)).toEqual([120, 150, 100])
  })

  it.each([
    [[p('peer', 80, 'd1')], 80, 80, 81],
    [[p('manual', 5, 'd1'), p('manual', 5, 'd2')], 5, 5, 6],
    [[p('other', 9, 'd1')], 9, 9, 10],
  ])('scales %j between %s and %s (top %s)', (points, low, highest, high) => {
    const s = trendSeries(points)
    expect([s.low, s.highest, s.high]).toEqual([low, highest, high])
  })

  it('names a type without a label by its word', () => {
    expect(trendSeries([p('other', 9, 'd1')]).lines[0].name).toBe('other')
  })
})

describe('disassembly reason in the remark', () => {
  it.each([
    ['故障回收', '', '故障回收'],
    ['故障回收', '屏幕碎', '故障回收；屏幕碎'],
    ['', '只有备注', '只有备注'],
    ['', '', ''],
  ])('%j and %j keep %j and read back', (reason, note, remark) => {
    expect(joinReason(reason, note)).toBe(remark)
    expect(splitReason(remark)).toEqual({ reason, note })
  })

  it('reads a remark that only starts like a reason as a note', () => {
    expect(splitReason('其他人送修')).toEqual({ reason: '', note: '其他人送修' })
  })
})
