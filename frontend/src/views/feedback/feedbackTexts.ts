// The words of the feedback page and the checks of its form.
import type { FeedbackType } from '../../api/feedback'

export const CONTACT_KEY = 'velmora_psi_feedback_contact'
export const MAX_SCREENSHOTS = 9

export const FEEDBACK_KINDS: { value: FeedbackType; label: string }[] = [
  { value: 'suggestion', label: '建议' },
  { value: 'bug', label: 'Bug' },
  { value: 'feature', label: '需求' },
]

const CATEGORY_LABELS: Record<string, string> = {
  general: '建议',
  bug: 'Bug',
  feature: '需求',
  complaint: '投诉',
}
const STATUS_LABELS = ['待处理', '处理中', '已回复', '已关闭']

/** The word of a listed feedback's category; an unknown category as it stands. */
export const categoryLabel = (category: string): string =>
  Object.hasOwn(CATEGORY_LABELS, category) ? CATEGORY_LABELS[category] : category

/** The word of a listed feedback's status; an unknown status as its number. */
export const statusLabel = (status: number): string => STATUS_LABELS[status] ?? String(status)

export interface FeedbackForm {
  type: FeedbackType
  title: string
  content: string
  contact: string
  screenshots: string[]
}

export const blankForm = (contact: string): FeedbackForm => ({
  type: 'suggestion',
  title: '',
  content: '',
  contact,
  screenshots: [],
})

/** Why the form cannot be sent, or '' when it can. */
export function formRefusal(form: FeedbackForm): string {
  if (!form.title.trim()) return '请填写标题'
  if (!form.content.trim()) return '请填写详细描述'
  return ''
}

/** The screenshots after an upload: the new addresses appended, at most nine kept. */
export const withUploads = (present: string[], urls: string[]): string[] =>
  [...present, ...urls].slice(0, MAX_SCREENSHOTS)

/** What a failed upload shows: nothing when no file was chosen. */
export const uploadFailureText = (message: string): string => (message === '未选择文件' ? '' : message || '上传失败')

export const MINE_CONTACT_HINT = '请先在「提交反馈」中填写联系方式，并提交一次反馈，便于我们关联回复。'
export const THANKS = '反馈已提交，感谢您的意见！'

export function loadContact(): string {
  try {
    return localStorage.getItem(CONTACT_KEY) ?? ''
  } catch {
    return ''
  }
}
export function saveContact(contact: string): void {
  try {
    localStorage.setItem(CONTACT_KEY, contact)
  } catch {
    // storage refused: the contact is asked again next time
  }
}
