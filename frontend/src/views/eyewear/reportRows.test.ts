// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { EyewearAnalysis, EyewearReport } from '../../api/eyewear'
import { csvText } from '../../components/orders/csvDownload'
import {
  analysisCsv,
  categoryShares,
  monthBefore,
  rateText,
  reportCsv,
  reportRange,
  statusBars,
  trendBars,
} from './reportRows'

describe('report range', () => {
  it.each([
    [[2027, 2, 31], '2027-03-03'],
    [[2028, 2, 31], '2028-03-02'],
    [[2027, 2, 15], '2027-02-15'],
    [[2027, 0, 15], '2026-12-15'],
    [[2027, 4, 31], '2027-05-01'],
    [[2027, 6, 31], '2027-07-01'],
  ])('one month before %j is %s', ([y, m, d], from) => {
    expect(monthBefore(new Date(y, m, d, 23, 30))).toBe(from)
  })

  it('ends today', () => {
    expect(reportRange(new Date(2027, 2, 31, 8, 0))).toEqual(['2027-03-03', '2027-03-31'])
  })
})

const report: EyewearReport = {
  rx_count: 4,
  order_status_counts: { cancelled: 1, done: 2, mystery: 1 },
  order_count: 4,
  order_total: 1234.5,
  active_cards: 3,
  card_balance: 800,
  card_total_recharged: 1500.25,
  top_stock_skus: [{ product_name: '明月1.60', sph: '-2.00', cyl: '-0.50', quantity: 12 }],
  rx_trend: [],
  process_mode_counts: { self: 3, outsource: 1 },
}

const analysis: EyewearAnalysis = {
  rx_count: 3,
  converted_rx: 2,
  deal_orders: 3,
  deal_amount: 999.9,
  categories: [
    { category: '镜片', amount: 300, cost: 100, profit: 200, qty: 3 },
    { category: '镜架', amount: 100, cost: 40, profit: 60, qty: 1 },
  ],
  optometrists: [{ optometrist: '李医生', rx_count: 3, deal_count: 3, deal_amount: 999.9 }],
  due_reviews: 0,
  visited_reviews: 0,
  planned_visits: 3,
  completed_visits: 1,
}

describe('report figures', () => {
  it.each([
    [2, 3, '66.7%'],
    [0, 5, '0.0%'],
    [0, 0, '0%'],
    [3, 3, '100.0%'],
  ])('%i of %i is %s', (part, base, text) => {
    expect(rateText(part, base)).toBe(text)
  })

  it('bars the statuses by their share of all orders, unknown words unchanged', () => {
    expect(statusBars(report).map((b) => [b.label, b.count, b.percent])).toEqual([
      ['已取消', 1, 25],
      ['加工完成', 2, 50],
      ['mystery', 1, 25],
    ])
    expect(statusBars({ ...report, order_count: 0, order_status_counts: { pending: 0 } })[0].percent).toBe(0)
  })

  it.each([
    [[], []],
    [
      [
        ['2027-03-01', 10],
        ['2027-03-02', 5],
        ['2027-03-03', 0],
        ['2027-03-04', 0.3],
      ],
      [
        ['03-01', 80],
        ['03-02', 40],
        ['03-03', 0],
        ['03-04', 4],
      ],
    ],
    [[['2027-12-31', 1]], [['12-31', 80]]],
  ])('trend %j has bars %j', (days, bars) => {
    const trend = (days as [string, number][]).map(([day, count]) => ({ day, count }))
    expect(trendBars(trend).map((b) => [b.label, b.height])).toEqual(bars)
  })

  it('gives each category its share of all sales', () => {
    expect(categoryShares(analysis).map((c) => c.share)).toEqual(['75.0', '25.0'])
    expect(
      categoryShares({ ...analysis, categories: [{ category: '未分类', amount: 0, cost: 0, profit: 0, qty: 0 }] })[0]
        .share,
    ).toBe('0.0')
  })
})

describe('report CSV files', () => {
  it('writes the report rows', () => {
    const file = reportCsv(report, '2027-03-03', '2027-03-31')
    expect(file.fileName).toBe('眼镜行业报表_2027-03-03_2027-03-31.csv')
    expect(csvText(file.header, file.rows).slice(1).split('\r\n')).toEqual([
      '眼镜行业报表,2027-03-03 ~ 2027-03-31',
      '',
      '指标,数值',
      '验光处方,4',
      '加工单,4',
      '加工单金额,1234.50',
      '活跃会员,3',
      '会员储值余额,800.00',
      '会员累计充值,1500.25',
      '',
      '加工单状态,数量',
      '已取消,1',
      '加工完成,2',
      'mystery,1',
      '',
      '加工方式,数量',
      '自加工,3',
      '外发,1',
      '',
      '镜片库存 Top,球镜,柱镜,数量',
      '明月1.60,-2.00,-0.50,12',
      '',
    ])
  })

  it('writes the analysis rows, "0" for a rate without a divisor', () => {
    const file = analysisCsv(analysis, '2027-03-03', '2027-03-31')
    expect(file.fileName).toBe('眼镜经营分析_2027-03-03_2027-03-31.csv')
    expect(csvText(file.header, file.rows).slice(1).split('\r\n')).toEqual([
      '眼镜行业经营分析,2027-03-03 ~ 2027-03-31',
      '',
      '验光→成交转化',
      '期间处方数,已成交处方数,关联成交单数,成交额,转化率(%)',
      '3,2,3,999.90,66.7',
      '',
      '品类结构',
      '品类,销售额,估算毛利,数量,占比(%)',
      '镜片,300.00,200.00,3,75.0',
      '镜架,100.00,60.00,1,25.0',
      '',
      '验光师业绩',
      '验光师,处方数,成交单数,成交额',
      '李医生,3,3,999.90',
      '',
      '复查/回访完成率',
      '应复查,已到店,复查完成率(%),计划回访,已完成,回访完成率(%)',
      '0,0,0,3,1,33.3',
      '',
    ])
  })

  it('writes empty sections for an empty range', () => {
    const empty: EyewearAnalysis = {
      rx_count: 0,
      converted_rx: 0,
      deal_orders: 0,
      deal_amount: 0,
      categories: [],
      optometrists: [],
      due_reviews: 0,
      visited_reviews: 0,
      planned_visits: 0,
      completed_visits: 0,
    }
    const file = analysisCsv(empty, 'a', 'b')
    expect(file.rows[3]).toEqual([0, 0, 0, '0.00', '0'])
    expect(file.rows.at(-1)).toEqual([0, 0, '0', 0, 0, '0'])
  })
})
