// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { DigitalReport, ExchangeOrder, PeerTransfer } from '../../api/digital'
import { csvText } from '../../components/orders/csvDownload'
import {
  canCompleteTransfer,
  canReturnTransfer,
  conditionLabel,
  diffText,
  directionLabel,
  disputeReason,
  emptyTransferLine,
  exchangeDiff,
  exchangeMatches,
  newTransfer,
  partsFee,
  payChoices,
  payMethodToSend,
  repairStatusLabel,
  repairStep,
  repairTotal,
  reportCsv,
  reportPeriod,
  reportSnLabel,
  splitExchangeRemark,
  statementStatusLabel,
  tradeInDiff,
  transferStatusLabel,
  transferToSave,
  transferTotal,
} from './serviceModel'
import { joinReason } from './digitalModel'

describe('peer transfers', () => {
  it('a new transfer goes out, as a sale, today, with one empty line', () => {
    const t = newTransfer('2026-12-15')
    expect([t.direction, t.transfer_type, t.transfer_date, t.expect_return_date, t.tax_mode, t.paid_amount]).toEqual([
      'out',
      'sale',
      '2026-12-15',
      '',
      'without',
      0,
    ])
    expect(t.items).toEqual([emptyTransferLine()])
    expect([t.items?.[0].quantity, t.items?.[0].price]).toEqual([1, 0])
  })

  it.each([
    [[], 0],
    [[{ quantity: 2, price: 1299.5 }], 2599],
    [
      [
        { quantity: 3, price: 0.1 },
        { quantity: 1, price: 0.2 },
      ],
      0.5,
    ],
    [[{ quantity: 1, price: Number.NaN }], 0],
  ])('the total of %j is %s', (items, want) => {
    expect(transferTotal(items)).toBe(want)
  })

  it('the save leaves out lines without a product and recomputes every amount', () => {
    const draft = newTransfer('2026-12-15')
    draft.peer_name = '  华强北老王 '
    draft.items = [
      { ...emptyTransferLine(), product_id: 7, product_name: 'A', quantity: 2, price: 150, amount: 1 },
      { ...emptyTransferLine(), quantity: 5, price: 10 },
      { ...emptyTransferLine(), product_id: 8, quantity: 0, price: 99.99, amount: 0 },
    ]
    const saved = transferToSave(draft)
    expect(saved.peer_name).toBe('华强北老王')
    expect(saved.items?.map((l) => [l.product_id, l.quantity, l.amount])).toEqual([
      [7, 2, 300],
      [8, 1, 99.99],
    ])
    expect(saved.total_amount).toBe(399.99)
  })

  const transfer = (status: number, transfer_type: string, return_status = '') =>
    ({ status, transfer_type, return_status }) as PeerTransfer

  it.each([
    // status, type, return status → completes, returns, label
    [1, 'sale', '', true, false, '进行中'],
    [1, 'borrow', '', true, false, '进行中'],
    [2, 'sale', '', false, false, '已完成'],
    [2, 'borrow', '', false, true, '已完成'],
    [2, 'borrow', 'returned', false, false, '已归还'],
  ])('status %s %s %j: complete %s, return %s, %s', (status, type, returned, completes, returns, label) => {
    const t = transfer(status, type, returned)
    expect(canCompleteTransfer(t)).toBe(completes)
    expect(canReturnTransfer(t)).toBe(returns)
    expect(transferStatusLabel(t)).toBe(label)
  })

  it.each([
    ['out', '调出'],
    ['in', '调入'],
    ['', ''],
    ['swap', 'swap'],
  ])('direction %j shows %j', (direction, label) => {
    expect(directionLabel(direction)).toBe(label)
  })
})

describe('peer statements', () => {
  it.each([
    ['pending', '待对账'],
    ['confirmed', '已确认'],
    ['disputed', '有争议'],
    ['other', 'other'],
  ])('%s is %s', (status, label) => {
    expect(statementStatusLabel(status)).toBe(label)
  })

  it.each([
    [null, null],
    [undefined, null],
    ['', null],
    ['   ', null],
    [' 金额不符 ', '金额不符'],
  ])('a prompt answer %j sends %j', (answer, reason) => {
    expect(disputeReason(answer)).toBe(reason)
  })
})

describe('repairs', () => {
  it.each([
    [[], 0, 0, 0],
    [[{ quantity: 1, price: 120 }], 30, 120, 150],
    [
      [
        { quantity: 2, price: 45.5 },
        { quantity: 1, price: 0.1 },
      ],
      0,
      91.1,
      91.1,
    ],
    [[{ quantity: 3, price: 0.1 }], 0.2, 0.3, 0.5],
  ])('parts %j with labour %s: parts fee %s, total %s', (parts, labour, fee, total) => {
    expect(partsFee(parts)).toBe(fee)
    expect(repairTotal(parts, labour)).toBe(total)
  })

  it.each([
    ['received', null, '已接单'],
    ['diagnosing', null, '检测中'],
    ['repairing', { label: '修好', next: 'done' }, '维修中'],
    ['done', { label: '取件', next: 'picked_up' }, '已修好'],
    ['picked_up', null, '已取件'],
    ['cancelled', null, '已取消'],
    ['waiting', null, 'waiting'],
  ])('%s offers %j and shows %s', (status, step, label) => {
    expect(repairStep(status)).toEqual(step)
    expect(repairStatusLabel(status)).toBe(label)
  })
})

describe('exchanges', () => {
  it.each([
    [1, 100, 1, 150, 50, '+¥50.00'],
    [2, 100, 1, 150, -50, '¥-50.00'],
    [0, 0, 0, 0, 0, '+¥0.00'],
    [3, 0.1, 1, 0.2, -0.1, '¥-0.10'],
  ])('%s at %s back for %s at %s: %s, shown %s', (rq, rp, nq, np, diff, text) => {
    expect(exchangeDiff(rq, rp, nq, np)).toBe(diff)
    expect(diffText(diff)).toBe(text)
  })

  it.each([
    ['升级换货；客户加钱', '升级换货', '客户加钱'],
    ['同型号换货', '同型号换货', ''],
    ['屏幕坏点', '', '屏幕坏点'],
  ])('the remark %j keeps kind %j and note %j', (remark, kind, note) => {
    expect(splitExchangeRemark(remark)).toEqual({ reason: kind, note })
    expect(joinReason(kind, note)).toBe(remark)
  })

  const order = { order_no: 'HH20261215001', return_sn: 'SN-OLD-1', new_sn: 'SN-NEW-9' } as ExchangeOrder
  it.each([
    ['', true],
    ['  ', true],
    ['hh2026', true],
    ['张', true],
    ['old-1', true],
    ['NEW-9', true],
    ['李', false],
  ])('the search %j matches: %s', (search, want) => {
    expect(exchangeMatches(order, search, '张三')).toBe(want)
  })
})

describe('trade-ins', () => {
  it.each([
    [900, 300, 600],
    [300, 900, -600],
    [0.3, 0.1, 0.2],
  ])('new %s against appraisal %s: %s', (newPrice, appraisal, diff) => {
    expect(tradeInDiff(newPrice, appraisal)).toBe(diff)
  })

  it.each([
    ['excellent', '成色极好'],
    ['good', '正常使用痕迹'],
    ['fair', '有明显磨损'],
    ['poor', '功能缺陷'],
    ['mint', 'mint'],
    ['', '-'],
  ])('condition %j shows %j', (condition, label) => {
    expect(conditionLabel(condition)).toBe(label)
  })

  const options = [
    { value: 'cash', label: '现金' },
    { value: 'wechat', label: '微信' },
  ]
  it.each([
    ['', ['cash', 'wechat']],
    ['wechat', ['cash', 'wechat']],
    ['card', ['cash', 'wechat', 'card:银行卡']],
    ['voucher', ['cash', 'wechat', 'voucher:voucher']],
  ])('stored %j offers %j', (stored, want) => {
    expect(payChoices(options, stored).map((o) => (options.includes(o) ? o.value : `${o.value}:${o.label}`))).toEqual(
      want,
    )
  })

  it.each([
    ['wechat', options, 'wechat'],
    ['', options, 'cash'],
    ['', [{ value: 'bank', label: '银行转账' }], 'bank'],
    ['', [], 'cash'],
  ])('chosen %j sends %j', (chosen, choices, want) => {
    expect(payMethodToSend(chosen, choices)).toBe(want)
  })
})

describe('the business report', () => {
  it.each([
    [new Date(2026, 11, 15, 23, 59), '2026-12-01', '2026-12-15'],
    [new Date(2026, 0, 1, 0, 0), '2026-01-01', '2026-01-01'],
  ])('the period of %s is %s to %s', (now, from, to) => {
    expect(reportPeriod(now)).toEqual([from, to])
  })

  it.each([
    ['in_stock', '在库'],
    ['sold', '已售'],
    ['in_repair', '维修中'],
    ['returned', '已退'],
    ['exchanged', '换货换出'],
    ['scrapped', '报废'],
    ['transferred_out', 'transferred_out'],
  ])('serial state %s is %s', (state, label) => {
    expect(reportSnLabel(state)).toBe(label)
  })

  const report: DigitalReport = {
    period_start: '2026-12-01',
    period_end: '2026-12-15',
    assembly: { count: 2, cost: 5000, sale: 6999.5, profit: 1999.5 },
    sn_status: { in_stock: 3, sold: 1 },
    peer_transfer: [
      { peer_name: '老王,数码', out_amount: 300, in_amount: 0, balance: 300, count: 1 },
      { peer_name: '"小李"通讯', out_amount: 0, in_amount: 120.5, balance: -120.5, count: 2 },
    ],
    repair: { count: 4, done: 1, fee: 150 },
    aftersales: { exchange: 1, trade_in: 2 },
  }

  it('names the file after the period and lays out the rows', () => {
    const file = reportCsv(report, report.period_start, report.period_end)
    expect(file.fileName).toBe('数码经营报表_2026-12-01_2026-12-15.csv')
    expect(file.header).toEqual(['数码经营报表', '2026-12-01 ~ 2026-12-15'])
    expect(file.rows).toEqual([
      [],
      ['指标', '数值'],
      ['组装单数', 2],
      ['组装成本', '5000.00'],
      ['组装售价', '6999.50'],
      ['组装利润', '1999.50'],
      ['维修工单', 4],
      ['维修已交付', 1],
      ['维修收费', '150.00'],
      ['换货单', 1],
      ['以旧换新单', 2],
      [],
      ['SN 状态', '数量'],
      ['在库', 3],
      ['已售', 1],
      [],
      ['同行', '调出金额', '调入金额', '差额', '笔数'],
      ['老王,数码', '300.00', '0.00', '300.00', 1],
      ['"小李"通讯', '0.00', '120.50', '-120.50', 2],
    ])
  })

  it('quotes peer names with a comma or a double quote, doubling inner quotes', () => {
    const file = reportCsv(report, report.period_start, report.period_end)
    const lines = csvText(file.header, file.rows).split('\r\n')
    expect(lines).toContain('"老王,数码",300.00,0.00,300.00,1')
    expect(lines).toContain('"""小李""通讯",0.00,120.50,-120.50,2')
  })

  it('an empty report still has every heading', () => {
    const empty: DigitalReport = {
      ...report,
      sn_status: {},
      peer_transfer: null,
      assembly: { count: 0, cost: 0, sale: 0, profit: 0 },
    }
    const rows = reportCsv(empty, '2026-12-01', '2026-12-15').rows
    expect(rows.slice(-4)).toEqual([[], ['SN 状态', '数量'], [], ['同行', '调出金额', '调入金额', '差额', '笔数']])
    expect(rows[2]).toEqual(['组装单数', 0])
  })
})
