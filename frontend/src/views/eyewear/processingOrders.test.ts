// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { PrescriptionRow, ProcessingOrder } from '../../api/eyewear'
import {
  blankProcessingOrder,
  boardColumns,
  canDeliver,
  canNotify,
  cardTexts,
  hasLinkedSale,
  movedOrders,
  notifiedText,
  orderPrescription,
  otherStatuses,
  overdueMemberText,
  pickupTooltip,
  pickupVoucher,
  processingOrderToSave,
  processingVoucher,
} from './processingOrders'
import { orderStatusLabel, processingStatusLabel } from './processingTexts'

const order = (over: Partial<ProcessingOrder> = {}): ProcessingOrder => ({
  id: 1,
  order_no: 'PO20260301001',
  prescription_id: 0,
  customer_id: 7,
  member_name: '王芳',
  member_phone: '13900002222',
  process_mode: 'self',
  outsource_factory: '',
  order_date: '2026-03-01',
  expect_date: '',
  finish_date: '',
  pickup_date: '',
  frame_amount: 300,
  lens_amount: 500,
  process_fee: 50,
  total_amount: 850,
  final_amount: 750,
  package_id: 0,
  status: 'pending',
  remark: '',
  created_at: '',
  sales_order_id: 0,
  sales_order_no: '',
  notified_at: '',
  delivered_by: '',
  pickup_remark: '',
  ...over,
})

const rx = (id: number, over: Partial<PrescriptionRow> = {}): PrescriptionRow =>
  ({
    id,
    rx_no: `RX${id}`,
    customer_id: 7,
    od_sph: -2,
    od_cyl: -0.75,
    od_axis: 180,
    od_pd: 32,
    od_add: 0,
    os_sph: -1.5,
    os_cyl: 0,
    os_axis: 0,
    os_pd: 31.5,
    os_add: 1.25,
    ...over,
  }) as PrescriptionRow

describe('status texts', () => {
  it.each([
    ['notified', '已通知取件', '已通知'],
    ['picked_up', '已交付', '已交付'],
    ['outsource_received', '外发回件', '外发回件'],
    ['weird', 'weird', 'weird'],
  ])('%s reads %s on the order pages and %s elsewhere', (status, page, elsewhere) => {
    expect(orderStatusLabel(status)).toBe(page)
    expect(processingStatusLabel(status)).toBe(elsewhere)
  })

  it('offers the seven other statuses in their course', () => {
    expect(otherStatuses('done').map((s) => s.value)).toEqual([
      'pending',
      'processing',
      'outsource_sent',
      'outsource_received',
      'notified',
      'picked_up',
      'cancelled',
    ])
    expect(otherStatuses('weird')).toHaveLength(8)
  })

  it.each([
    ['done', true, true],
    ['notified', false, true],
    ['processing', false, false],
    ['picked_up', false, false],
  ])('%s: notice %s, handing over %s', (status, notice, deliver) => {
    expect([canNotify(status), canDeliver(status)]).toEqual([notice, deliver])
  })

  it.each([
    [
      { pickup_date: '2026-03-05 10:20:30', delivered_by: '林店员', pickup_remark: '家属代取' },
      '交付时间 2026-03-05 10:20:30｜经手人 林店员｜备注 家属代取',
    ],
    [
      { pickup_date: '2026-03-05 10:20:30', delivered_by: '', pickup_remark: '' },
      '交付时间 2026-03-05 10:20:30｜经手人 -',
    ],
    [{ pickup_date: '', delivered_by: '', pickup_remark: '' }, '交付时间 -｜经手人 -'],
  ])('the tooltip of a handing over %#', (row, text) => {
    expect(pickupTooltip(row)).toBe(text)
  })

  it.each([
    [{ member_name: '王芳', customer_id: 7, member_phone: '139' }, '王芳 139'],
    [{ member_name: '', customer_id: 7, member_phone: '139' }, '#7 139'],
    [{ member_name: '', customer_id: 7, member_phone: '' }, '#7'],
  ])('an overdue row names its member %#', (row, text) => {
    expect(overdueMemberText(row)).toBe(text)
  })

  it.each([
    ['2026-03-01 09:08:07', '2026-03-01 09:08'],
    ['', '-'],
  ])('notice time %s shows %s', (at, text) => expect(notifiedText(at)).toBe(text))
})

describe('the new order', () => {
  it('starts as a hand-made order of today done in the shop', () => {
    expect(blankProcessingOrder('2026-03-01')).toMatchObject({
      id: 0,
      customer_id: 0,
      prescription_id: 0,
      process_mode: 'self',
      order_date: '2026-03-01',
      expect_date: '',
      frame_amount: 0,
      discount_amount: 0,
    })
  })

  it('saves emptied number fields as 0 and keeps the others', () => {
    const form = { ...blankProcessingOrder('2026-03-01'), frame_amount: 300.5, lens_amount: '' as unknown as number }
    const saved = processingOrderToSave(form)
    expect([saved.frame_amount, saved.lens_amount, saved.order_date]).toEqual([300.5, 0, '2026-03-01'])
  })
})

describe('the vouchers of an order', () => {
  const list = [rx(3), rx(9, { od_sph: 1.25 })]

  it.each([
    [0, null],
    [9, 9],
    [4, null],
  ])('an order of prescription %s prints the powers of %s', (id, found) => {
    expect(orderPrescription({ prescription_id: id }, list)?.id ?? null).toBe(found)
  })

  it('prints the powers, PD and ADD of the prescription', () => {
    const voucher = processingVoucher(order({ prescription_id: 3, remark: '加急' }), list[0])
    expect(voucher.od).toEqual({ sph: -2, cyl: -0.75, axis: 180, pd: 32, add: 0 })
    expect(voucher.os).toEqual({ sph: -1.5, cyl: 0, axis: 0, pd: 31.5, add: 1.25 })
    expect([voucher.totalAmount, voucher.frameAmount, voucher.remark, voucher.frameName]).toEqual([
      750,
      300,
      '加急',
      '',
    ])
  })

  it('prints no powers for an order without prescription', () => {
    const voucher = processingVoucher(order(), null)
    expect([voucher.od, voucher.os]).toEqual([null, null])
  })

  it.each([
    [{ finish_date: '2026-03-05 10:00:00' }, 120, '2026-03-05 10:00:00', 120],
    [{ finish_date: '' }, 0, '2026-03-01', 0],
  ])('the pickup voucher %#', (over, paid, finish, printedPaid) => {
    const voucher = pickupVoucher(order(over), paid)
    expect([voucher.finishDate, voucher.paidAmount, voucher.totalAmount, voucher.customerPhone]).toEqual([
      finish,
      printedPaid,
      750,
      '13900002222',
    ])
  })

  it.each([
    [0, '', false],
    [5, 'SO20260301001', true],
    [5, '', false],
  ])('sales order %s numbered "%s" is read for the payments: %s', (id, no, read) => {
    expect(hasLinkedSale({ sales_order_id: id, sales_order_no: no })).toBe(read)
  })
})

describe('the board', () => {
  const orders = [
    order({ id: 1, status: 'pending' }),
    order({ id: 2, status: 'cancelled' }),
    order({ id: 3, status: 'done' }),
    order({ id: 4, status: 'pending' }),
    order({ id: 5, status: 'weird' }),
  ]

  it('has seven columns and leaves cancelled orders out', () => {
    const columns = boardColumns(orders)
    expect(columns.map((c) => c.label)).toEqual([
      '待加工',
      '加工中',
      '已外发',
      '外发回件',
      '加工完成',
      '已通知取件',
      '已交付',
    ])
    expect(columns.map((c) => c.orders.map((o) => o.id))).toEqual([[1, 4], [], [], [], [3], [], []])
  })

  it('moves a card to its new column', () => {
    const columns = boardColumns(movedOrders(orders, 4, 'processing'))
    expect(columns[0].orders.map((o) => o.id)).toEqual([1])
    expect(columns[1].orders.map((o) => o.id)).toEqual([4])
  })

  it.each([
    [
      { final_amount: 749.5, process_mode: 'self' },
      { amount: '¥750', mode: '自加工', due: '', handover: '' },
    ],
    [
      { process_mode: 'outsource', expect_date: '2026-03-09' },
      { amount: '¥750', mode: '外发', due: '交期 03-09', handover: '' },
    ],
    [
      { status: 'picked_up', pickup_date: '2026-03-10 15:04:05', delivered_by: '林店员' },
      { amount: '¥750', mode: '自加工', due: '', handover: '交付 03-10 15:04 · 林店员' },
    ],
    [{ status: 'picked_up', pickup_date: '', delivered_by: '林店员' }, { handover: '交付 - · 林店员' }],
    [{ status: 'picked_up', pickup_date: '2026-03-10 15:04:05' }, { handover: '交付 03-10 15:04' }],
    [{ status: 'done', pickup_date: '2026-03-10 15:04:05', delivered_by: '林店员' }, { handover: '' }],
  ])('card %#', (over, texts) => {
    expect(cardTexts(order(over))).toMatchObject(texts)
  })
})
