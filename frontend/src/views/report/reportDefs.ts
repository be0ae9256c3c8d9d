// The reports of the report centre: their menu, columns and CSV layouts.
import { fixed1, fixed2 } from './reportFormat'

export interface ReportMenuGroup {
  label: string
  items: { key: string; label: string }[]
}

export const reportMenu: ReportMenuGroup[] = [
  {
    label: '经营总览',
    items: [
      { key: 'monthly', label: '月度汇总' },
      { key: 'bizDaily', label: '经营日报' },
    ],
  },
  {
    label: '销售',
    items: [
      { key: 'salesDaily', label: '销售日报' },
      { key: 'salesStats', label: '销售统计' },
      { key: 'customer', label: '客户汇总' },
    ],
  },
  {
    label: '采购',
    items: [
      { key: 'purchaseDaily', label: '采购日报' },
      { key: 'purchaseStats', label: '采购统计' },
      { key: 'supplier', label: '供应商汇总' },
    ],
  },
  {
    label: '商品与库存',
    items: [
      { key: 'stockAnalysis', label: '库存分析' },
      { key: 'product', label: '商品汇总' },
    ],
  },
  { label: '资金与会员', items: [{ key: 'payVip', label: '收付款与会员' }] },
]

export const REPORT_TAB_KEY = 'report_tab'
export const DEFAULT_REPORT = 'monthly'

const reportKeys = new Set(reportMenu.flatMap((group) => group.items.map((item) => item.key)))

/** The remembered report, "monthly" when missing or unknown. */
export function storedReport(stored: string | null): string {
  return stored !== null && reportKeys.has(stored) ? stored : DEFAULT_REPORT
}

/** How a column shows and exports its value. */
export type ColumnKind = 'text' | 'count' | 'money' | 'signed' | 'pct'

export interface ReportColumn {
  label: string
  field: string
  kind: ColumnKind
  /** Summed in the total row. */
  sum?: boolean
}

const text = (label: string, field: string): ReportColumn => ({ label, field, kind: 'text' })
const count = (label: string, field: string): ReportColumn => ({ label, field, kind: 'count', sum: true })
const money = (label: string, field: string): ReportColumn => ({ label, field, kind: 'money', sum: true })
const signed = (label: string, field: string): ReportColumn => ({ label, field, kind: 'signed', sum: true })

/** A table report as shown: its columns, the CSV file and header. */
export interface TableLayout {
  columns: ReportColumn[]
  file: string
  /** CSV header; the columns' labels when left out. */
  header?: string[]
  total: boolean
  empty: string
}

export const salesGroupNames: Record<string, string> = {
  time: '时间',
  product: '商品',
  category: '分类',
  customer: '客户',
  salesman: '业务员',
  warehouse: '仓库',
}
export const purchaseGroupNames: Record<string, string> = {
  time: '时间',
  product: '商品',
  category: '分类',
  supplier: '供应商',
  warehouse: '仓库',
}

export interface FilterChoice<T extends string | number = string> {
  label: string
  value: T
}

const groupChoices = (names: Record<string, string>): FilterChoice[] =>
  Object.entries(names).map(([value, name]) => ({ label: '按' + name, value }))

/** The fixed choices of the report filters, in the order they are offered. */
export const filterChoices = {
  salesGroup: groupChoices(salesGroupNames),
  purchaseGroup: groupChoices(purchaseGroupNames),
  period: groupChoices({ day: '日', week: '周', month: '月' }),
  source: [
    { label: 'POS+销售单', value: 'all' },
    { label: '仅销售单', value: 'manual' },
    { label: '仅POS', value: 'pos' },
  ],
  stockKind: [
    { label: '滞销商品', value: 'unsold' },
    { label: '库存周转', value: 'turnover' },
    { label: '库存成本', value: 'cost' },
    { label: '负毛利预警', value: 'negProfit' },
  ],
  unsoldDays: [30, 60, 90, 180].map((d) => ({ label: `近${d}天无销售`, value: d })),
  turnoverGroup: groupChoices({ product: '商品', category: '分类' }),
  costGroup: groupChoices({ warehouse: '仓库', category: '分类' }),
  payMode: [
    { label: '按支付方式', value: 'method' },
    { label: '按日走势', value: 'daily' },
    { label: '会员统计', value: 'vip' },
  ],
} satisfies Record<string, FilterChoice<string | number>[]>

/** The layout of a table report; `variant` carries the report's grouping or kind. */
export function tableLayout(key: string, variant = ''): TableLayout | null {
  switch (key) {
    case 'monthly':
      return {
        file: '月度汇总.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text('月份', 'month'),
          count('采购笔数', 'purchase_count'),
          count('采购数量', 'purchase_qty'),
          money('采购金额', 'purchase_amt'),
          count('销售笔数', 'sales_count'),
          count('销售数量', 'sales_qty'),
          money('销售金额', 'sales_amt'),
          signed('利润', 'profit'),
        ],
      }
    case 'product':
      return {
        file: '商品汇总.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text('编码', 'product_code'),
          text('商品', 'product_name'),
          text('单位', 'unit'),
          count('采购数量', 'purchase_qty'),
          money('采购金额', 'purchase_amt'),
          count('销售数量', 'sales_qty'),
          money('销售金额', 'sales_amt'),
          signed('利润', 'profit'),
        ],
      }
    case 'customer':
    case 'supplier':
      return {
        file: key === 'customer' ? '客户汇总.csv' : '供应商汇总.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text(key === 'customer' ? '客户' : '供应商', 'party_name'),
          count('订单数', 'order_count'),
          count('总数量', 'total_qty'),
          money('总金额', 'total_amount'),
        ],
      }
    case 'salesDaily':
      return {
        file: '销售日报.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text('日期', 'date'),
          count('单数', 'order_count'),
          money('销售额', 'sales_amt'),
          money('退货额', 'return_amt'),
          signed('净额', 'net_amt'),
          signed('毛利', 'profit'),
          money('收款额', 'received_amt'),
          money('欠款额', 'debt_amt'),
        ],
      }
    case 'purchaseDaily':
      return {
        file: '采购日报.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text('日期', 'date'),
          count('单数', 'order_count'),
          money('采购额', 'purchase_amt'),
          money('退货额', 'return_amt'),
          signed('净额', 'net_amt'),
          money('付款额', 'paid_amt'),
          money('欠款额', 'debt_amt'),
        ],
      }
    case 'salesStats': {
      const name = salesGroupNames[variant] ?? '时间'
      const columns = [
        text(name, 'name'),
        count('单数', 'order_count'),
        count('数量', 'qty'),
        money('销售额', 'amount'),
        { label: '占比', field: 'share', kind: 'pct' as const },
        signed('毛利', 'profit'),
        { label: '毛利率', field: 'profit_rate', kind: 'pct' as const },
      ]
      const header = [name, '单数', '数量', '销售额', '占比%', '毛利', '毛利率%']
      if (variant === 'customer') {
        columns.push(money('回款', 'received_amt'), money('欠款', 'debt_amt'))
        header.push('回款', '欠款')
      }
      return { file: '销售统计.csv', total: true, empty: '暂无数据', columns, header }
    }
    case 'purchaseStats': {
      const name = purchaseGroupNames[variant] ?? '时间'
      const columns: ReportColumn[] = [
        text(name, 'name'),
        count('单数', 'order_count'),
        count('数量', 'qty'),
        money('采购额', 'amount'),
        { label: '占比', field: 'share', kind: 'pct' },
        { label: '均价', field: 'avg_price', kind: 'money' },
      ]
      const header = [name, '单数', '数量', '采购额', '占比%', '均价']
      if (variant === 'supplier') {
        columns.push(money('付款', 'paid_amt'), money('欠款', 'debt_amt'))
        header.push('付款', '欠款')
      }
      return { file: '采购统计.csv', total: true, empty: '暂无数据', columns, header }
    }
    case 'unsold':
      return {
        file: '滞销分析.csv',
        total: true,
        empty: '暂无滞销商品',
        columns: [
          text('编码', 'product_code'),
          text('商品', 'product_name'),
          text('分类', 'category_name'),
          count('库存数量', 'stock_qty'),
          money('成本占用', 'cost_amount'),
          text('最后销售日期', 'last_sale_text'),
        ],
      }
    case 'turnover':
      return {
        file: '库存周转.csv',
        total: false,
        empty: '暂无数据',
        columns: [
          text(variant === 'category' ? '分类' : '商品', 'name'),
          count('出库数量', 'outbound_qty'),
          money('出库成本', 'outbound_cost'),
          count('期初数量', 'begin_qty'),
          count('期末数量', 'end_qty'),
          money('平均库存成本', 'avg_stock_cost'),
          { label: '周转率', field: 'turnover', kind: 'money' },
        ],
      }
    case 'cost':
      return {
        file: '库存成本汇总.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text(variant === 'category' ? '分类' : '仓库', 'name'),
          count('数量', 'qty'),
          money('成本金额', 'cost_amount'),
        ],
      }
    case 'negProfit':
      return {
        file: '负毛利单据.csv',
        total: true,
        empty: '区间内无负毛利单据',
        columns: [
          text('单号', 'order_no'),
          text('日期', 'order_date'),
          text('客户', 'customer_name'),
          money('金额', 'amount'),
          signed('毛利', 'profit'),
        ],
      }
    case 'method':
    case 'daily':
      return {
        file: key === 'method' ? '支付方式统计.csv' : '收付款日走势.csv',
        total: true,
        empty: '暂无数据',
        columns: [
          text(key === 'method' ? '支付方式' : '日期', 'name'),
          count('收款笔数', 'received_cnt'),
          money('收款额', 'received_amt'),
          count('付款笔数', 'paid_cnt'),
          money('付款额', 'paid_amt'),
          signed('净流入', 'net_amt'),
        ],
      }
    default:
      return null
  }
}

type Row = Record<string, unknown>

const num = (value: unknown): number => Number(value) || 0

/** Adds each row's share of the total amount, in percent. */
export function withShares(rows: Row[]): Row[] {
  const total = rows.reduce((sum, row) => sum + num(row.amount), 0)
  return rows.map((row) => ({ ...row, share: total !== 0 ? (num(row.amount) / total) * 100 : 0 }))
}

/** The total row: "合计" in the first column, the summed columns' sums. */
export function totalRow(layout: TableLayout, rows: Row[], firstText = '合计'): Row {
  const total: Row = { [layout.columns[0].field]: firstText }
  for (const column of layout.columns) {
    if (column.sum) total[column.field] = rows.reduce((sum, row) => sum + num(row[column.field]), 0)
    if (column.kind === 'pct' && column.field === 'share') total[column.field] = 100
  }
  return total
}

/** How a cell is written, in the table and in the CSV file. */
export function cellText(column: ReportColumn, value: unknown): string {
  switch (column.kind) {
    case 'money':
    case 'signed':
      return fixed2(num(value))
    case 'pct':
      return fixed1(num(value))
    case 'count':
      return String(num(value))
    default:
      return value === null || value === undefined ? '' : String(value)
  }
}

/** The CSV lines of a table report: one per row, then the total row when shown. */
export function csvRows(layout: TableLayout, rows: Row[]): unknown[][] {
  return rows.map((row) => layout.columns.map((column) => cellText(column, row[column.field])))
}
