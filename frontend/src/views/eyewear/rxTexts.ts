// Power texts of the prescription screens and the records their editors start from.
import type { Prescription, PrescriptionRow } from '../../api/eyewear'

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

/** Two decimals with a sign: "+" for zero and positive values ("+1.25", "-0.75"). */
export function signedPower(value: number): string {
  const v = num(value)
  const text = v.toFixed(2)
  return text.startsWith('-') ? text : '+' + text
}

/**
 * One eye on the prescription list: the sphere alone when there is no
 * cylinder, else sphere "/" cylinder "×" axis ("-2.00/-0.75×180").
 */
export function eyePowerText(sph: number, cyl: number, axis: number): string {
  if (num(cyl) === 0) return signedPower(sph)
  return `${signedPower(sph)}/${signedPower(cyl)}×${Math.round(num(axis))}`
}

/** One eye in the member's prescription history: no plus sign, cylinder always shown. */
export function plainEyeText(sph: number, cyl: number, axis: number): string {
  const plain = (v: number) => {
    const text = num(v).toFixed(2)
    return text === '-0.00' ? '0.00' : text
  }
  return `${plain(sph)}/${plain(cyl)}×${Math.round(num(axis))}`
}

/** The member's name, else "#" and the id, else "-". */
export function memberText(name: string, id: number): string {
  if (name) return name
  return id ? `#${id}` : '-'
}

export const rxTypeText = (rxType: string): string => (rxType === 'contact' ? '隐形' : '框架')

export const rxTypeChoices = [
  { value: 'frame', label: '框架眼镜' },
  { value: 'contact', label: '隐形眼镜' },
] as const

export const purposeChoices = [
  { value: '', label: '请选择' },
  { value: '日常', label: '日常' },
  { value: '驾驶', label: '驾驶' },
  { value: '电脑', label: '电脑/近用' },
  { value: '阅读', label: '阅读' },
] as const

/** A new prescription: no member, empty texts, zero powers, frame glasses, dated `today`. */
export function newPrescription(today: string): Prescription {
  return {
    id: 0,
    customer_id: 0,
    optometrist: '',
    rx_date: today,
    od_sph: 0,
    od_cyl: 0,
    od_axis: 0,
    od_pd: 0,
    od_ph: 0,
    od_add: 0,
    od_va: '',
    os_sph: 0,
    os_cyl: 0,
    os_axis: 0,
    os_pd: 0,
    os_ph: 0,
    os_add: 0,
    os_va: '',
    total_pd: 0,
    dominant_eye: '',
    purpose: '',
    remark: '',
    rx_type: 'frame',
    od_bc: 0,
    od_dia: 0,
    od_cl_sph: 0,
    os_bc: 0,
    os_dia: 0,
    os_cl_sph: 0,
    contact_brand: '',
  }
}

/** The editor's record of a listed prescription; the list does not carry PH and the dominant eye. */
export function prescriptionFromRow(row: PrescriptionRow): Prescription {
  const record = newPrescription(row.rx_date)
  for (const key of Object.keys(record) as (keyof Prescription)[]) {
    if (key in row)
      (record as unknown as Record<string, unknown>)[key] = (row as unknown as Record<string, unknown>)[key]
  }
  return record
}

/** The number a power field holds; an empty or unreadable field is 0. */
export function fieldNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value)
    return Number.isFinite(n) ? n : 0
  }
  return 0
}

/** An axis as the back end stores it: a whole number of degrees from 0 to 180. */
export function axisNumber(value: unknown): number {
  return Math.min(180, Math.max(0, Math.round(fieldNumber(value))))
}

const numberKeys = [
  'od_sph',
  'od_cyl',
  'od_pd',
  'od_ph',
  'od_add',
  'os_sph',
  'os_cyl',
  'os_pd',
  'os_ph',
  'os_add',
  'total_pd',
  'od_bc',
  'od_dia',
  'od_cl_sph',
  'os_bc',
  'os_dia',
  'os_cl_sph',
] as const

/** The record as it is sent: every number field a number, the axes whole degrees. */
export function prescriptionToSave(record: Prescription): Prescription {
  const out = { ...record }
  for (const key of numberKeys) out[key] = fieldNumber(record[key])
  out.od_axis = axisNumber(record.od_axis)
  out.os_axis = axisNumber(record.os_axis)
  out.customer_id = Math.trunc(fieldNumber(record.customer_id))
  return out
}

/** The powers a lens match asks for: each eye's sphere and cylinder. */
export function matchPowers(rx: { od_sph: number; od_cyl: number; os_sph: number; os_cyl: number }) {
  return { od_sph: rx.od_sph, od_cyl: rx.od_cyl, os_sph: rx.os_sph, os_cyl: rx.os_cyl }
}
