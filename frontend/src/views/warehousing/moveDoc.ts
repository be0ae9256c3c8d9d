// What the move-document pages show and send: type and status words, which
// cells a type's lines take, the editable form of a move and the record a
// save sends.
import type { Move, MoveItem } from '../../api/warehousing'
import { decimalValue } from '../master/decimalText'
import { wordOf } from './pickPutaway'

export const MOVE_TYPE_WORDS: Readonly<Record<string, string>> = {
  putaway: '上架',
  pick: '下架',
  relocate: '移位',
}

/** The word of a move type; another type is shown as it is. */
export const moveTypeWord = (type: string): string => wordOf(MOVE_TYPE_WORDS, type)

export const isConfirmed = (move: Pick<Move, 'status'>): boolean => move.status === 1

export const moveStatusWord = (move: Pick<Move, 'status'>): string => (isConfirmed(move) ? '已确认' : '草稿')

export const NO_VALID_LINE = '请至少添加一条有效明细(选商品并填数量)'

export const deleteDraftQuestion = (orderNo: string): string => '确认删除草稿「' + orderNo + '」?'

/**
 * The cells a line of a type names: a putaway only its target, a pick only
 * its source, a relocation both. Another type keeps both.
 */
export function cellsOf(type: string): { source: boolean; target: boolean } {
  switch (type) {
    case 'putaway':
      return { source: false, target: true }
    case 'pick':
      return { source: true, target: false }
    default:
      return { source: true, target: true }
  }
}

/** A line as the grid edits it: the quantity as typed. */
export interface MoveLine {
  /** Stable key of the grid row. */
  key: number
  id: number
  product_id: number
  product_name: string
  sku_id: number
  batch_no: string
  prod_date: string
  expire_date: string
  from_location_id: number
  to_location_id: number
  quantity: string
  cost_price: number
  remark: string
}

/** The header and lines of the move being edited. */
export interface MoveForm {
  id: number
  order_no: string
  move_type: string
  move_date: string
  operator: string
  remark: string
  lines: MoveLine[]
}

let nextKey = 1

export function blankLine(): MoveLine {
  return {
    key: nextKey++,
    id: 0,
    product_id: 0,
    product_name: '',
    sku_id: 0,
    batch_no: '',
    prod_date: '',
    expire_date: '',
    from_location_id: 0,
    to_location_id: 0,
    quantity: '',
    cost_price: 0,
    remark: '',
  }
}

/** A new draft of `type` dated `today` with one empty line. */
export function newMoveForm(type: string, today: string): MoveForm {
  return { id: 0, order_no: '', move_type: type, move_date: today, operator: '', remark: '', lines: [blankLine()] }
}

/** The form of a move read with its lines. */
export function moveFormOf(move: Move): MoveForm {
  return {
    id: move.id,
    order_no: move.order_no,
    move_type: move.move_type,
    move_date: move.move_date,
    operator: move.operator,
    remark: move.remark,
    lines: (move.items ?? []).map((item) => ({
      key: nextKey++,
      id: item.id,
      product_id: item.product_id,
      product_name: item.product_name,
      sku_id: item.sku_id,
      batch_no: item.batch_no,
      prod_date: item.prod_date,
      expire_date: item.expire_date ?? '',
      from_location_id: item.from_location_id,
      to_location_id: item.to_location_id,
      quantity: String(item.quantity),
      cost_price: item.cost_price,
      remark: item.remark,
    })),
  }
}

/** Whether a line has a product and a quantity above 0. */
export const isValidLine = (line: MoveLine): boolean => line.product_id > 0 && decimalValue(line.quantity) > 0

/**
 * The move a save sends for the warehouse `warehouseId`: only the valid
 * lines, each naming only the cells its type takes. Without a valid line the
 * answer is the text to show instead.
 */
export function moveToSave(form: MoveForm, warehouseId: number): Move | string {
  const cells = cellsOf(form.move_type)
  const items: MoveItem[] = form.lines.filter(isValidLine).map((line) => ({
    id: 0,
    move_id: form.id,
    product_id: line.product_id,
    sku_id: line.sku_id,
    product_name: line.product_name,
    batch_no: line.batch_no.trim(),
    prod_date: line.prod_date,
    expire_date: line.expire_date ?? '',
    from_location_id: cells.source ? line.from_location_id : 0,
    to_location_id: cells.target ? line.to_location_id : 0,
    quantity: decimalValue(line.quantity),
    cost_price: line.cost_price,
    remark: line.remark,
  }))
  if (items.length === 0) return NO_VALID_LINE
  return {
    id: form.id,
    order_no: form.order_no,
    warehouse_id: warehouseId,
    move_type: form.move_type,
    move_date: form.move_date ?? '',
    operator: form.operator.trim(),
    remark: form.remark,
    status: 0,
    created_at: '',
    items,
  }
}

/** The moves of a page's types, in the order listed. */
export const movesOfTypes = (moves: readonly Move[], types: readonly string[]): Move[] =>
  moves.filter((m) => types.includes(m.move_type))
