// Labels and new-record defaults of the outsourcing and package pages.
import type { EyewearPackage, OutsourceRecord, PackageInput } from '../../api/eyewear'
import { localToday } from '../../components/orders/lineArithmetic'
import type { Choice } from './complianceTexts'
import { labelOf } from './complianceTexts'
import { fieldNumber } from './rxTexts'

export const shipmentStatuses: readonly Choice[] = [
  { value: 'sent', label: '已发出' },
  { value: 'in_transit', label: '运输中' },
  { value: 'received', label: '已收件' },
  { value: 'qc_pass', label: '质检通过' },
  { value: 'qc_fail', label: '质检不合格' },
]

/** The quality-check results the form offers; "" is not checked yet. */
export const qcResults: readonly Choice[] = [
  { value: '', label: '待质检' },
  { value: 'pass', label: '通过' },
  { value: 'fail', label: '不合格' },
  { value: 'rework', label: '返工' },
]

/** The label of a shipment's status; an unknown word shows as it is. */
export const shipmentStatusLabel = (status: string): string => labelOf(shipmentStatuses, status)

const shipmentTones: Record<string, string> = {
  sent: 'warn',
  in_transit: 'warn',
  received: 'good',
  qc_pass: 'good',
  qc_fail: 'bad',
}
export const shipmentTone = (status: string): string => shipmentTones[status] ?? 'muted'

/** A shipment as a new record's form starts: sent today. */
export function newShipment(now: Date = new Date()): OutsourceRecord {
  return {
    id: 0,
    processing_order_id: 0,
    factory_name: '',
    send_date: localToday(now),
    send_express: '',
    send_tracking_no: '',
    receive_date: '',
    receive_express: '',
    receive_tracking_no: '',
    outsource_cost: 0,
    qc_result: '',
    status: 'sent',
  }
}

/** The record a save sends: every key of the form, its number fields as numbers. */
export const shipmentToSave = (record: OutsourceRecord): OutsourceRecord => ({
  ...record,
  id: fieldNumber(record.id),
  processing_order_id: fieldNumber(record.processing_order_id),
  outsource_cost: fieldNumber(record.outsource_cost),
})

/** The form's suggestion for a package's content. */
export const packageContentPlaceholder = JSON.stringify([
  { type: 'frame', desc: '指定镜架' },
  { type: 'lens', desc: '1.60非球面' },
])

export function newPackage(): PackageInput {
  return { id: 0, name: '', description: '', items_config: '[]', original_price: 0, package_price: 0 }
}

/** The package a save sends, its prices as numbers. */
export const packageToSave = (record: PackageInput | EyewearPackage): PackageInput => ({
  ...record,
  id: fieldNumber(record.id),
  original_price: fieldNumber(record.original_price),
  package_price: fieldNumber(record.package_price),
})
