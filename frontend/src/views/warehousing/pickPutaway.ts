// What the pick-list and putaway-task pages show and export: status and
// source words, progress, scan matching, the checks of the quantity boxes,
// the CSV files and the texts of the box labels.
// The record of a pick list is called `Pick`, like TypeScript's own `Pick`: it
// goes by `PickList` here.
import type { BoxLabel, Pick as PickList, PickItem, Putaway, PutawayItem } from '../../api/warehousing'

export const PICK_STATUS_WORDS: Readonly<Record<string, string>> = {
  pending: '拣货中',
  done: '已完成',
  cancelled: '已取消',
}

export const PICK_LINE_STATUS_WORDS: Readonly<Record<string, string>> = {
  pending: '待拣',
  picked: '已拣',
  short: '缺/少拣',
}

export const PICK_SOURCE_WORDS: Readonly<Record<string, string>> = {
  sale: '销售单',
  processing: '加工单',
  manual: '手工',
}

/** The sources a pick list is made from in the creation dialog. */
export const PICK_SOURCE_CHOICES = [
  { value: 'sale', label: '批发销售单' },
  { value: 'processing', label: '配镜加工单' },
] as const

export const PUTAWAY_STATUS_WORDS: Readonly<Record<string, string>> = {
  pending: '上架中',
  done: '已完成',
  cancelled: '已取消',
}

export const PUTAWAY_LINE_STATUS_WORDS: Readonly<Record<string, string>> = {
  pending: '待上架',
  done: '已上架',
}

export const PUTAWAY_SOURCE_WORDS: Readonly<Record<string, string>> = {
  purchase: '采购单',
  manual: '手工',
}

/** The word of a stored value; an unknown value is shown as it is. */
export const wordOf = (words: Readonly<Record<string, string>>, value: string): string =>
  Object.hasOwn(words, value) ? words[value] : value

/** The status filter: every status first, then each status with its word. */
export const statusFilterOptions = (words: Readonly<Record<string, string>>): { value: string; label: string }[] => [
  { value: '', label: '全部状态' },
  ...Object.entries(words).map(([value, label]) => ({ value, label })),
]

/** Done lines over all lines, "2/5". */
export const progressText = (task: { done_count: number; item_count: number }): string =>
  `${task.done_count ?? 0}/${task.item_count ?? 0}`

/** The lines still to be confirmed. */
export const pendingCount = (items: readonly { status: string }[] | undefined): number =>
  (items ?? []).filter((item) => item.status === 'pending').length

/** Why completing is not offered yet, or '' when every line is confirmed. */
export const pendingHint = (pending: number): string => (pending > 0 ? `还有 ${pending} 行未确认` : '')

/** A product as a line shows it: its name, else "#" and its id. */
export const productText = (line: { product_name: string; product_id: number }): string =>
  line.product_name || `#${line.product_id}`

/** A SKU label, or "-" when the line has none. */
export const skuText = (label: string): string => label || '-'

/** A readable path, or `none` when the line has no cell. */
export const pathText = (path: string, none: string): string => path || none

export const PICK_NO_CELL = '未绑定货位'
export const PUTAWAY_NO_CELL = '未定位'

// ---- scanning

/**
 * The first pending line whose cell code or SKU barcode equals the scanned
 * text (blanks around the scan left out); null when none does or the scan
 * is blank.
 */
export function matchScan<T extends Pick<PickItem, 'status' | 'location_code' | 'sku_barcode'>>(
  items: readonly T[],
  scanned: string,
): T | null {
  const text = scanned.trim()
  if (!text) return null
  return items.find((i) => i.status === 'pending' && (i.location_code === text || i.sku_barcode === text)) ?? null
}

export const scanMissText = (scanned: string): string => '未找到匹配的待拣行(格子编码/SKU条码): ' + scanned.trim()

// ---- quantity boxes

/** A quantity typed into a box, or null when it is not a number. */
export function typedNumber(text: string | number): number | null {
  const trimmed = String(text ?? '').trim()
  if (!trimmed) return null
  const value = Number(trimmed)
  return Number.isFinite(value) ? value : null
}

export const BAD_PICKED_QTY = '实拣数量无效'

/** The picked quantity of a box, or null when it is not a number or negative. */
export function pickedQuantity(text: string | number): number | null {
  const value = typedNumber(text)
  return value === null || value < 0 ? null : value
}

/** What keeps a putaway line from being confirmed, or '' when it may be. */
export function putawayLineProblem(quantity: string | number, cellId: number): string {
  const value = typedNumber(quantity)
  if (value === null || !(value > 0)) return '实上数量须大于 0'
  if (!(cellId > 0)) return '请选择目标盒格'
  return ''
}

// ---- CSV files

export interface CsvFile {
  fileName: string
  header: string[]
  rows: unknown[][]
}

/** Rows of the warehousing CSV files end with a line feed. */
export const CSV_LINE_END = '\n'

export function pickCsv(pick: PickList): CsvFile {
  return {
    fileName: `拣货记录_${pick.pick_no}.csv`,
    header: ['动线', '货位路径', '格子编码', '商品', 'SKU/度数', '应拣', '实拣', '状态', '原因', '拣货人', '时间'],
    rows: (pick.items ?? []).map((i) => [
      i.sort_order,
      i.location_path,
      i.location_code,
      productText(i),
      i.sku_label,
      i.quantity,
      i.picked_qty,
      wordOf(PICK_LINE_STATUS_WORDS, i.status),
      i.short_reason,
      i.picker,
      i.picked_at,
    ]),
  }
}

export function pickListCsv(picks: readonly PickList[]): CsvFile {
  return {
    fileName: '拣货单列表.csv',
    header: ['拣货单号', '来源', '来源单号', '状态', '进度', '拣货人', '创建时间', '完成时间'],
    rows: picks.map((p) => [
      p.pick_no,
      wordOf(PICK_SOURCE_WORDS, p.source_type),
      p.source_no,
      wordOf(PICK_STATUS_WORDS, p.status),
      progressText(p),
      p.picker,
      p.created_at,
      p.completed_at,
    ]),
  }
}

export function putawayCsv(task: Putaway): CsvFile {
  return {
    fileName: `上架记录_${task.putaway_no}.csv`,
    header: ['顺序', '货位路径', '格子编码', '商品', 'SKU/度数', '应上', '实上', '状态', '推荐', '操作人', '时间'],
    rows: (task.items ?? []).map((i: PutawayItem) => [
      i.sort_order,
      i.location_path,
      i.location_code,
      productText(i),
      i.sku_label,
      i.quantity,
      i.put_qty,
      wordOf(PUTAWAY_LINE_STATUS_WORDS, i.status),
      i.recommended ? '推荐盒' : '原绑定',
      i.operator,
      i.put_at,
    ]),
  }
}

export function putawayListCsv(tasks: readonly Putaway[]): CsvFile {
  return {
    fileName: '上架任务列表.csv',
    header: ['任务单号', '来源', '来源单号', '状态', '进度', '操作人', '创建时间', '完成时间'],
    rows: tasks.map((t) => [
      t.putaway_no,
      wordOf(PUTAWAY_SOURCE_WORDS, t.source_type),
      t.source_no,
      wordOf(PUTAWAY_STATUS_WORDS, t.status),
      progressText(t),
      t.operator,
      t.created_at,
      t.completed_at,
    ]),
  }
}

// ---- the task list

/** One entry of the list of pick lists or putaway tasks. */
export interface TaskEntry {
  id: number
  no: string
  status: string
  statusWord: string
  source: string
  progress: string
  createdAt: string
  person: string
}

export const pickEntry = (p: PickList): TaskEntry => ({
  id: p.id,
  no: p.pick_no,
  status: p.status,
  statusWord: wordOf(PICK_STATUS_WORDS, p.status),
  source: `${wordOf(PICK_SOURCE_WORDS, p.source_type)} ${p.source_no}`.trim(),
  progress: `${progressText(p)} 行`,
  createdAt: p.created_at,
  person: p.picker,
})

export const putawayEntry = (t: Putaway): TaskEntry => ({
  id: t.id,
  no: t.putaway_no,
  status: t.status,
  statusWord: wordOf(PUTAWAY_STATUS_WORDS, t.status),
  source: `${wordOf(PUTAWAY_SOURCE_WORDS, t.source_type)} ${t.source_no}`.trim(),
  progress: progressText(t),
  createdAt: t.created_at,
  person: t.operator,
})

// ---- box labels

/** The barcode line of a label: the SKU barcode, else the cell code, between Code 39 start and stop marks. */
export const labelBarcode = (label: Pick<BoxLabel, 'sku_barcode' | 'code'>): string =>
  `*${label.sku_barcode || label.code}*`

export const NO_LABELS = '无可打印的盒位'
