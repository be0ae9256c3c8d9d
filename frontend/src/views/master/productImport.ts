// Products read from a CSV file in the export's column order:
// 编码, 名称, 分类, 规格, 单位, 进价, 售价, 安全库存, 库存, 备注.
import type { Category, Product } from '../../api/masterData'
import { splitRow } from '../../components/orders/orderLineImport'

/** The data rows of a CSV text: byte-order mark and blank lines dropped, header row included. */
export function csvRows(text: string): string[][] {
  return text
    .replace(/^\uFEFF/, '')
    .split(/\r\n|\r|\n/)
    .filter((line) => line.trim() !== '')
    .map(splitRow)
}

const numberOf = (text: string | undefined): number => {
  const n = Number((text ?? '').trim())
  return Number.isFinite(n) ? n : 0
}

/**
 * The products to save; null when the file has fewer than two rows. Rows
 * without a name are skipped; the category is matched by exact name.
 */
export function productsFromCsv(text: string, categories: Category[]): Partial<Product>[] | null {
  const rows = csvRows(text)
  if (rows.length < 2) return null
  return rows
    .slice(1)
    .filter((cells) => (cells[1] ?? '') !== '')
    .map((cells) => ({
      id: 0,
      code: cells[0] ?? '',
      name: cells[1],
      category_id: categories.find((c) => c.name === cells[2])?.id ?? 0,
      spec: cells[3] ?? '',
      unit: cells[4] || '个',
      purchase_price: numberOf(cells[5]),
      sale_price: numberOf(cells[6]),
      min_stock: numberOf(cells[7]),
      remark: cells[9] ?? '',
      track_stock: 1,
      status: 1,
      units: [],
    }))
}

/** The closing message of an import. */
export const importSummary = (ok: number, failed: number): string =>
  failed > 0 ? '导入完成：成功 ' + ok + ' 条，失败 ' + failed + ' 条' : '成功导入 ' + ok + ' 条商品'
