// Labels of the processing orders' status and mode words.

const statusLabels: Record<string, string> = {
  pending: '待加工',
  processing: '加工中',
  outsource_sent: '已外发',
  outsource_received: '外发回件',
  done: '加工完成',
  notified: '已通知',
  picked_up: '已交付',
  cancelled: '已取消',
}

/** The label of a processing status word; an unknown word shows as it is. */
export const processingStatusLabel = (status: string): string => statusLabels[status] ?? status

/** "自加工" for the shop's own processing, "外发" for every other mode. */
export const processModeLabel = (mode: string): string => (mode === 'self' ? '自加工' : '外发')

/** The eight status words in the order of their course. */
export const PROCESSING_STATUSES = [
  'pending',
  'processing',
  'outsource_sent',
  'outsource_received',
  'done',
  'notified',
  'picked_up',
  'cancelled',
] as const

/**
 * The label of a status on the processing-order list and board: as above,
 * but a notified order reads "已通知取件".
 */
export const orderStatusLabel = (status: string): string =>
  status === 'notified' ? '已通知取件' : processingStatusLabel(status)
