// The words of the cloud data section: table names and status lines.
import type { SyncTableStatus } from '../../api/sync'

const TABLE_LABELS: Record<string, string> = {
  sales_order: '销售单',
  purchase_order: '采购单',
  stock_log: '库存流水',
  payment_record: '收付款',
  stock_adjust: '盘点单',
  stock_transfer: '调拨单',
}

/** A table's name as the section shows it; an unknown table as stored. */
export const syncTableLabel = (table: string): string =>
  Object.hasOwn(TABLE_LABELS, table) ? TABLE_LABELS[table] : table

/** "待同步 N" while rows wait, else ''. */
export const pendingText = (row: SyncTableStatus): string => (row.pending > 0 ? `待同步 ${row.pending}` : '')

/** "上次同步: time", or "未同步" for a table never uploaded. */
export const syncedText = (row: SyncTableStatus): string =>
  row.syncedAt ? `上次同步: ${row.syncedAt.replace('T', ' ')}` : '未同步'

export const FULL_REUPLOAD_CONFIRM =
  '全量补传会重置上报进度，并把本地全部单据重新上报到云端（云端会自动去重）。数据较多时需要一些时间，确定继续吗？'
