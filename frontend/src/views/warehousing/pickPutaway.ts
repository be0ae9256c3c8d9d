// What the pick-list and putaway-task pages show and export: status and
// source words, the two kinds of task, progress, scan matching, the checks of
// the quantity boxes, the CSV files and the texts of the box labels.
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

/** What pick lists and putaway tasks both hold. */
export interface TaskRecord {
  id: number
  source_type: string
  source_no: string
  status: string
  created_at: string
  completed_at: string
  item_count: number
  done_count: number
}

/** What the lines of both hold. */
export interface TaskLine {
  id: number
  sort_order: number
  status: string
}

/** How one kind of task names itself, its number and person, words its values and files its lines. */
export interface TaskKind<T extends TaskRecord> {
  /** What one task is called ("拣货单"), and the heading of its number in the list file. */
  noun: string
  noHeading: string
  no: (task: T) => string
  personWord: string
  person: (task: T) => string
  statusWords: Readonly<Record<string, string>>
  sourceWords: Readonly<Record<string, string>>
  /** What a list entry shows after the progress. */
  progressUnit: string
  /** One task with its lines as a CSV file. */
  taskCsv: (task: T) => CsvFile
  /** The page: its test id prefix, and the creation button and dialog. */
  testid: string
  create: string
  sourceTypes: readonly { value: string; label: string }[]
  numberLabel: string
}

export const PICK_KIND: TaskKind<PickList> = {
  noun: '拣货单',
  noHeading: '拣货单号',
  no: (p) => p.pick_no,
  personWord: '拣货人',
  person: (p) => p.picker,
  statusWords: PICK_STATUS_WORDS,
  sourceWords: PICK_SOURCE_WORDS,
  progressUnit: ' 行',
  taskCsv: (p) => pickCsv(p),
  testid: 'pick',
  create: '生成拣货单',
  sourceTypes: PICK_SOURCE_CHOICES,
  numberLabel: '来源单号',
}

export const PUTAWAY_KIND: TaskKind<Putaway> = {
  noun: '上架任务',
  noHeading: '任务单号',
  no: (t) => t.putaway_no,
  personWord: '操作人',
  person: (t) => t.operator,
  statusWords: PUTAWAY_STATUS_WORDS,
  sourceWords: PUTAWAY_SOURCE_WORDS,
  progressUnit: '',
  taskCsv: (t) => putawayCsv(t),
  testid: 'putaway',
  create: '从采购单生成上架任务',
  sourceTypes: [{ value: 'purchase', label: '采购单' }],
  numberLabel: '采购单号',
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

/** The list of tasks of one kind as a CSV file. */
export function taskListCsv<T extends TaskRecord>(kind: TaskKind<T>, tasks: readonly T[]): CsvFile {
  return {
    fileName: `${kind.noun}列表.csv`,
    header: [kind.noHeading, '来源', '来源单号', '状态', '进度', kind.personWord, '创建时间', '完成时间'],
    rows: tasks.map((t) => [
      kind.no(t),
      wordOf(kind.sourceWords, t.source_type),
      t.source_no,
      wordOf(kind.statusWords, t.status),
      progressText(t),
      kind.person(t),
      t.created_at,
      t.completed_at,
    ]),
  }
}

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

export const pickListCsv = (picks: readonly PickList[]): CsvFile => taskListCsv(PICK_KIND, picks)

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

export const putawayListCsv = (tasks: readonly Putaway[]): CsvFile => taskListCsv(PUTAWAY_KIND, tasks)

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

export const taskEntry = <T extends TaskRecord>(kind: TaskKind<T>, t: T): TaskEntry => ({
  id: t.id,
  no: kind.no(t),
  status: t.status,
  statusWord: wordOf(kind.statusWords, t.status),
  source: `${wordOf(kind.sourceWords, t.source_type)} ${t.source_no}`.trim(),
  progress: progressText(t) + kind.progressUnit,
  createdAt: t.created_at,
  person: kind.person(t),
})

export const pickEntry = (p: PickList): TaskEntry => taskEntry(PICK_KIND, p)

export const putawayEntry = (t: Putaway): TaskEntry => taskEntry(PUTAWAY_KIND, t)

// ---- box labels

/** The barcode line of a label: the SKU barcode, else the cell code, between Code 39 start and stop marks. */
export const labelBarcode = (label: Pick<BoxLabel, 'sku_barcode' | 'code'>): string =>
  `*${label.sku_barcode || label.code}*`

export const NO_LABELS = '无可打印的盒位'
