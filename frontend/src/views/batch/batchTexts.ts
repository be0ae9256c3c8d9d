// Texts of the batch pages.
import type { BatchAlert } from '../../api/industry'

/** How days left show: "—" without an expiry date, "已过期N天" past it, else "N天". */
export function daysLeftText(days: number): { text: string; tone: 'none' | 'expired' | 'soon' | 'normal' } {
  if (days === 99999) return { text: '—', tone: 'none' }
  if (days < 0) return { text: `已过期${-days}天`, tone: 'expired' }
  if (days <= 30) return { text: `${days}天`, tone: 'soon' }
  return { text: `${days}天`, tone: 'normal' }
}

export interface AlertSection {
  key: string
  title: string
  expired: boolean
  rows: BatchAlert[]
}

/** "已过期" first, then one section per tier in ascending order. */
export function alertSections(list: BatchAlert[], tiers: number[]): AlertSection[] {
  const sections: AlertSection[] = [
    { key: 'expired', title: '已过期', expired: true, rows: list.filter((row) => row.level === 'expired') },
  ]
  for (const tier of [...new Set(tiers)].sort((a, b) => a - b)) {
    sections.push({
      key: String(tier),
      title: `${tier} 天内到期`,
      expired: false,
      rows: list.filter((row) => row.level === String(tier)),
    })
  }
  return sections
}

/** The dashboard's expiry strip, or "" when nothing is expired or expiring. */
export function expiryStripParts(expired: number, expiring: number): { expired: string; expiring: string } | null {
  if (!(expired > 0) && !(expiring > 0)) return null
  return {
    expired: expired > 0 ? `${expired} 个批次已过期` : '',
    expiring: expiring > 0 ? `${expiring} 个批次临近到期` : '',
  }
}
