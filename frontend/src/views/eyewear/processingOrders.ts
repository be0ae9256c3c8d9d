// What the processing-order list and board show of an order, the new-order
// record and the two vouchers built from an order.
import type { OverduePickup, PrescriptionRow, ProcessingOrder, ProcessingOrderInput } from '../../api/eyewear'
import { orderStatusLabel, processModeLabel, PROCESSING_STATUSES } from './processingTexts'
import type { PickupVoucher, ProcessingVoucher, VoucherEye } from './voucherTexts'

/** The columns of the board, in their order; cancelled orders have none. */
export const BOARD_STATUSES = PROCESSING_STATUSES.filter((s) => s !== 'cancelled')

/** "¥" and two decimals. */
export const amountText = (value: number): string => '¥' + (Number.isFinite(value) ? value : 0).toFixed(2)

/** The statuses the select of a row offers: the seven other words. */
export const otherStatuses = (status: string): { value: string; label: string }[] =>
  PROCESSING_STATUSES.filter((s) => s !== status).map((s) => ({ value: s, label: orderStatusLabel(s) }))

/** The tooltip of a picked-up order: when, by whom and the remark of the handing over. */
export function pickupTooltip(order: Pick<ProcessingOrder, 'pickup_date' | 'delivered_by' | 'pickup_remark'>): string {
  let text = '交付时间 ' + (order.pickup_date || '-') + '｜经手人 ' + (order.delivered_by || '-')
  if (order.pickup_remark) text += '｜备注 ' + order.pickup_remark
  return text
}

/** Orders in "done" may be notified; "done" and "notified" ones handed over. */
export const canNotify = (status: string): boolean => status === 'done'
export const canDeliver = (status: string): boolean => status === 'done' || status === 'notified'

/** A new hand-made order dated `today`. */
export const blankProcessingOrder = (today: string): ProcessingOrderInput => ({
  id: 0,
  prescription_id: 0,
  customer_id: 0,
  process_mode: 'self',
  outsource_factory: '',
  outsource_contact: '',
  order_date: today,
  expect_date: '',
  od_axis: 0,
  od_ph: 0,
  os_axis: 0,
  os_ph: 0,
  frame_amount: 0,
  lens_amount: 0,
  process_fee: 0,
  discount_amount: 0,
  package_id: 0,
  remark: '',
})

/** An input cleared by the user reads as 0. */
const numeric = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

/** The record to save: every number a number, also from an emptied field. */
export function processingOrderToSave(form: ProcessingOrderInput): ProcessingOrderInput {
  const record = { ...form }
  for (const key of [
    'prescription_id',
    'customer_id',
    'od_axis',
    'od_ph',
    'os_axis',
    'os_ph',
    'frame_amount',
    'lens_amount',
    'process_fee',
    'discount_amount',
    'package_id',
  ] as const)
    record[key] = numeric(record[key])
  return record
}

/** The member of an overdue row: the name (or "#" and the id), then the phone. */
export function overdueMemberText(row: Pick<OverduePickup, 'member_name' | 'customer_id' | 'member_phone'>): string {
  const who = row.member_name || '#' + row.customer_id
  return row.member_phone ? `${who} ${row.member_phone}` : who
}

/** The notice time to the minute, or "-". */
export const notifiedText = (notifiedAt: string): string => (notifiedAt ? notifiedAt.slice(0, 16) : '-')

/** The prescription an order was made from, among the member's listed ones. */
export function orderPrescription(
  order: Pick<ProcessingOrder, 'prescription_id'>,
  prescriptions: PrescriptionRow[],
): PrescriptionRow | null {
  if (order.prescription_id <= 0) return null
  return prescriptions.find((p) => p.id === order.prescription_id) ?? null
}

const rxEye = (rx: PrescriptionRow, side: 'od' | 'os'): VoucherEye => ({
  sph: rx[`${side}_sph`],
  cyl: rx[`${side}_cyl`],
  axis: rx[`${side}_axis`],
  pd: rx[`${side}_pd`],
  add: rx[`${side}_add`],
})

/** The workshop's voucher of an order, with the powers of its prescription when it has one. */
export function processingVoucher(order: ProcessingOrder, rx: PrescriptionRow | null): ProcessingVoucher {
  return {
    orderNo: order.order_no,
    orderDate: order.order_date,
    expectDate: order.expect_date,
    customerName: order.member_name,
    processMode: order.process_mode,
    outsourceFactory: order.outsource_factory,
    od: rx ? rxEye(rx, 'od') : null,
    os: rx ? rxEye(rx, 'os') : null,
    frameName: '',
    lensName: '',
    frameAmount: order.frame_amount,
    lensAmount: order.lens_amount,
    processFee: order.process_fee,
    totalAmount: order.final_amount,
    remark: order.remark,
  }
}

/** The customer's pickup voucher of an order of which `paid` is paid. */
export const pickupVoucher = (order: ProcessingOrder, paid: number): PickupVoucher => ({
  orderNo: order.order_no,
  customerName: order.member_name,
  customerPhone: order.member_phone,
  finishDate: order.finish_date || order.order_date,
  frameName: '',
  lensName: '',
  totalAmount: order.final_amount,
  paidAmount: paid,
  remark: '',
})

/** Whether the pickup voucher needs the linked sales order's payments. */
export const hasLinkedSale = (order: Pick<ProcessingOrder, 'sales_order_id' | 'sales_order_no'>): boolean =>
  order.sales_order_id > 0 && order.sales_order_no !== ''

// ---------------------------------------------------------------- the board

export interface BoardColumn {
  status: string
  label: string
  orders: ProcessingOrder[]
}

/** The seven columns with their orders, in list order; other words fall out. */
export function boardColumns(orders: ProcessingOrder[]): BoardColumn[] {
  return BOARD_STATUSES.map((status) => ({
    status,
    label: orderStatusLabel(status),
    orders: orders.filter((o) => o.status === status),
  }))
}

/** The texts of a card besides its number and date. */
export function cardTexts(order: ProcessingOrder): { amount: string; mode: string; due: string; handover: string } {
  const due = order.expect_date ? '交期 ' + order.expect_date.slice(5, 10) : ''
  let handover = ''
  if (order.status === 'picked_up' && (order.pickup_date || order.delivered_by)) {
    handover = '交付 ' + (order.pickup_date ? order.pickup_date.slice(5, 16) : '-')
    if (order.delivered_by) handover += ' · ' + order.delivered_by
  }
  return {
    amount: '¥' + Math.round(numeric(order.final_amount)).toFixed(0),
    mode: processModeLabel(order.process_mode),
    due,
    handover,
  }
}

/** The board after `id` moved to `status`: the card leaves its column at once. */
export const movedOrders = (orders: ProcessingOrder[], id: number, status: string): ProcessingOrder[] =>
  orders.map((o) => (o.id === id ? { ...o, status } : o))
