// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { csvRows, storedReport, tableLayout, totalRow, withShares } from './reportDefs'
import { defaultRange, localDate, reportCsv } from './reportFormat'

describe('report centre', () => {
  it.each([
    [null, 'monthly'],
    ['', 'monthly'],
    ['nosuch', 'monthly'],
    ['payVip', 'payVip'],
    ['stockAnalysis', 'stockAnalysis'],
  ])('the stored report %j opens %s', (stored, key) => {
    expect(storedReport(stored)).toBe(key)
  })

  it.each([
    ['monthly', '', '月度汇总.csv', '月份,采购笔数,采购数量,采购金额,销售笔数,销售数量,销售金额,利润'],
    ['customer', '', '客户汇总.csv', '客户,订单数,总数量,总金额'],
    ['salesStats', 'customer', '销售统计.csv', '客户,单数,数量,销售额,占比%,毛利,毛利率%,回款,欠款'],
    ['salesStats', 'time', '销售统计.csv', '时间,单数,数量,销售额,占比%,毛利,毛利率%'],
    ['purchaseStats', 'supplier', '采购统计.csv', '供应商,单数,数量,采购额,占比%,均价,付款,欠款'],
    ['turnover', 'category', '库存周转.csv', '分类,出库数量,出库成本,期初数量,期末数量,平均库存成本,周转率'],
    ['cost', 'warehouse', '库存成本汇总.csv', '仓库,数量,成本金额'],
    ['daily', '', '收付款日走势.csv', '日期,收款笔数,收款额,付款笔数,付款额,净流入'],
  ])('%s (%s) exports %s', (key, variant, file, header) => {
    const layout = tableLayout(key, variant)!
    expect(layout.file).toBe(file)
    expect((layout.header ?? layout.columns.map((c) => c.label)).join(',')).toBe(header)
  })

  it('totals sum counts, quantities and amounts and shares add up to 100', () => {
    const layout = tableLayout('salesStats', 'product')!
    const rows = withShares([
      { name: 'A', order_count: 2, qty: 3, amount: 75, profit: 10, profit_rate: 13.33 },
      { name: 'B', order_count: 1, qty: 1, amount: 25, profit: -5, profit_rate: -20 },
    ])
    expect(rows.map((r) => r.share)).toEqual([75, 25])
    const total = totalRow(layout, rows)
    expect(total).toMatchObject({ name: '合计', order_count: 3, qty: 4, amount: 100, profit: 5, share: 100 })
    expect(csvRows(layout, rows)[1]).toEqual(['B', '1', '1', '25.00', '25.0', '-5.00', '-20.0'])
  })

  it('writes CSV with a byte-order mark, quoting and line feeds', () => {
    expect(reportCsv(['a', 'b'], [['x,y', 'say "hi"']])).toBe('\uFEFFa,b\n"x,y","say ""hi"""\n')
  })

  it('takes the default range from the local calendar', () => {
    const base = new Date(2026, 0, 5, 23, 30)
    expect(localDate(0, base)).toBe('2026-01-05')
    expect(defaultRange(base)).toEqual(['2025-12-07', '2026-01-05'])
  })
})
