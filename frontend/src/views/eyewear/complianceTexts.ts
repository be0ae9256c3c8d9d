// Labels, list texts and new-record defaults of the compliance pages.
import type {
  AdverseEvent,
  MaintenanceFlags,
  MaintenanceRecord,
  ReceivingCheck,
  ReceivingFlags,
  SupplierCert,
  TempHumidityReading,
} from '../../api/eyewear'
import { localToday } from '../../components/orders/lineArithmetic'

export interface Choice {
  value: string
  label: string
}

/** The label of a stored word, or the word itself when it has none. */
export function labelOf(choices: readonly Choice[], value: string): string {
  return choices.find((c) => c.value === value)?.label ?? value
}

export const certTypes: readonly Choice[] = [
  { value: 'business_license', label: '营业执照' },
  { value: 'device_license', label: '经营许可证' },
  { value: 'production_license', label: '生产许可证' },
  { value: 'quality_agreement', label: '质量保证协议' },
  { value: 'authorized_letter', label: '授权书' },
]

export const auditStatuses: readonly Choice[] = [
  { value: 'pending', label: '待审核' },
  { value: 'approved', label: '已通过' },
  { value: 'rejected', label: '已驳回' },
  { value: 'expired', label: '已过期' },
]

/** The audit choices of an existing certificate's form; "" leaves the audit as it is. */
export const auditChoices: readonly Choice[] = [
  { value: '', label: '不变' },
  { value: 'approved', label: '通过' },
  { value: 'rejected', label: '驳回' },
]

export const injuryLevels: readonly Choice[] = [
  { value: 'none', label: '无伤害' },
  { value: 'minor', label: '轻微' },
  { value: 'serious', label: '严重' },
  { value: 'death', label: '死亡' },
]

export const adverseStatuses: readonly Choice[] = [
  { value: 'draft', label: '草稿' },
  { value: 'reported', label: '已上报' },
  { value: 'closed', label: '已结案' },
]

/** The tone of a badge: a stored word's colour class. */
const tones: Record<string, string> = {
  pending: 'warn',
  approved: 'good',
  rejected: 'bad',
  expired: 'muted',
  none: 'good',
  minor: 'warn',
  serious: 'bad',
  death: 'bad',
  draft: 'muted',
  reported: 'warn',
  closed: 'good',
}
export const toneOf = (value: string): string => tones[value] ?? 'muted'

export const receivingItems: readonly { key: keyof ReceivingFlags; label: string }[] = [
  { key: 'appearance_ok', label: '外观包装' },
  { key: 'label_ok', label: '标签标识' },
  { key: 'cert_ok', label: '合格证/说明书' },
  { key: 'quantity_ok', label: '数量核对' },
  { key: 'reg_no_ok', label: '注册证号' },
  { key: 'batch_ok', label: '批号/有效期' },
]

export const maintenanceItems: readonly { key: keyof MaintenanceFlags; label: string }[] = [
  { key: 'temp_ok', label: '温度达标' },
  { key: 'humidity_ok', label: '湿度达标' },
  { key: 'pest_ok', label: '防虫防鼠' },
  { key: 'clean_ok', label: '清洁卫生' },
  { key: 'product_ok', label: '商品外观' },
]

/** A text or "-" when it is empty. */
export const orDash = (text: string | null | undefined): string => (text && text !== '' ? text : '-')

/** "通过" for a passed check, "不合格" for anything else. */
export const checkResultText = (result: string | undefined): string => (result === 'pass' ? '通过' : '不合格')

/** The reason and handling of a check: "reason / handling", or "-" without a reason. */
export function reasonText(check: Pick<ReceivingCheck, 'fail_reason' | 'handle_action'>): string {
  return check.fail_reason ? `${check.fail_reason} / ${check.handle_action ?? ''}` : '-'
}

/** How many maintenance items are in order, and whether all five are. */
export function maintenanceScore(record: MaintenanceFlags): { text: string; allOk: boolean } {
  const ok = maintenanceItems.filter((item) => record[item.key] === 1).length
  return { text: `${ok}/${maintenanceItems.length} 项达标`, allOk: ok === maintenanceItems.length }
}

export const normalText = (isNormal: number | undefined): string => (isNormal === 1 ? '达标' : '异常')
export const celsius = (value: number): string => `${(Number(value) || 0).toFixed(1)}℃`
export const percent1 = (value: number): string => `${(Number(value) || 0).toFixed(1)}%`

/** The local time as HH:MM. */
export function localTime(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${pad(now.getHours())}:${pad(now.getMinutes())}`
}

export function newCert(): SupplierCert {
  return {
    id: 0,
    supplier_id: 0,
    cert_type: '',
    cert_no: '',
    issue_date: '',
    expiry_date: '',
    issuer: '',
    audit_status: '',
    auditor: '',
  }
}

export function newReceivingCheck(now: Date = new Date()): ReceivingCheck {
  return {
    purchase_order_id: 0,
    check_date: localToday(now),
    checker: '',
    appearance_ok: 1,
    label_ok: 1,
    cert_ok: 1,
    quantity_ok: 1,
    reg_no_ok: 1,
    batch_ok: 1,
    fail_reason: '',
    handle_action: '',
    remark: '',
  }
}

export function newMaintenance(now: Date = new Date()): MaintenanceRecord {
  return {
    warehouse_id: 0,
    maintenance_date: localToday(now),
    operator: '',
    temp_ok: 1,
    humidity_ok: 1,
    pest_ok: 1,
    clean_ok: 1,
    product_ok: 1,
    issues_found: '',
    actions_taken: '',
    remark: '',
  }
}

export function newReading(now: Date = new Date()): TempHumidityReading {
  return {
    warehouse_id: 0,
    record_date: localToday(now),
    record_time: localTime(now),
    temperature: 22,
    humidity: 55,
    action_taken: '',
    recorder: '',
  }
}

export function newAdverseEvent(now: Date = new Date()): AdverseEvent {
  return {
    id: 0,
    product_id: 0,
    product_name: '',
    reg_no: '',
    batch_no: '',
    customer_id: 0,
    customer_name: '',
    event_date: localToday(now),
    event_desc: '',
    injury_level: 'none',
    initial_action: '',
    report_date: '',
    report_to: '',
    follow_up: '',
    status: 'draft',
  }
}
