// Words, checks and readings of the temperature monitoring page and the
// alert centre.
import type { Location, TempDevice, TempLog, TempReadingInput } from '../../api/warehousing'

export const PROVIDER_WORDS: Readonly<Record<string, string>> = {
  manual: '手工录入',
  http_pull: 'HTTP 拉取',
  http_push: 'HTTP 回调推送',
}
export const PROVIDERS = Object.keys(PROVIDER_WORDS)

/** The access method of a source, with its interval when it is pulled. */
export function providerText(device: Pick<TempDevice, 'provider' | 'pull_interval_sec'>): string {
  const word = PROVIDER_WORDS[device.provider] ?? device.provider
  return device.provider === 'http_pull' ? `${word} (每 ${device.pull_interval_sec} 秒)` : word
}

/** Whether a source of this access method has an address and a key reference. */
export const hasAddress = (provider: string): boolean => provider !== 'manual'

export const DEVICE_STATUS_WORDS: Readonly<Record<number, string>> = { 1: '启用', 0: '停用' }

/** A new source: entered by hand and enabled. */
export function blankDevice(warehouseId: number): TempDevice {
  return {
    id: 0,
    warehouse_id: warehouseId,
    location_id: 0,
    location_name: '',
    name: '',
    provider: 'manual',
    endpoint: '',
    api_key_ref: '',
    pull_interval_sec: 60,
    status: 1,
    remark: '',
    created_at: '',
  }
}

export const deviceProblem = (device: Pick<TempDevice, 'name'>): string => (device.name.trim() ? '' : '请填写名称')

/** The source as saved: a source entered by hand keeps no address or key reference. */
export function deviceToSave(device: TempDevice): TempDevice {
  return hasAddress(device.provider) ? { ...device } : { ...device, endpoint: '', api_key_ref: '' }
}

/** Where readings are entered: bins and shelves, or every node when the tree has neither. */
export function readingLocationKinds(roots: readonly Location[]): readonly string[] | undefined {
  const kinds = ['bin', 'shelf']
  const has = (nodes: readonly Location[]): boolean =>
    nodes.some((n) => kinds.includes(n.node_type) || has(n.children ?? []))
  return has(roots) ? kinds : undefined
}

/** The manual reading form. Temperature and humidity are null when not measured (a cleared number box). */
export interface ReadingForm {
  location_id: number
  temperature: number | null
  humidity: number | null
  /** The browser's local date-time ("2025-03-01T14:05"), "" for now. */
  recorded_at: string
}

export const blankReadingForm = (): ReadingForm => ({
  location_id: 0,
  temperature: null,
  humidity: null,
  recorded_at: '',
})

/** A measured value, or undefined for a value not measured. */
const measured = (value: number | null | undefined): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined

/** The reading the form enters, or the problem that stops it. Blank values are left out. */
export function manualReading(form: ReadingForm): { reading: TempReadingInput } | { problem: string } {
  if (!(form.location_id > 0)) return { problem: '请选择货位' }
  const temperature = measured(form.temperature)
  const humidity = measured(form.humidity)
  if (temperature === undefined && humidity === undefined) return { problem: '请至少填写温度或湿度' }
  const reading: TempReadingInput = { location_id: form.location_id, recorded_at: form.recorded_at, source: 'manual' }
  if (temperature !== undefined) reading.temperature = temperature
  if (humidity !== undefined) reading.humidity = humidity
  return { reading }
}

export const ABNORMAL_ENTRY = '录入成功,但检测到温/湿度超限,请关注预警中心'

/** A measured value as listed; "-" when the reading has none. */
export const measureText = (value: number | null | undefined): string =>
  value === null || value === undefined ? '-' : String(value)

export const sourceWord = (source: string): string => (source === 'api' ? 'API' : '手工')

/** The state of a reading: its reason (or "异常") when stored as abnormal, else "正常". */
export const readingState = (log: Pick<TempLog, 'is_abnormal' | 'reason'>): string =>
  log.is_abnormal ? log.reason || '异常' : '正常'

/** The reason of an abnormal reading, "异常" when its range no longer gives one. */
export const alertReason = (log: Pick<TempLog, 'reason'>): string => log.reason || '异常'
