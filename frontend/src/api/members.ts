// Members of the shop's membership: the list and its filters.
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
