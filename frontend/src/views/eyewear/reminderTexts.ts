// Texts and rules of the reminder centre and of the member's visit and exam sections.

export interface Choice {
  value: string
  label: string
}

export const reviewStatuses: readonly Choice[] = [
  { value: 'pending', label: '待联系' },
  { value: 'contacted', label: '已联系' },
  { value: 'visited', label: '已到店' },
  { value: 'lost', label: '失联' },
]

/** The shown status of a review reminder: "pending" when none is set. */
export const reviewStatusOf = (status: string | null | undefined): string => status || 'pending'

export const visitTypes: readonly Choice[] = [
  { value: 'visit', label: '回访' },
  { value: 'review', label: '复查' },
  { value: 'complaint', label: '投诉处理' },
]

/** The label of a visit type, the stored text when it has none. */
export const visitTypeLabel = (type: string): string => visitTypes.find((t) => t.value === type)?.label ?? type

/** A date lies before today (the due day itself is not overdue); dates compare as YYYY-MM-DD texts. */
export const isOverdue = (date: string, today: string): boolean => date !== '' && date < today

/** The member as the reminder lists show it: name, else "#" and the id; the phone behind when there is one. */
export function reminderMember(name: string, id: number, phone = ''): string {
  const who = name || `#${id}`
  return phone ? `${who} ${phone}` : who
}

/** Who changed a review status and when (to the minute), or "-" when neither is known. */
export function statusTrace(by: string, at: string): string {
  if (!by && !at) return '-'
  return `${by || '-'} ${(at || '').slice(0, 16)}`.trimEnd()
}

export type ReminderTab = 'review' | 'visit' | 'birthday'

export interface TabEntry {
  key: ReminderTab
  label: string
  /** Shown in a badge when above 0. */
  count: number
}

/** The three tabs with their row counts. */
export function reminderTabs(counts: { review: number; visit: number; birthday: number }): TabEntry[] {
  return [
    { key: 'review', label: '复查提醒', count: counts.review },
    { key: 'visit', label: '回访到期', count: counts.visit },
    { key: 'birthday', label: '生日提醒', count: counts.birthday },
  ]
}

/** What the visit dialog starts with when it is opened from a reminder. */
export interface VisitStart {
  memberId: number
  memberName: string
  visitType: string
  content: string
}

/** A button of a reminder row: its text and test id, and what the visit dialog starts with. */
export interface VisitAction {
  label: string
  testid: string
  start: VisitStart
}

export const BIRTHDAY_WISH = '生日祝福：'
export const BIRTHDAY_COUPON = '生日发券：'

/** The visit dialog's title: "登记回访 — " and the member. */
export const visitDialogTitle = (name: string, id: number): string => `登记回访 — ${name || `#${id}`}`

/** The content to save, or null when it is empty after trimming ("请填写回访内容"). */
export const visitContent = (content: string): string | null => (content.trim() === '' ? null : content)

/** A number of an exam, "-" when it is 0. */
export const examNumber = (value: number): string =>
  typeof value === 'number' && Number.isFinite(value) && value !== 0 ? String(value) : '-'

/** A text of an exam or a visit, "-" when it is empty. */
export const examText = (value: string | null | undefined): string => (value ? value : '-')
