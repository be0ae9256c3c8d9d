// Membership operations the member page calls besides the member list.
import { call } from '../../api/bridge'
import type { PsiResult } from '../../api/psi'

/** A member record as the back end keeps it. */
export interface VipMemberRecord {
  id: number
  member_no: string
  card_no: string
  name: string
  phone: string
  gender: number
  birthday: string
  wechat: string
  level_id: number
  level_name: string
  level_locked: number
  discount: number
  balance: number
  points: number
  total_spent: number
  tags: string
  id_card_no: string
  remark: string
  status: number
  source: string
  created_at: string
  updated_at: string
}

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
  member: VipMemberRecord
  orders: VipMemberOrder[]
}

export interface VipImportSummary {
  created: number
  updated: number
  skipped: number
  errors: string[] | null
}

export const listMemberRecords = (keyword: string, levelId: number, status: number) =>
  call<PsiResult<VipMemberRecord[]>>('PsiVipMemberList', keyword, levelId, status, '')
export const saveMember = (member: Partial<VipMemberRecord>) =>
  call<PsiResult<VipMemberRecord>>('PsiVipMemberSave', member)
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
