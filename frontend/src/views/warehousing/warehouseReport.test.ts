import { describe, expect, it } from 'vitest'
import { csvText } from '../../components/orders/csvDownload'
import { CSV_LINE_END } from './pickPutaway'
import { rateText, rateTone, reportCsv, reportRequest, revenueBars, zoneWord } from './warehouseReport'

describe('warehouse report figures', () => {
  it('asks every report for the warehouse, the window and 30 days', () => {
    expect(reportRequest(2, '2025-01-01', '')).toEqual({
      warehouse_id: 2,
      start_date: '2025-01-01',
      end_date: '',
      days: 30,
    })
  })

  it.each([
    [100, 'good', '100.0%'],
    [95, 'good', '95.0%'],
    [94.99, 'warn', '95.0%'],
    [80, 'warn', '80.0%'],
    [79.95, 'bad', '80.0%'],
    [66.666, 'bad', '66.7%'],
    [0, 'bad', '0.0%'],
  ])('rate %s is %s and reads %s', (rate, tone, text) => {
    expect(rateTone(rate)).toBe(tone)
    expect(rateText(rate)).toBe(text)
  })

  it.each([
    ['normal', '常温'],
    ['chilled', '冷藏'],
    ['frozen', '冷冻'],
    ['deep_frozen', '深冷'],
    ['ambient+', 'ambient+'],
    ['', ''],
  ])('zone %j reads %j', (zone, word) => {
    expect(zoneWord(zone)).toBe(word)
  })

  it('measures every bar against the largest monthly amount', () => {
    const bars = revenueBars([
      { month: '2025-01', amount: 1000, paid: 600, unpaid: 400 },
      { month: '2025-02', amount: 500, paid: 0, unpaid: 500 },
      { month: '2025-03', amount: 2000.4, paid: 2000.4, unpaid: 0 },
    ])
    expect(bars.map((b) => [b.month, b.paid, b.unpaid])).toEqual([
      ['2025-01', 600 / 2000.4, 400 / 2000.4],
      ['2025-02', 0, 500 / 2000.4],
      ['2025-03', 1, 0],
    ])
    expect(bars[0].text).toBe('应收 1000  收 600  欠 400')
    expect(bars[2].text).toBe('应收 2000  收 2000  欠 0')
  })

  it('measures small amounts against 1', () => {
    expect(revenueBars([{ month: '2025-01', amount: 0.5, paid: 0.25, unpaid: 0.25 }])[0]).toMatchObject({
      paid: 0.25,
      unpaid: 0.25,
    })
    expect(revenueBars([])).toEqual([])
  })
})

describe('the report file', () => {
  const data = {
    overview: {
      sku_count: 3,
      total_qty: 42.5,
      expiring_count: 1,
      temp_alert_count: 2,
      active_lease_count: 1,
      lease_bill_total: 1500,
      lease_bill_paid: 1000,
      lease_bill_unpaid: 500,
    },
    revenue: [{ month: '2025-01', amount: 1500, paid: 1000, unpaid: 500 }],
    compliance: [
      { location_id: 4, location_name: '冷藏, "A"', temp_zone: 'chilled', total: 3, abnormal: 1, comply_rate: 200 / 3 },
    ],
    turnover: [
      { product_id: 9, product_name: '牛奶', product_code: 'M1', putaway_qty: 10, pick_qty: 4, relocate_qty: 0 },
    ],
  }
  const now = new Date(Date.UTC(2025, 0, 31, 23, 30))

  it('holds the five sections in order', () => {
    const file = reportCsv('冷链仓', '2025-01-01', '2025-01-31', data, now)
    expect(file.fileName).toBe('仓储报表_冷链仓_2025-01-31.csv')
    expect(csvText(file.header, file.rows, CSV_LINE_END)).toBe(
      '\uFEFF' +
        [
          '仓储报表,冷链仓,2025-01-01 ~ 2025-01-31',
          '',
          '指标,数值',
          '在库 SKU,3',
          '库存总量,42.5',
          '临期/过期,1',
          '温控异常,2',
          '生效租约,1',
          '租金应收,1500.00',
          '租金已收,1000.00',
          '租金未收,500.00',
          '',
          '账期月,应收,已收,未收',
          '2025-01,1500.00,1000.00,500.00',
          '',
          '货位,温区,读数,异常,达标率%',
          '"冷藏, ""A""",冷藏,3,1,66.7',
          '',
          '商品,编码,上架,下架,移位',
          '牛奶,M1,10,4,0',
        ].join('\n') +
        '\n',
    )
  })

  it.each([
    ['2025-01-01', '', '仓储报表,冷链仓,'],
    ['', '2025-01-31', '仓储报表,冷链仓,'],
    ['', '', '仓储报表,冷链仓,'],
  ])('names the window only when both ends are set (%j ~ %j)', (start, end, first) => {
    const file = reportCsv('冷链仓', start, end, data, now)
    expect(csvText(file.header, [], CSV_LINE_END)).toBe('\uFEFF' + first + '\n')
  })

  it('writes zero figures and empty sections for failed reports', () => {
    const file = reportCsv('仓', '', '', { overview: null, revenue: [], compliance: [], turnover: [] }, now)
    expect(file.rows.slice(0, 10)).toEqual([
      [],
      ['指标', '数值'],
      ['在库 SKU', 0],
      ['库存总量', 0],
      ['临期/过期', 0],
      ['温控异常', 0],
      ['生效租约', 0],
      ['租金应收', '0.00'],
      ['租金已收', '0.00'],
      ['租金未收', '0.00'],
    ])
    expect(file.rows.slice(10)).toEqual([
      [],
      ['账期月', '应收', '已收', '未收'],
      [],
      ['货位', '温区', '读数', '异常', '达标率%'],
      [],
      ['商品', '编码', '上架', '下架', '移位'],
    ])
  })
})
