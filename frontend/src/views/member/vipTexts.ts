// What the member page shows and checks before it calls the back end: phone
// masking, discount and level texts, the list's view mode, the filter and
// summary lines, and the member, level and point-rule drafts.
import type { MemberDraft, VipLevel, VipMemberOrder } from '../../api/members'
import { localToday } from '../../components/orders/lineArithmetic'

/** The list's view mode kept in local storage; anything else means automatic. */
export const VIEW_MODE_KEY = 'psi_vip_view'
export type ViewMode = 'list' | 'card' | 'auto'
/** Below this window width the automatic mode shows cards. */
export const CARD_WIDTH_LIMIT = 1024

export function viewModeOf(stored: string | null | undefined): ViewMode {
  return stored === 'list' || stored === 'card' ? stored : 'auto'
}

export function showsCards(mode: ViewMode, windowWidth: number): boolean {
  if (mode === 'card') return true
  if (mode === 'list') return false
  return windowWidth < CARD_WIDTH_LIMIT
}

/** A phone of 7 or more characters as its first 3, "****" and its last 4. */
export function maskPhone(phone: string): string {
  const chars = [...phone]
  if (chars.length < 7) return phone
  return chars.slice(0, 3).join('') + '****' + chars.slice(-4).join('')
}

export function genderLabel(gender: number): string {
  if (gender === 1) return '男'
  if (gender === 2) return '女'
  return '-'
}

/** 100 or more reads "无折扣"; 95 → "95折", 90 → "9折", 85.5 → "85.5折". */
export function discountLabel(discount: number): string {
  if (!(discount < 100)) return '无折扣'
  return `${discount}折`.replace(/\.?0折$/, '折')
}

export function levelText(name: string, locked: number): string {
  return locked === 1 ? name + ' 🔒' : name
}

export const money2 = (value: number) => '¥' + (Number(value) || 0).toFixed(2)
export const money0 = (value: number) => '¥' + (Number(value) || 0).toFixed(0)

export function memberStatusLabel(status: number): string {
  return status === 1 ? '正常' : '已冻结'
}

/** The list's filters: level and status -1 stand for all. */
export interface MemberFilter {
  keyword: string
  levelId: number
  status: number
}

export const ALL = -1
export const STATUS_CHOICES: { value: number; label: string }[] = [
  { value: ALL, label: '全部状态' },
  { value: 1, label: '正常' },
  { value: 0, label: '冻结' },
]

export interface LevelName {
  id: number
  name: string
}

export const filterActive = (f: MemberFilter) => f.levelId !== ALL || f.status !== ALL

function levelNameOf(levels: LevelName[], id: number): string {
  return levels.find((l) => l.id === id)?.name ?? ''
}

function statusNameOf(status: number): string {
  return STATUS_CHOICES.find((c) => c.value === status && c.value !== ALL)?.label ?? ''
}

/** The titles of the two filter sub-menus. */
export function levelMenuTitle(f: MemberFilter, levels: LevelName[]): string {
  return f.levelId === ALL ? '等级：全部' : '等级：' + levelNameOf(levels, f.levelId)
}
export function statusMenuTitle(f: MemberFilter): string {
  return f.status === ALL ? '状态：全部' : '状态：' + statusNameOf(f.status)
}

export interface SummaryRow {
  total_spent: number
  balance: number
  points: number
}

/** The line over the list: active filters, count and the sums of the loaded rows. */
export function summaryLine(rows: SummaryRow[], f: MemberFilter, levels: LevelName[]): string {
  const parts: string[] = []
  if (f.levelId !== ALL) parts.push(levelNameOf(levels, f.levelId))
  if (f.status !== ALL) parts.push(statusNameOf(f.status))
  const spent = rows.reduce((sum, r) => sum + (Number(r.total_spent) || 0), 0)
  const balance = rows.reduce((sum, r) => sum + (Number(r.balance) || 0), 0)
  const points = rows.reduce((sum, r) => sum + (Number(r.points) || 0), 0)
  const prefix = parts.length > 0 ? '（' + parts.join(' · ') + '）' : ''
  return prefix + `共 ${rows.length} 人  累计消费 ${money2(spent)}  余额 ${money2(balance)}  积分 ${points}`
}

export { emptyMemberDraft, type MemberDraft } from '../../api/members'

/** The level choice of the dialog: 0 = automatic, else the locked level. */
export function levelChoiceOf(m: Pick<MemberDraft, 'level_id' | 'level_locked'>): number {
  return m.level_locked === 1 && m.level_id > 0 ? m.level_id : 0
}

export function applyLevelChoice<T extends Pick<MemberDraft, 'level_id' | 'level_locked'>>(m: T, choice: number): T {
  return choice > 0 ? { ...m, level_id: choice, level_locked: 1 } : { ...m, level_locked: 0 }
}

export function memberDraftProblem(m: Pick<MemberDraft, 'name'>): string {
  return m.name.trim() === '' ? '会员姓名不能为空' : ''
}

/** A level as the level dialog edits it. */
export interface LevelDraft {
  id: number
  name: string
  threshold: number | string
  discount: number | string
  point_rate: number | string
  color: string
  sort_order: number | string
}

export function emptyLevelDraft(): LevelDraft {
  return { id: 0, name: '', threshold: 0, discount: 100, point_rate: 1, color: '', sort_order: 0 }
}

/** A number box's value; what cannot be read becomes 0. */
export function numberOr0(value: unknown): number {
  const n = typeof value === 'number' ? value : Number.parseFloat(String(value ?? '').trim())
  return Number.isFinite(n) ? n : 0
}

/** A number box read as a whole number; what cannot be read becomes 0. */
export function wholeOr0(value: unknown): number {
  const n = typeof value === 'number' ? Math.trunc(value) : Number.parseInt(String(value ?? '').trim(), 10)
  return Number.isFinite(n) ? n : 0
}

/** The level to send, or the message that stops the save. */
export function levelToSave(d: LevelDraft): { problem: string } | { level: Omit<VipLevel, 'members'> } {
  const name = d.name.trim()
  if (name === '') return { problem: '等级名称不能为空' }
  return {
    level: {
      id: d.id,
      name,
      threshold: numberOr0(d.threshold),
      discount: numberOr0(d.discount),
      point_rate: numberOr0(d.point_rate),
      color: d.color,
      sort_order: wholeOr0(d.sort_order),
    },
  }
}

/** The colour of a level's dot. */
export const levelColor = (color: string | null | undefined) => (color && color.trim() !== '' ? color : '#94a3b8')

export function levelDeleteConfirm(name: string): string {
  return '确认删除等级「' + name + '」？\n该等级会员将按累计消费自动匹配其他等级。'
}

export function freezeConfirm(name: string, status: number): string {
  return '确认' + (status === 1 ? '冻结' : '解冻') + '会员「' + name + '」？'
}

export function rebindNote(cardNo: string): string {
  return (
    '当前卡号：' +
    (cardNo !== '' ? cardNo : '（无）') +
    '。换绑后会员等级、余额、积分等资产不变。留空表示仅挂失（解绑旧卡）。'
  )
}

export function orderStateLabel(o: Pick<VipMemberOrder, 'status' | 'audit_status'>): string {
  if (o.status !== 1) return '作废'
  return o.audit_status === 1 ? '已审核' : '未审核'
}

export function exportFileName(now: Date = new Date()): string {
  return '会员档案_' + localToday(now) + '.csv'
}

export const MIGRATE_CONFIRM = '将旧储值卡（已废弃）的活跃余额经云端入账到对应会员钱包？需联网，迁移后旧卡置为已迁移。'

/** The alert text of a migration: its message, else a plain outcome. */
export function migrationText(answer: { success?: boolean; message?: string } | null | undefined): string {
  const text = answer?.message ?? ''
  if (text.trim() !== '') return text
  return answer?.success ? '迁移完成' : '迁移失败'
}
