import { describe, expect, it } from 'vitest'
import type { DispenseItem, LensMatch, PrescriptionRow } from '../../api/eyewear'
import { kDefaultPointRule } from '../pos/posTotals'
import {
  completionNote,
  dispenseRequest,
  dispenseTotals,
  itemTypeLabel,
  lensLine,
  newDispenseForm,
  packageLine,
  pointsSwitchText,
  productLine,
  rxButtonText,
  savedOrderFailure,
  submitRefusal,
  totalText,
  type TotalsInput,
} from './dispenseForm'

const lines = (...pairs: [number, number][]) => pairs.map(([quantity, price]) => ({ quantity, price }))

const base: TotalsInput = {
  lines: lines([1, 500]),
  needProcessing: true,
  processFee: 30,
  member: { balance: 200, points: 3000 },
  usePoints: true,
  storedValue: 250,
  rule: kDefaultPointRule,
}

describe('dispenseTotals', () => {
  it.each([
    // name, changes, [total, pointsUsed, pointsValue, storedValue, rest]
    ['500 + fee 30, 3000 points, 250 asked of 200', {}, [530, 3000, 30, 200, 300]],
    ['the fee counts only with processing on', { needProcessing: false }, [500, 3000, 30, 200, 270]],
    ['points off', { usePoints: false }, [530, 0, 0, 200, 330]],
    ['no member: no points and no stored value', { member: null }, [530, 0, 0, 0, 530]],
    ['points capped at half the total', { member: { balance: 0, points: 100000 } }, [530, 26500, 265, 0, 265]],
    [
      'cap floors the points; value rounds half away from zero',
      { lines: lines([1, 0.99]), needProcessing: false, member: { balance: 0, points: 1000 } },
      [0.99, 49, 0.49, 0, 0.5],
    ],
    [
      'stored value limited by what remains after points',
      { storedValue: 1000, member: { balance: 1000, points: 0 } },
      [530, 0, 0, 530, 0],
    ],
    ['a negative entry counts as 0', { storedValue: -50 }, [530, 3000, 30, 0, 500]],
    [
      'the total rounds to cents',
      { lines: lines([3, 33.333], [0.5, 0.01]), needProcessing: false, usePoints: false, storedValue: 0 },
      [100.0, 0, 0, 0, 100.0],
    ],
    [
      'a rule without points per yuan uses no points',
      { rule: { points_per_yuan: 0, max_deduct_pct: 50 } },
      [530, 0, 0, 200, 330],
    ],
    [
      'rule 10 points per yuan, 20 %',
      { rule: { points_per_yuan: 10, max_deduct_pct: 20 } },
      [530, 1060, 106, 200, 224],
    ],
    ['nothing to pay', { lines: [], needProcessing: false }, [0, 0, 0, 0, 0]],
  ] as [string, Partial<TotalsInput>, number[]][])('%s', (_name, changes, expected) => {
    const t = dispenseTotals({ ...base, ...changes })
    expect([t.total, t.pointsUsed, t.pointsValue, t.storedValue, t.rest]).toEqual(expected)
  })
})

describe('totals texts', () => {
  it.each([
    [{}, '合计 ¥530.00 − 储值 ¥200.00 − 积分 ¥30.00'],
    [{ usePoints: false }, '合计 ¥530.00 − 储值 ¥200.00 − 积分 ¥0.00'],
    [{ usePoints: false, storedValue: 0 }, '合计 ¥530.00'],
  ] as [Partial<TotalsInput>, string][])('%j', (changes, text) => {
    expect(totalText(dispenseTotals({ ...base, ...changes }))).toBe(text)
  })

  it('says what the points switch does', () => {
    const t = dispenseTotals(base)
    expect(pointsSwitchText(true, t, 3000, kDefaultPointRule)).toBe('积分抵现（用 3000 分抵 ¥30.00）')
    expect(pointsSwitchText(false, t, 3000, kDefaultPointRule)).toBe('积分抵现（持有 3000 分，100分=1元）')
  })
})

const rx = {
  id: 7,
  rx_no: 'RX20260101001',
  rx_date: '2026-01-01',
  od_sph: -2,
  od_cyl: -0.5,
  od_axis: 180,
  od_add: 1.25,
  os_sph: -1.75,
  os_cyl: 0,
  os_axis: 0,
  os_add: 0,
} as PrescriptionRow

const match: LensMatch = {
  product_id: 11,
  product_name: '非球面镜片',
  sku_id: 31,
  sph: '-2.00',
  cyl: '-0.50',
  quantity: 4,
  sale_price: 280,
  location_id: 0,
  location: '',
}

describe('lines', () => {
  it('makes a lens line from a match with the prescription eye’s axis and addition', () => {
    expect(lensLine('od', match, rx)).toEqual({
      item_type: 'lens_od',
      product_id: 11,
      sku_id: 31,
      product_name: '非球面镜片 -2.00/-0.50',
      unit: '',
      quantity: 1,
      price: 280,
      sph: -2,
      cyl: -0.5,
      axis: 180,
      add_power: 1.25,
      remark: '右眼',
    })
    const left = lensLine('os', match, null)
    expect([left.item_type, left.axis, left.add_power, left.remark]).toEqual(['lens_os', 0, 0, '左眼'])
  })

  it.each([
    [{ id: 5, name: '钛架' }, 'frame', 399],
    [{ id: 99, name: '不在列表' }, 'care', 0],
  ] as const)('prices %j from the loaded list', (product, kind, price) => {
    const line = productLine(kind, product, [{ id: 5, sale_price: 399 }])
    expect([line.item_type, line.product_id, line.product_name, line.price, line.sku_id, line.quantity]).toEqual([
      kind,
      product.id,
      product.name,
      price,
      0,
      1,
    ])
  })

  it('sells a package as one line without a product', () => {
    const line = packageLine({
      id: 3,
      name: '学生套餐',
      description: '镜架+镜片',
      items_config: '',
      original_price: 800,
      package_price: 599,
      status: 1,
    })
    expect([line.item_type, line.product_id, line.product_name, line.price, line.remark]).toEqual([
      'package',
      0,
      '套餐-学生套餐',
      599,
      '镜架+镜片',
    ])
  })

  it.each([
    ['lens_od', '镜片(右)'],
    ['lens_os', '镜片(左)'],
    ['frame', '镜架'],
    ['contact', '隐形眼镜'],
    ['care', '护理品'],
    ['package', '套餐'],
    ['service', 'service'],
  ])('labels %s as %s', (type, label) => expect(itemTypeLabel(type)).toBe(label))

  it('shows a prescription’s powers with two decimals', () => {
    expect(rxButtonText({ ...rx, os_cyl: -0 })).toBe('2026-01-01 · OD -2.00/-0.50 · OS -1.75/0.00')
  })
})

describe('submitting', () => {
  it.each([
    [0, 1, '请选择会员'],
    [0, 0, '请选择会员'],
    [4, 0, '请添加商品明细'],
    [4, 1, ''],
  ])('member %i with %i lines: %j', (member, count, refusal) => {
    expect(submitRefusal(member, Array(count).fill({}))).toBe(refusal)
  })

  const frame: DispenseItem = { ...lensLine('od', match, rx), item_type: 'frame', unit: '副' }

  it('sends one pay line for the rest, the stored value and the points', () => {
    const form = { ...newDispenseForm(), memberId: 4, prescriptionId: 7, lines: [frame], processFee: 30 }
    const request = dispenseRequest(form, dispenseTotals(base))
    expect(request).toMatchObject({
      member_id: 4,
      prescription_id: 7,
      warehouse_id: 0,
      order_date: '',
      package_id: 0,
      process_mode: 'self',
      process_fee: 30,
      need_processing: true,
      pay_lines: [{ pay_method: 'cash', amount: 300 }],
      balance_amount: 200,
      points_used: 3000,
      points_value: 30,
    })
    expect(request.items[0]!.unit).toBe('')
  })

  it('sends no pay line and no fee when nothing remains and processing is off', () => {
    const form = { ...newDispenseForm(), memberId: 4, lines: [frame], needProcessing: false, processFee: 30 }
    const totals = dispenseTotals({ ...base, member: { balance: 1000, points: 0 }, storedValue: 1000 })
    const request = dispenseRequest(form, totals)
    expect([request.pay_lines, request.process_fee, request.need_processing, request.prescription_id]).toEqual([
      [],
      0,
      false,
      0,
    ])
  })

  it('reads typed texts of quantity and price as numbers', () => {
    const typed = { ...frame, quantity: '2' as unknown as number, price: '' as unknown as number }
    const request = dispenseRequest({ ...newDispenseForm(), memberId: 1, lines: [typed] }, dispenseTotals(base))
    expect([request.items[0]!.quantity, request.items[0]!.price]).toEqual([2, 0])
  })
})

describe('results', () => {
  it.each([
    [[], '（已审核出库并收款 ¥530.00）'],
    [['加工单创建失败：UNIQUE constraint failed'], '（已审核出库并收款 ¥530.00）'],
    [['收款登记失败：付款方式无效'], '（已审核出库 ¥530.00）'],
    [['会员积分累计失败：请先登录'], '（已审核出库 ¥530.00）'],
  ])('warnings %j', (warnings, note) => {
    expect(completionNote({ total_amount: 530, warnings })).toBe(note)
  })

  it.each([
    [
      '销售单 SO20260101001 已审核出库，但会员储值/积分入账失败：余额不足',
      { before: '销售单 ', orderNo: 'SO20260101001', after: ' 已审核出库，但会员储值/积分入账失败：余额不足' },
    ],
    [
      '销售单 SO20260101002 已保存为草稿，但审核出库失败：库存不足',
      { before: '销售单 ', orderNo: 'SO20260101002', after: ' 已保存为草稿，但审核出库失败：库存不足' },
    ],
    ['销售单 ', { before: '销售单 ', orderNo: '', after: '' }],
    ['销售单保存结果异常', null],
    ['请选择会员', null],
  ])('%j', (message, parts) => {
    expect(savedOrderFailure(message)).toEqual(parts)
  })
})
