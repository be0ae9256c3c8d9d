import { describe, expect, it } from 'vitest'
import {
  alertThreshold,
  batchPick,
  belowAlert,
  daysColour,
  daysLeftText,
  daysUntil,
  generateSkus,
  gridAxes,
  matrixEntry,
  matrixOrderLines,
  powerText,
  purchaseLines,
  restockPick,
  salesLineOf,
  shortageLines,
  stockColour,
  type LensCell,
} from './lensGrid'
import { flattenLocations } from './locationOptions'
import { alertConfigOf, alertLimitText, alertSkuText, blankAlertForm } from './stockAlertForm'

const cell = (
  sku_id: number,
  sph: string,
  cyl: string,
  quantity: number,
  sale_price = 100,
  location = '',
): LensCell => ({
  sku_id,
  sph,
  cyl,
  add: '',
  sale_price,
  quantity,
  location_id: location ? 9 : 0,
  location,
})

describe('generateSkus', () => {
  it.each([
    // sph range, cyl range, rows, columns, first and last sphere / cylinder
    [[-8, 4, 0.25], [-4, 0, 0.25], 49, 17, ['-8.00', '4.00'], ['-4.00', '0.00']],
    [[0, 1, 0.1], [0, 0, 0.25], 11, 1, ['0.00', '1.00'], ['0.00', '0.00']],
    [[-0.5, 0.5, 0.25], [-1, -0.5, 0.5], 5, 2, ['-0.50', '0.50'], ['-1.00', '-0.50']],
    [[2, 2, 1], [0, 0, 1], 1, 1, ['2.00', '2.00'], ['0.00', '0.00']],
  ])('%j × %j gives %i × %i entries', (sph, cyl, rows, cols, sphEnds, cylEnds) => {
    const made = generateSkus(
      { start: sph[0], end: sph[1], step: sph[2] },
      { start: cyl[0], end: cyl[1], step: cyl[2] },
      88,
    )
    if (!made.ok) throw new Error(made.error)
    expect([made.sphs.length, made.cyls.length, made.entries.length]).toEqual([rows, cols, rows * cols])
    expect([made.sphs[0], made.sphs.at(-1)]).toEqual(sphEnds)
    expect([made.cyls[0], made.cyls.at(-1)]).toEqual(cylEnds)
    expect(made.entries.every((e) => e.selected && e.sale_price === 88)).toBe(true)
    expect(new Set(made.entries.map((e) => `${e.sph}|${e.cyl}`)).size).toBe(rows * cols)
  })

  it.each([
    [[-8, 4, 0], [-4, 0, 0.25], '步长必须大于0'],
    [[-8, 4, 0.25], [-4, 0, -1], '步长必须大于0'],
    // the step check comes before the range checks
    [[4, -8, 0], [0, -4, 0.25], '步长必须大于0'],
    [[4, -8, 0.25], [0, -4, 0.25], 'SPH起始值必须小于结束值'],
    [[-8, 4, 0.25], [0, -4, 0.25], 'CYL起始值必须小于结束值'],
    [[-20, 20, 0.1], [-6, 0, 0.1], '生成数量 24461 过多，请缩小范围'],
  ])('%j × %j is refused with %s', (sph, cyl, message) => {
    const made = generateSkus(
      { start: sph[0], end: sph[1], step: sph[2] },
      { start: cyl[0], end: cyl[1], step: cyl[2] },
      0,
    )
    expect(made).toEqual({ ok: false, error: message })
  })

  it.each([
    [0, '0.00'],
    [-0.001, '0.00'],
    [4, '4.00'],
    [-0.25, '-0.25'],
    [0.1 * 3, '0.30'],
    [-8, '-8.00'],
  ])('writes the power %d as %s', (value, text) => expect(powerText(value)).toBe(text))
})

describe('matrix cells', () => {
  it('orders rows and columns by numeric value and keeps the first cell of a pair', () => {
    const axes = gridAxes([
      cell(1, '-0.25', '0.00', 1),
      cell(2, '-1.00', '-0.50', 2),
      cell(3, '10.00', '-0.50', 3),
      cell(4, '2.00', '0.00', 4),
      cell(5, '-0.25', '0.00', 5),
    ])
    expect(axes.sphs).toEqual(['-1.00', '-0.25', '2.00', '10.00'])
    expect(axes.cyls).toEqual(['-0.50', '0.00'])
    expect(axes.byPair.get('-0.25|0.00')?.sku_id).toBe(1)
  })

  it.each([
    [undefined, 'none'],
    [-1, 'none'],
    [0, 'empty'],
    [1, 'few'],
    [3, 'few'],
    [4, 'plenty'],
  ])('a quantity of %s is coloured %s', (quantity, colour) =>
    expect(stockColour(quantity === undefined ? undefined : { quantity })).toBe(colour),
  )

  it.each([
    [null, 1],
    [{ sku_min_qty: 5, alert_active: 1 }, 5],
    [{ sku_min_qty: 5, alert_active: 0 }, 1],
    [{ sku_min_qty: 0, alert_active: 1 }, 1],
  ])('restock info %j gives the threshold %i', (info, threshold) => expect(alertThreshold(info)).toBe(threshold))

  it.each([
    [-1, 5, false],
    [0, 5, true],
    [4, 5, true],
    [5, 5, false],
  ])('quantity %d against %d is below the alert: %s', (q, t, below) => expect(belowAlert(q, t)).toBe(below))
})

describe('purchase lines', () => {
  it.each([
    // quantity, threshold, last prices, sale price → suggested quantity, price
    [2, 5, {}, 100, 3, 60],
    [7, 5, {}, 100, 1, 60],
    [0, 1, {}, 33.33, 1, 20],
    [0, 5, { '11': 42.5 }, 100, 5, 42.5],
    [0, 5, { '12': 42.5 }, 99.99, 5, 59.99],
  ])('restock of quantity %d at threshold %d', (quantity, threshold, last, sale, wantQty, wantPrice) => {
    const pick = restockPick(cell(11, '-1.00', '-0.50', quantity, sale), threshold, last)
    expect([pick.quantity, pick.price]).toEqual([wantQty, wantPrice])
  })

  it('restock lines carry the SKU, the power remark and amounts to two decimals', () => {
    const picks = [{ cell: cell(11, '-1.00', '-0.50', 0), quantity: 3, price: 33.333 }]
    expect(purchaseLines(7, picks, true)).toEqual([
      { product_id: 7, sku_id: 11, quantity: 3, price: 33.333, amount: 100, remark: 'SPH-1.00 CYL-0.50' },
    ])
  })

  it('a batch pick starts at 10 pieces and 60 % of the sale price, not rounded', () => {
    const pick = batchPick(cell(3, '0.00', '0.00', 2, 33.33))
    expect(pick.quantity).toBe(10)
    expect(pick.price).toBeCloseTo(19.998, 10)
    const [line] = purchaseLines(5, [pick], false)
    expect(line.amount).toBeCloseTo(199.98, 10)
    expect(line.remark).toBe('SPH0.00 CYL0.00')
  })
})

describe('matrix entry of the sales editor', () => {
  const cells = [
    cell(1, '-1.00', '0.00', 5, 120),
    cell(2, '-1.25', '0.00', 0, 99.995),
    cell(3, '-1.50', '0.00', -2, 80),
    cell(4, '-1.75', '0.00', 9, 0),
  ]

  it.each([
    // typed quantities, uniform price → lines (sku, qty, price), short SKUs, quantity sum
    [{ 1: '2', 2: '', 3: 'x', 4: '0' }, '', [[1, 2, 120]], [], 2],
    [
      { 1: '6', 2: '1', 4: '3' },
      '',
      [
        [1, 6, 120],
        [2, 1, 100],
        [4, 3, 0],
      ],
      [1, 2],
      10,
    ],
    [
      { 1: '2', 3: '1.5' },
      '50',
      [
        [1, 2, 50],
        [3, 1.5, 50],
      ],
      [3],
      3.5,
    ],
    [{ 1: '2' }, '-3', [[1, 2, 120]], [], 2],
    [{ 1: ' 4 ', 2: '-1' }, 'abc', [[1, 4, 120]], [], 4],
  ])('typed %j at uniform price %s', (typed, uniform, lines, short, quantity) => {
    const entry = matrixEntry(cells, typed, uniform)
    const out = matrixOrderLines(8, '镜片A', entry)
    expect(out.map((l) => [l.sku_id, l.quantity, l.price])).toEqual(lines)
    expect(out.every((l) => l.product_id === 8 && l.product_name === '镜片A')).toBe(true)
    expect(entry.short.map((s) => s.cell.sku_id)).toEqual(short)
    expect(entry.quantity).toBe(quantity)
  })

  it.each([
    // quantity, price → amount of the editor line
    [3, 33.335, 100.01],
    [2, 0.1, 0.2],
    [1.5, 19.99, 29.99],
    [7, 0, 0],
  ])('an editor line of %d × %d has the amount %d, unit 片 and factor 1', (quantity, price, amount) => {
    expect(
      salesLineOf({ product_id: 8, product_name: '镜片A', sku_id: 4, quantity, price, remark: 'SPH-1.00 CYL0.00' }),
    ).toEqual({
      product_id: 8,
      product_name: '镜片A',
      product_code: '',
      sku_id: 4,
      unit: '片',
      unit_factor: 1,
      quantity,
      price,
      amount,
      remark: 'SPH-1.00 CYL0.00',
    })
  })

  it('short cells become purchase lines of the missing pieces rounded up, at no price', () => {
    const entry = matrixEntry(cells, { 1: '6.2', 2: '1', 3: '1.5', 4: '2' }, '')
    expect(shortageLines(8, entry).map((l) => [l.sku_id, l.quantity, l.price, l.amount, l.remark])).toEqual([
      [1, 2, 0, 0, 'SPH-1.00 CYL0.00'],
      [2, 1, 0, 0, 'SPH-1.25 CYL0.00'],
      [3, 2, 0, 0, 'SPH-1.50 CYL0.00'],
    ])
  })
})

describe('contact lenses', () => {
  it.each([
    [-3, 'expired', '已过期 3天'],
    [0, 'urgent', '0天'],
    [30, 'urgent', '30天'],
    [31, 'soon', '31天'],
    [90, 'soon', '90天'],
    [91, 'fine', '91天'],
  ])('%d days left is %s and reads %s', (days, colour, text) => {
    expect(daysColour(days)).toBe(colour)
    expect(daysLeftText(days)).toBe(text)
  })

  it.each([
    ['2026-03-09', -2],
    ['2026-03-10', -1],
    ['2026-03-11', 0],
    ['2026-03-12', 1],
    ['bad', 0],
  ])('at noon UTC on 2026-03-10 the expiry %s is %d whole days away', (date, days) =>
    expect(daysUntil(date, new Date('2026-03-10T12:00:00Z'))).toBe(days),
  )
})

describe('stock alert settings', () => {
  it('starts with product empty, series, 10, 0, 1, 90 and active', () =>
    expect(blankAlertForm()).toEqual({
      product_id: '',
      alert_mode: 'series',
      series_min_total: '10',
      series_min_variety: '0',
      sku_min_qty: '1',
      expiry_warn_days: '90',
      is_active: true,
    }))

  it.each(['', '  ', 'abc', '0'])('the product id %j is refused', (product_id) =>
    expect(alertConfigOf({ ...blankAlertForm(), product_id })).toEqual({ ok: false, error: '请填写商品 ID' }),
  )

  it.each([
    [{ product_id: '7' }, [7, 'series', 10, 0, 1, 90, 1]],
    [
      { product_id: ' 12 ', alert_mode: 'sku', sku_min_qty: '5', series_min_total: 'x', is_active: false },
      [12, 'sku', 0, 0, 5, 90, 0],
    ],
    [{ product_id: '3', expiry_warn_days: '0', series_min_variety: '' }, [3, 'series', 10, 0, 1, 90, 1]],
    [{ product_id: '3', expiry_warn_days: '30' }, [3, 'series', 10, 0, 1, 30, 1]],
  ])('the form %j is saved as %j', (changes, want) => {
    const made = alertConfigOf({ ...blankAlertForm(), ...changes } as ReturnType<typeof blankAlertForm>)
    if (!made.ok) throw new Error(made.error)
    const c = made.config
    expect([
      c.product_id,
      c.alert_mode,
      c.series_min_total,
      c.series_min_variety,
      c.sku_min_qty,
      c.expiry_warn_days,
      c.is_active,
    ]).toEqual(want)
  })

  it.each([
    [
      { type: 'expiry', days_left: -1, sku_attrs: '-2.00', batch_no: 'B1', expiry_date: '2026-01-01' },
      '-2.00 / B1 / 2026-01-01',
      '已过期',
    ],
    [
      { type: 'expiry', days_left: 12, sku_attrs: '', batch_no: '', expiry_date: '2026-01-01' },
      '- / 2026-01-01',
      '12 天',
    ],
    [{ type: 'sku_low', sku_attrs: '-2.00 -0.50', threshold: 1 }, '-2.00 -0.50', '1'],
    [{ type: 'series_total', threshold: 10 }, '-', '10'],
  ])('alert %j shows %s and %s', (alert, sku, limit) => {
    const full = { product_id: 1, product_name: '', current: 0, ...alert }
    expect([alertSkuText(full), alertLimitText(full)]).toEqual([sku, limit])
  })
})

describe('location options', () => {
  const node = (id: number, name: string, code: string, node_type: string, children: unknown[] = []) => ({
    id,
    warehouse_id: 1,
    parent_id: 0,
    node_type,
    code,
    name,
    path: '',
    bound_product_id: 0,
    bound_sku_id: 0,
    children: children as never,
  })

  it('flattens the tree depth first with one full-width space per level and the type label', () => {
    const tree = [
      node(1, 'A区', 'A', 'zone', [node(2, '一号架', '', 'shelf', [node(3, '盒1', 'B01', 'box')])]),
      node(4, '散货', '', 'bin'),
    ]
    expect(flattenLocations(tree)).toEqual([
      { id: 1, label: 'A区 (A) · 区域', node_type: 'zone' },
      { id: 2, label: '\u3000一号架 · 货架', node_type: 'shelf' },
      { id: 3, label: '\u3000\u3000盒1 (B01) · 盒格', node_type: 'box' },
      { id: 4, label: '散货 · 货位', node_type: 'bin' },
    ])
    expect(flattenLocations(null)).toEqual([])
  })
})
