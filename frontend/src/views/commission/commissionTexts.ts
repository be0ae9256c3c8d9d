// Texts of the commission pages.
import type { CommissionRule } from '../../api/industry'

export const baseTypeText = (code: string): string =>
  ({ amount: '销售额', profit: '毛利', paid: '实收金额' })[code] ?? code
export const recordBaseText = (code: string): string =>
  ({ amount: '销售额', profit: '毛利', paid: '实收' })[code] ?? code
export const calcTypeText = (code: string): string =>
  ({ percent: '按比例(%)', fixed_per_qty: '按件固定金额' })[code] ?? code
export const rateText = (rule: Pick<CommissionRule, 'calc_type' | 'rate'>): string =>
  rule.calc_type === 'percent' ? `${rule.rate}%` : `¥${rule.rate}/件`

export interface TierRow {
  threshold: number
  rate: number
}

/** The tiers sent with a rule: their JSON text when switched on with rows, else empty. */
export const tiersText = (enabled: boolean, tiers: TierRow[]): string =>
  enabled && tiers.length > 0 ? JSON.stringify(tiers) : ''

/** The tier rows of a stored rule; none when unreadable. */
export function parseTierRows(text: string): TierRow[] {
  if (!text) return []
  try {
    const list: unknown = JSON.parse(text)
    return Array.isArray(list)
      ? list.map((t: { threshold?: unknown; rate?: unknown }) => ({
          threshold: Number(t?.threshold) || 0,
          rate: Number(t?.rate) || 0,
        }))
      : []
  } catch {
    return []
  }
}

export const newRule = (): CommissionRule => ({
  id: 0,
  name: '',
  base_type: 'amount',
  calc_type: 'percent',
  scope_type: 'all',
  scope_id: 0,
  staff_scope: 'all',
  staff_member_id: 0,
  rate: 0,
  tiers: '',
  priority: 0,
  status: 1,
  effective_from: '',
  effective_to: '',
  remark: '',
})

export const recordTypeText = (bizType: string): { text: string; tone: string } =>
  bizType === 'sales'
    ? { text: '销售', tone: '' }
    : bizType === 'sales_return'
      ? { text: '退货扣回', tone: 'red' }
      : { text: '冲销', tone: 'orange' }
