// Members of the shop's membership: the list and its filters, the member
// record, levels and the point rule, the CSV exchange and the card migration.
import { call } from './bridge'
import type { PsiResult } from './psi'

export interface VipMember {
  id: number
  member_no: string
  card_no: string
  name: string
  phone: string
  /** 0 unknown, 1 male, 2 female. */
  gender: number
  birthday: string
  wechat: string
  level_id: number
  level_name: string
  level_locked: number
  /** The level's discount in percent (100 = none). */
  discount: number
  balance: number
  points: number
  total_spent: number
  /** Separated by commas. */
  tags: string
  id_card_no: string
  remark: string
  /** 1 normal, 0 frozen. */
  status: number
  source: string
  created_at: string
  updated_at: string
}

/** The member fields a save sends whole (the read-only ones left out). */
export type MemberDraft = Omit<VipMember, 'level_name' | 'balance' | 'points' | 'created_at' | 'updated_at'>

/** A new member as the member dialog starts it. */
export function emptyMemberDraft(): MemberDraft {
  return {
    id: 0,
    member_no: '',
    card_no: '',
    name: '',
    phone: '',
    gender: 0,
    birthday: '',
    wechat: '',
    level_id: 0,
    level_locked: 0,
    total_spent: 0,
    tags: '',
    id_card_no: '',
    remark: '',
    status: 1,
    source: 'manual',
    discount: 100,
  }
}

export interface MemberFilter {
  keyword?: string
  /** -1 every level, 0 members without a level. */
  level_id?: number
  /** -1 every status. */
  status?: number
  tag?: string
}

/** The members matching the filter, newest first (at most 1000). */
export const listMembers = (filter: MemberFilter = {}): Promise<PsiResult<VipMember[]>> =>
  call<PsiResult<VipMember[]>>(
    'PsiVipMemberList',
    filter.keyword ?? '',
    filter.level_id ?? -1,
    filter.status ?? -1,
    filter.tag ?? '',
  )

export interface VipLevel {
  id: number
  name: string
  threshold: number
  discount: number
  point_rate: number
  color: string
  sort_order: number
  members: number
}

export interface VipPointRule {
  points_per_yuan: number
  max_deduct_pct: number
}

export interface VipMemberOrder {
  id: number
  order_no: string
  order_date: string
  total_amount: number
  paid_amount: number
  audit_status: number
  status: number
  created_at: string
}

export interface VipMemberDetail {
  member: VipMember
  orders: VipMemberOrder[]
}

export interface VipImportSummary {
  created: number
  updated: number
  skipped: number
  errors: string[] | null
}

export const saveMember = (member: Partial<VipMember>) => call<PsiResult<VipMember>>('PsiVipMemberSave', member)
export const setMemberStatus = (id: number, status: number) =>
  call<PsiResult<unknown>>('PsiVipMemberSetStatus', id, status)
export const rebindMemberCard = (id: number, cardNo: string) =>
  call<PsiResult<unknown>>('PsiVipMemberRebindCard', id, cardNo)
export const getMember = (id: number) => call<PsiResult<VipMemberDetail>>('PsiVipMemberGet', id)
export const exportMembersCsv = () => call<PsiResult<{ csv: string; count: number }>>('PsiVipMemberExportCSV')
export const importMembersCsv = (text: string) => call<PsiResult<VipImportSummary>>('PsiVipMemberImportCSV', text)
export const migrateMemberCards = () => call<PsiResult<unknown>>('PsiMigrateMemberCards')

export const listLevels = () => call<PsiResult<VipLevel[]>>('PsiVipLevelList')
export const saveLevel = (level: Partial<VipLevel>) => call<PsiResult<VipLevel>>('PsiVipLevelSave', level)
export const deleteLevel = (id: number) => call<PsiResult<unknown>>('PsiVipLevelDelete', id)
export const getPointRule = () => call<PsiResult<VipPointRule>>('PsiVipPointRuleGet')
export const savePointRule = (pointsPerYuan: number, maxDeductPct: number) =>
  call<PsiResult<unknown>>('PsiVipPointRuleSave', pointsPerYuan, maxDeductPct)
