// Feedback to the service: a suggestion, fault report or wish with
// screenshots, and one's own earlier feedback found by the contact. None of
// these needs a cloud login.
import { call } from './bridge'

export type FeedbackType = 'suggestion' | 'bug' | 'feature'

export interface FeedbackRequest {
  type: FeedbackType
  title: string
  content: string
  contact: string
  appVersion: string
  /** Addresses of uploaded screenshots; null when there are none. */
  attachments: string[] | null
}

export interface FeedbackResult {
  success: boolean
  message: string
  id: string
}

/** One earlier feedback; status 0 待处理, 1 处理中, 2 已回复, 3 已关闭. */
export interface FeedbackItem {
  id: number
  category: string
  content: string
  contact: string
  status: number
  reply: string
  replyAt: string
  createdAt: string
}

export interface MyFeedbackResult {
  success: boolean
  message: string
  items: FeedbackItem[]
}

export interface ImageUploadResult {
  success: boolean
  message: string
  urls: string[]
}

export const submitFeedback = (request: FeedbackRequest): Promise<FeedbackResult> =>
  call<FeedbackResult>('PsiSubmitFeedback', request)
/** An empty contact answers an empty list. */
export const getMyFeedback = (contact: string): Promise<MyFeedbackResult> =>
  call<MyFeedbackResult>('PsiGetMyFeedback', contact)
/** Lets the user choose up to 9 screenshots and uploads them; "未选择文件" when none was chosen. */
export const pickAndUploadFeedbackImages = (): Promise<ImageUploadResult> =>
  call<ImageUploadResult>('PsiPickAndUploadFeedbackImages')
