// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PosShift } from '../../api/pos'
import type { Product } from '../../api/masterData'
import {
  heldOrderName,
  heldOrderProducts,
  heldOrderSummary,
  kHeldOrdersKey,
  readHeldOrders,
  writeHeldOrders,
} from './posHeldOrders'
import {
  chooserProducts,
  defaultSlots,
  kPalette,
  kQuickActions,
  kQuickColumnsKey,
  kQuickKeysKey,
  kQuickVisibleKey,
  nextColour,
  padSlots,
  planQuickAction,
  readColumns,
  readSlots,
  readVisible,
  refreshedSlot,
} from './posQuickKeys'
import {
  closedNotice,
  countDifference,
  historyCells,
  historyCsvRows,
  historyFileName,
  nonNegative,
  positive,
  signedAmount,
  varianceText,
} from './posShiftMath'

function memoryStorage(values: Record<string, string> = {}) {
  const map = new Map(Object.entries(values))
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    map,
  }
}

const line = (name: string, quantity: number, amount: number) => ({
  product_id: 1,
  product_name: name,
  product_code: '',
  unit: '个',
  quantity,
  price: amount / quantity,
  amount,
  manual_price: false,
})

describe('held orders', () => {
  it.each([
    ['', 0, '挂单 1'],
    ['', 4, '挂单 5'],
    ['  ', 1, '挂单 2'],
    ['东街超市', 3, '东街超市'],
    ['一二三四五六七八九十一二三四五六七八九十廿', 0, '一二三四五六七八九十一二三四五六七八九十'],
  ])('customer %j with %i held is named %j', (customer, count, name) => {
    expect(heldOrderName(customer, count)).toBe(name)
  })

  it('summarises kinds, pieces, total and names', () => {
    const order = { cart: [line('矿泉水', 3, 7.5), line('苏打饼干', 1, 25.9)] }
    expect(heldOrderSummary(order)).toBe('2 种商品 · 4 件 · 总 ¥33.40')
    expect(heldOrderProducts(order)).toBe('矿泉水、苏打饼干')
  })

  it.each([
    ['nothing stored', undefined, 0],
    ['not JSON', '{oops', 0],
    ['an object', '{"a":1}', 0],
    ['an array with junk', '[1, null, {"id":"7","name":"x","cart":[]}]', 1],
  ])('reads %s', (_, stored, count) => {
    const storage = memoryStorage(stored === undefined ? {} : { [kHeldOrdersKey]: stored })
    expect(readHeldOrders(storage)).toHaveLength(count)
  })

  it('round-trips a record with member and batch choices', () => {
    const storage = memoryStorage()
    const record = {
      id: '1',
      name: '挂单 1',
      cart: [line('矿泉水', 2, 5)],
      customerId: 3,
      discountAmount: '0.50',
      orderRemark: '送货',
      salesmen: [{ member_id: 1, member_name: '店员1', share_percent: 100 }],
      cartBatches: { '1': 'B001' },
      vipMember: { id: 9, name: '张三' },
      ts: 1,
    }
    writeHeldOrders(storage, [record])
    expect(readHeldOrders(storage)).toEqual([record])
  })
})

describe('quick keys', () => {
  it('starts with the six default actions and two empty slots', () => {
    const slots = readSlots(memoryStorage())
    expect(slots.map((s) => (s && 'action' in s ? s.action : null))).toEqual([
      'cash_drawer_open',
      'shift_panel',
      'customer',
      'hold',
      'recall',
      'round_down',
      null,
      null,
    ])
  })

  it.each([
    ['not JSON', '[', 8],
    ['an object', '{}', 8],
    ['an empty array', '[]', 0],
  ])('reads %s', (_, stored, count) => {
    expect(readSlots(memoryStorage({ [kQuickKeysKey]: stored }))).toHaveLength(count)
  })

  it('reads the older drawer key back as cash_drawer_open and keeps product slots', () => {
    const stored = JSON.stringify([
      { type: 'action', action: 'cash_drawer', name: '开钱箱', icon: 'Wallet', color: '#dcfce7' },
      null,
      { product_id: 5, name: '矿泉水', code: 'W1', price: 2.5, unit: '瓶', color: '#fee2e2' },
      { product_id: 0, name: 'broken' },
    ])
    const slots = readSlots(memoryStorage({ [kQuickKeysKey]: stored }))
    expect(slots[0]).toMatchObject({ type: 'action', action: 'cash_drawer_open' })
    expect(slots[1]).toBeNull()
    expect(slots[2]).toEqual({ product_id: 5, name: '矿泉水', code: 'W1', price: 2.5, unit: '瓶', color: '#fee2e2' })
    expect(slots[3]).toBeNull()
  })

  it.each([
    [undefined, 1],
    ['1', 1],
    ['2', 2],
    ['3', 3],
    ['4', 1],
    ['x', 1],
  ])('column setting %j reads as %i', (stored, columns) => {
    expect(readColumns(memoryStorage(stored === undefined ? {} : { [kQuickColumnsKey]: stored }))).toBe(columns)
  })

  it.each([
    [undefined, true],
    ['1', true],
    ['0', false],
  ])('visibility %j reads as %j', (stored, visible) => {
    expect(readVisible(memoryStorage(stored === undefined ? {} : { [kQuickVisibleKey]: stored }))).toBe(visible)
  })

  it.each([
    [1, 0, 8],
    [1, 8, 8],
    [1, 10, 10],
    [2, 8, 12],
    [3, 8, 18],
    [3, 20, 20],
  ])('columns %i pad %i slots to %i', (columns, have, want) => {
    expect(padSlots(Array(have).fill(null), columns)).toHaveLength(want)
  })

  it('defaults pad to at least 12 with two columns', () => {
    expect(padSlots(defaultSlots(), 2)).toHaveLength(12)
  })

  it('has the eleven actions with their icons', () => {
    expect(kQuickActions.map((a) => [a.key, a.icon])).toEqual([
      ['cash_drawer_open', 'Wallet'],
      ['shift_panel', 'ListChecks'],
      ['customer', 'User'],
      ['hold', 'Bookmark'],
      ['recall', 'BookmarkCheck'],
      ['round_down', 'Calculator'],
      ['cash_in', 'ArrowDownCircle'],
      ['cash_out', 'ArrowUpCircle'],
      ['close_shift', 'ClipboardCheck'],
      ['clear_cart', 'Trash2'],
      ['help', 'HelpCircle'],
    ])
  })

  it.each([
    ['#ffffff', '#fee2e2'],
    ['#dbeafe', '#e0e7ff'],
    ['#fce7f3', '#ffffff'],
    ['#FEE2E2', '#ffedd5'],
    [undefined, '#ffffff'],
    ['#123456', '#ffffff'],
  ])('colour %j cycles to %j', (from, to) => {
    expect(nextColour(from)).toBe(to)
  })

  it('cycles through all eleven colours back to the start', () => {
    let colour = kPalette[0]
    for (let i = 0; i < kPalette.length; i++) colour = nextColour(colour)
    expect(colour).toBe(kPalette[0])
  })

  const product = (over: Partial<Product>): Product =>
    ({ id: 1, name: '矿泉水', code: 'W1', barcode: '690', unit: '瓶', sale_price: 2.5, status: 1, ...over }) as Product

  it.each<[string, Partial<Product>, boolean]>([
    ['unchanged', {}, false],
    ['renamed', { name: '纯净水' }, true],
    ['repriced', { sale_price: 3 }, true],
  ])('a product slot %s is refreshed: %j', (_, over, changed) => {
    const slot = { product_id: 1, name: '矿泉水', code: 'W1', price: 2.5, unit: '瓶' }
    const next = refreshedSlot(slot, product(over))
    expect(next !== slot).toBe(changed)
    if (changed) expect(next).toMatchObject({ name: over.name ?? '矿泉水', price: over.sale_price ?? 2.5 })
  })

  it('the chooser filters active products case-insensitively and caps at 200', () => {
    const many = Array.from({ length: 250 }, (_, i) => product({ id: i + 1, name: `Item${i}`, code: `C${i}` }))
    expect(chooserProducts(many, '').footer).toBe('仅显示前 200 项，请缩小搜索范围')
    expect(chooserProducts(many, '').list).toHaveLength(200)
    const few = [
      product({ id: 1, name: 'Water', code: 'W1', barcode: '690111' }),
      product({ id: 2, name: 'Tea', code: 'T1', barcode: '690222' }),
      product({ id: 3, name: 'Old water', status: 0 }),
    ]
    expect(chooserProducts(few, 'wAT').list.map((p) => p.id)).toEqual([1])
    expect(chooserProducts(few, '222').list.map((p) => p.id)).toEqual([2])
    expect(chooserProducts(few, '').footer).toBe('共 2 项商品')
  })
})

describe('quick-key actions', () => {
  it.each([
    ['cash_drawer_open', false, { needsShift: true, notice: '请先开班' }],
    ['cash_drawer_open', true, { run: 'cash_drawer_open' }],
    ['cash_in', false, { needsShift: true, notice: '请先开班' }],
    ['cash_out', false, { needsShift: true, notice: '请先开班' }],
    ['close_shift', false, { needsShift: true, notice: '请先开班' }],
    ['close_shift', true, { run: 'close_shift' }],
    ['shift_panel', false, { needsShift: true, notice: null }],
    ['shift_panel', true, { run: 'shift_panel' }],
    ['customer', false, { run: 'customer' }],
    ['hold', false, { run: 'hold' }],
    ['recall', false, { run: 'recall' }],
    ['round_down', false, { run: 'round_down' }],
    ['clear_cart', false, { run: 'clear_cart' }],
    ['help', false, { run: 'help' }],
    ['cash_drawer', true, { notice: '未知动作：cash_drawer' }],
    ['launch', true, { notice: '未知动作：launch' }],
  ])('%s with shift %j plans %j', (action, open, plan) => {
    expect(planQuickAction(action, open)).toEqual(plan)
  })
})

describe('closing count', () => {
  it.each([
    ['169', 172.5, { kind: '短款', difference: 3.5, comparison: '实点 ¥169.00 < 应有 ¥172.50' }],
    ['175', 172.5, { kind: '长款', difference: 2.5, comparison: '实点 ¥175.00 > 应有 ¥172.50' }],
    ['172.50', 172.5, null],
    ['172.504', 172.5, null],
    ['172.494', 172.5, { kind: '短款' }],
    ['', 172.5, null],
    ['abc', 172.5, null],
  ])('count %j against %f', (typed, expected, shown) => {
    const check = countDifference(typed, expected)
    if (shown === null) expect(check).toBeNull()
    else expect(check).toMatchObject(shown)
  })

  it.each([
    [-3.5, '✓ 已交班（短款 ¥3.50）'],
    [2.5, '✓ 已交班（长款 ¥2.50）'],
    [0, '✓ 已交班'],
  ])('variance %f gives %j', (variance, text) => {
    expect(closedNotice(variance)).toBe(text)
  })

  it.each([
    ['0', 0, 0 as number | null],
    ['12.5', 12.5, 12.5],
    ['', null, null],
    ['-1', null, null],
    ['x', null, null],
  ])('amount %j: count %j, cash in/out %j', (text, count, amount) => {
    expect(nonNegative(text)).toBe(count)
    expect(positive(text)).toBe(amount === 0 ? null : amount)
  })
})

describe('shift history', () => {
  const shift = (over: Partial<PosShift>): PosShift => ({
    id: 1,
    cashier_id: 0,
    cashier_name: '收银员',
    opening_cash: 100,
    opening_time: '2026-12-15 08:00:00',
    closing_time: '',
    expected_cash: 172.5,
    actual_cash: 0,
    variance: 0,
    total_sales_cash: 42.5,
    total_cash_in: 50,
    total_cash_out: 20,
    order_count: 2,
    total_sales_vip: 0,
    total_sales_points: 0,
    status: 0,
    open_remark: '',
    close_remark: '',
    ...over,
  })

  it('shows an open shift with dashes and a closed one with its count', () => {
    expect(historyCells(shift({}))).toEqual([
      '收银员',
      '2026-12-15 08:00:00',
      '—',
      '¥100.00',
      '¥42.50',
      '¥172.50',
      '—',
      '—',
      '2',
      '开放',
    ])
    const closed = historyCells(
      shift({ status: 1, closing_time: '2026-12-15 20:00:00', actual_cash: 169, variance: -3.5 }),
    )
    expect(closed.slice(6)).toEqual(['¥169.00', '−¥3.50', '2', '已结'])
  })

  it.each([
    [-3.5, '−¥3.50'],
    [2.5, '+¥2.50'],
    [0, '¥0.00'],
  ])('difference %f shows %j', (v, text) => {
    expect(varianceText(v)).toBe(text)
  })

  it.each([
    [-20, '−20.00'],
    [50, '+50.00'],
    [0, '+0.00'],
  ])('log amount %f shows %j', (v, text) => {
    expect(signedAmount(v)).toBe(text)
  })

  it('writes CSV rows with empty count and difference while open', () => {
    const rows = historyCsvRows([
      shift({}),
      shift({ status: 1, closing_time: '2026-12-14 20:00:00', actual_cash: 175, variance: 2.5 }),
    ])
    expect(rows).toEqual([
      ['收银员', '2026-12-15 08:00:00', '', '100.00', '42.50', '50.00', '20.00', '172.50', '', '', '2', '开放'],
      [
        '收银员',
        '2026-12-15 08:00:00',
        '2026-12-14 20:00:00',
        '100.00',
        '42.50',
        '50.00',
        '20.00',
        '172.50',
        '175.00',
        '2.50',
        '2',
        '已结',
      ],
    ])
    expect(rows.every((r) => r.length === 12)).toBe(true)
  })

  it('names the file after the local date', () => {
    expect(historyFileName(new Date(2026, 0, 5, 23, 59))).toBe('POS班次_2026-01-05.csv')
  })
})
