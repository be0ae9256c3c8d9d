// The pay-method choices and labels of the money pages.
import type { PayMethod } from '../../api/masterData'

export interface PayMethodOption {
  value: string
  label: string
}

const FALLBACK: PayMethodOption[] = [
  { value: 'cash', label: '现金' },
  { value: 'bank', label: '银行转账' },
  { value: 'wechat', label: '微信' },
  { value: 'alipay', label: '支付宝' },
]

const EXTRA_LABELS: Record<string, string> = { balance: '储值', points: '积分抵现', card: '银行卡', other: '其他' }

/** The active pay methods (the code, else the id as text), or the four usual ones when none is active. */
export function payMethodOptions(methods: PayMethod[]): PayMethodOption[] {
  const active = methods
    .filter((m) => m.status === 1)
    .map((m) => ({ value: m.code !== '' ? m.code : String(m.id), label: m.name }))
  return active.length > 0 ? active : FALLBACK
}

/** The label of a stored pay-method code. */
export function payMethodLabel(options: PayMethodOption[], code: string): string {
  const known = options.find((o) => o.value === code)
  if (known) return known.label
  return Object.hasOwn(EXTRA_LABELS, code) ? EXTRA_LABELS[code] : code
}
