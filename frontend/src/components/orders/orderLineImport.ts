// Order lines from a CSV or stock-counter file: each row is a product's code,
// barcode or name, a quantity and an optional price.
import type { OrderItem } from '../../api/orders'
import { lineAmount } from './lineArithmetic'

export interface ImportProduct {
  id: number
  code: string
  barcode: string
  name: string
  unit: string
  purchase_price: number
  sale_price: number
}

export type ImportedLine = Pick<
  OrderItem,
  'product_id' | 'product_name' | 'product_code' | 'unit' | 'unit_factor' | 'quantity' | 'price' | 'amount'
>

export interface ImportOutcome {
  lines: ImportedLine[]
  skipped: string[]
  /** What to tell the user; '' when every row was imported. */
  message: string
}

/** Splits one CSV row; double quotes group a cell and "" is a quote. */
export function splitRow(row: string): string[] {
  const cells: string[] = []
  let cell = ''
  let quoted = false
  for (let i = 0; i < row.length; i++) {
    const ch = row[i]
    if (quoted) {
      if (ch === '"' && row[i + 1] === '"') {
        cell += '"'
        i++
      } else if (ch === '"') quoted = false
      else cell += ch
    } else if (ch === '"') quoted = true
    else if (ch === ',') {
      cells.push(cell.trim())
      cell = ''
    } else cell += ch
  }
  cells.push(cell.trim())
  return cells
}

const numberOf = (text: string | undefined): number | null => {
  if (text === undefined || text.trim() === '') return null
  const n = Number(text)
  return Number.isFinite(n) ? n : null
}

function namesText(names: string[]): string {
  return names.slice(0, 5).join('、') + (names.length > 5 ? ' 等' : '')
}

/** Reads the file's text; `priceOf` picks the purchase or sale price. */
export function importOrderLines(
  text: string,
  products: ImportProduct[],
  priceOf: (product: ImportProduct) => number,
): ImportOutcome {
  const rows = text
    .replace(/^\uFEFF/, '')
    .replace(/\t/g, ',')
    .split(/\r?\n/)
  const lines: ImportedLine[] = []
  const skipped: string[] = []
  let first = true
  for (const row of rows) {
    const cells = splitRow(row)
    const key = cells[0] ?? ''
    if (key === '') continue
    const quantity = numberOf(cells[1])
    const isFirst = first
    first = false
    if (quantity === null && isFirst) continue
    const product =
      products.find((p) => p.code !== '' && p.code === key) ??
      products.find((p) => p.barcode !== '' && p.barcode === key) ??
      products.find((p) => p.name === key)
    if (quantity === null || quantity <= 0 || !product) {
      skipped.push(key)
      continue
    }
    const price = numberOf(cells[2]) ?? priceOf(product)
    lines.push({
      product_id: product.id,
      product_name: product.name,
      product_code: product.code,
      unit: product.unit,
      unit_factor: 1,
      quantity,
      price,
      amount: lineAmount(quantity, price),
    })
  }
  let message = ''
  if (lines.length === 0 && skipped.length > 0) message = '没有可导入的明细，未匹配到商品：' + namesText(skipped)
  else if (lines.length === 0) message = '文件为空或格式不正确（每行：商品编码/条码/名称, 数量[, 单价]）'
  else if (skipped.length > 0)
    message = `已导入 ${lines.length} 行，另有 ${skipped.length} 行未匹配到商品已跳过：` + namesText(skipped)
  return { lines, skipped, message }
}
