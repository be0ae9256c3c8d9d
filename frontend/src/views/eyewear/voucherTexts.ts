// The data of the three 80 mm eyewear vouchers and the texts printed on them.
import type { PrescriptionRow } from '../../api/eyewear'

export interface VoucherEye {
  sph: number
  cyl: number
  axis: number
  pd: number
  add: number
}

export interface RxVoucherEye extends VoucherEye {
  va: string
}

export interface ContactEye {
  bc: number
  dia: number
  clSph: number
}

export interface PrescriptionVoucher {
  rxNo: string
  rxDate: string
  customerName: string
  optometrist: string
  od: RxVoucherEye
  os: RxVoucherEye
  totalPd: number
  purpose: string
  remark: string
  rxType: string
  contact?: { brand: string; od: ContactEye; os: ContactEye }
}

export interface ProcessingVoucher {
  orderNo: string
  orderDate: string
  customerName: string
  processMode: string
  outsourceFactory: string
  expectDate: string
  /** The prescription's eyes; null when the order has none, every power then prints "-". */
  od: VoucherEye | null
  os: VoucherEye | null
  frameName: string
  lensName: string
  frameAmount: number
  lensAmount: number
  processFee: number
  totalAmount: number
  remark: string
}

export interface PickupVoucher {
  orderNo: string
  customerName: string
  customerPhone: string
  finishDate: string
  frameName: string
  lensName: string
  totalAmount: number
  paidAmount: number
  remark: string
}

/** What `EyewearPrintDialog` prints; `kind` picks the voucher. */
export type EyewearVoucher =
  | { kind: 'prescription'; data: PrescriptionVoucher }
  | { kind: 'processing'; data: ProcessingVoucher }
  | { kind: 'pickup'; data: PickupVoucher }

export type VoucherKind = EyewearVoucher['kind']

const names: Record<VoucherKind, string> = {
  prescription: '处方单',
  processing: '加工指令单',
  pickup: '取件凭证',
}

export const voucherName = (kind: VoucherKind): string => names[kind]

/** The saved image's name: the voucher's name, "_", the time in ms and ".png". */
export const voucherFileName = (kind: VoucherKind, ms: number): string => `${names[kind]}_${ms}.png`

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

/** A power on a voucher: "0.00", "+x.xx" above zero, "-x.xx" below. */
export function voucherPower(value: number): string {
  const text = num(value).toFixed(2)
  if (text === '0.00' || text === '-0.00') return '0.00'
  return text.startsWith('-') ? text : '+' + text
}

/** A number, or "-" when it is zero. */
export const numberOrDash = (value: number): string => (num(value) === 0 ? '-' : String(num(value)))

/** A power, or "-" when it is zero. */
export const powerOrDash = (value: number): string => (num(value) === 0 ? '-' : voucherPower(value))

/** A text, or "-" when it is empty. */
export const textOrDash = (value: string | null | undefined): string => (value && value.trim() !== '' ? value : '-')

/** The cells SPH, CYL, AXIS, PD and ADD of one eye on the processing voucher. */
export function workEyeCells(eye: VoucherEye | null): string[] {
  if (!eye) return ['-', '-', '-', '-', '-']
  return [voucherPower(eye.sph), voucherPower(eye.cyl), `${num(eye.axis)}°`, numberOrDash(eye.pd), powerOrDash(eye.add)]
}

/** "¥" and two decimals. */
export const yuan = (value: number): string => '¥' + num(value).toFixed(2)

/** The balance still to pay, to the cent; null when it does not exceed 0.01. */
export function balanceDue(total: number, paid: number): number | null {
  const due = Math.round((num(total) - num(paid)) * 100) / 100
  return due > 0.01 ? due : null
}

export const voucherTitle = (voucher: EyewearVoucher): string => {
  if (voucher.kind === 'prescription') return voucher.data.rxType === 'contact' ? '隐形眼镜处方单' : '验 光 处 方 单'
  return voucher.kind === 'processing' ? '配 镜 加 工 单' : '取 件 凭 证'
}

/** The prescription voucher of a listed prescription. */
export function prescriptionVoucher(row: PrescriptionRow): PrescriptionVoucher {
  const eye = (side: 'od' | 'os'): RxVoucherEye => ({
    sph: row[`${side}_sph`],
    cyl: row[`${side}_cyl`],
    axis: row[`${side}_axis`],
    pd: row[`${side}_pd`],
    add: row[`${side}_add`],
    va: row[`${side}_va`],
  })
  const voucher: PrescriptionVoucher = {
    rxNo: row.rx_no,
    rxDate: row.rx_date,
    customerName: row.member_name || '',
    optometrist: row.optometrist,
    od: eye('od'),
    os: eye('os'),
    totalPd: row.total_pd,
    purpose: row.purpose,
    remark: row.remark,
    rxType: row.rx_type,
  }
  if (row.rx_type === 'contact')
    voucher.contact = {
      brand: row.contact_brand,
      od: { bc: row.od_bc, dia: row.od_dia, clSph: row.od_cl_sph },
      os: { bc: row.os_bc, dia: row.os_dia, clSph: row.os_cl_sph },
    }
  return voucher
}
