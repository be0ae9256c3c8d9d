// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { VipCard, VipWalletLog } from '../../api/wallet'
import {
  adjustProblem,
  amountOf,
  batchSellProblem,
  cardLimitLine,
  cardTotalLine,
  complianceGate,
  issueConfirm,
  issuePreview,
  issueProblem,
  keptTicks,
  movementCsv,
  movementFileName,
  movementLabel,
  movementNote,
  rechargeLimitNote,
  rechargeProblem,
  refundMessage,
  sellProblem,
  signedAmount,
  sortCards,
  type IssueDraft,
} from './walletTexts'

describe('movement texts', () => {
  it.each([
    ['recharge', '充值'],
    ['gift', '充值赠送'],
    ['sell', '售卡'],
    ['consume', '储值消费'],
    ['use', '积分抵现'],
    ['earn', '消费积分'],
    ['refund', '退货回冲'],
    ['deduct', '手工扣款'],
    ['adjust', '人工调整'],
    ['reversal', '红冲'],
    ['exchange', '积分兑换'],
    ['bonus', 'bonus'],
    ['toString', 'toString'],
  ])('%s reads %s', (code, label) => expect(movementLabel(code)).toBe(label))

  it.each([
    [0, 2, '+0.00'],
    [12.5, 2, '+12.50'],
    [-3, 2, '-3.00'],
    [5, 0, '+5'],
    [-20, 0, '-20'],
    [undefined, 0, '+0'],
  ])('%s with %i decimals is %s', (value, decimals, text) => expect(signedAmount(value, decimals)).toBe(text))

  it.each([
    [{ remark: '补录', order_no: 'SO1' }, '补录'],
    [{ remark: '', order_no: 'SO1' }, 'SO1'],
    [{ remark: '', order_no: '' }, '-'],
    [{}, '-'],
  ])('the note of %o is %s', (log, text) => expect(movementNote(log)).toBe(text))
})

describe('wallet checks', () => {
  it.each([
    ['', 0, '未登记身份证件，余额上限 ¥1000，本次最多可充（含赠送）¥1000.00；在会员编辑中登记身份证件可提升至 ¥5000'],
    [
      '  ',
      250.5,
      '未登记身份证件，余额上限 ¥1000，本次最多可充（含赠送）¥749.50；在会员编辑中登记身份证件可提升至 ¥5000',
    ],
    ['', 1200, '未登记身份证件，余额上限 ¥1000，本次最多可充（含赠送）¥0.00；在会员编辑中登记身份证件可提升至 ¥5000'],
    ['110101199001011234', 1200, '已登记身份证件，余额上限 ¥5000，本次最多可充（含赠送）¥3800.00'],
  ])('identity %j and balance %d: %s', (id, balance, note) => expect(rechargeLimitNote(id, balance)).toBe(note))

  it.each([
    ['', 0],
    ['abc', 0],
    [' 12.5 ', 12.5],
    ['-3', -3],
    [7, 7],
  ])('%j reads %d', (text, n) => expect(amountOf(text)).toBe(n))

  it.each([
    [0, 0, '充值金额必须大于 0'],
    [-5, 0, '充值金额必须大于 0'],
    [100, -1, '赠送金额不能为负'],
    [0, -1, '充值金额必须大于 0'],
    [100, 0, ''],
    [0.01, 20, ''],
  ])('recharge %d with gift %d: %j', (amount, gift, problem) => expect(rechargeProblem(amount, gift)).toBe(problem))

  it.each([
    [0, 0, '原因', '请填写余额或积分调整量'],
    [0, 0, '', '请填写余额或积分调整量'],
    [-10, 0, '  ', '调整必须填写原因'],
    [0, 5, '', '调整必须填写原因'],
    [-10, 0, '损坏赔偿', ''],
    [0, -5, '过期', ''],
  ])('adjust %d / %d with %j: %j', (b, p, reason, problem) => expect(adjustProblem(b, p, reason)).toBe(problem))
})

describe('movement export', () => {
  const log = (fields: Partial<VipWalletLog>): VipWalletLog => ({
    id: 1,
    cloud_id: 1,
    biz_type: '',
    order_no: '',
    remark: '',
    created_at: '2026-03-01 10:00:00',
    ...fields,
  })

  it('writes a byte-order mark, the header, balance rows then point rows joined by line feeds', () => {
    const text = movementCsv(
      [
        log({ biz_type: 'consume', amount: -12.5, balance_after: 87.5, order_no: 'SO-7' }),
        log({ biz_type: 'recharge', amount: 100, balance_after: 100, remark: '开卡, "首充"' }),
      ],
      [log({ biz_type: 'use', points: -200, points_after: 300, order_no: 'SO-7' })],
    )
    expect(text).toBe(
      '\uFEFF流水,时间,类型,变动,结余,单号,备注\n' +
        '余额,2026-03-01 10:00:00,储值消费,-12.50,87.50,SO-7,\n' +
        '余额,2026-03-01 10:00:00,充值,100.00,100.00,,"开卡, ""首充"""\n' +
        '积分,2026-03-01 10:00:00,积分抵现,-200,300,SO-7,',
    )
  })

  it.each([
    ['V901', '张三', '会员流水_V901_2026-03-01.csv'],
    ['', '张三', '会员流水_张三_2026-03-01.csv'],
  ])('member %j / %j saves %s', (no, name, file) => expect(movementFileName(no, name, '2026-03-01')).toBe(file))
})

describe('compliance gate', () => {
  it.each([
    [[{ accepted: true }], true, 1],
    [[{ accepted: false, offline: true }, { accepted: true }], false, 1],
    [[null], false, 1],
    [[new Error('网络')], false, 1],
  ])('answers %j: open %s after %i ask', async (answers, opens, asked) => {
    let calls = 0
    const gate = complianceGate(async () => {
      const answer = answers[calls++]
      if (answer instanceof Error) throw answer
      return answer
    })
    expect(await gate.check()).toBe(opens)
    expect(calls).toBe(asked)
  })

  it('stops asking once accepted, and a new page life asks again', async () => {
    let calls = 0
    const answers = [{ accepted: false }, { accepted: true }, { accepted: true }]
    const gate = complianceGate(async () => answers[calls++])
    expect(await gate.check()).toBe(false)
    expect(await gate.check()).toBe(true)
    expect(await gate.check()).toBe(true)
    expect(calls).toBe(2)
    gate.reset()
    expect(await gate.check()).toBe(true)
    expect(calls).toBe(3)
  })

  it('an acceptance in the dialog opens without asking', async () => {
    let calls = 0
    const gate = complianceGate(async () => {
      calls++
      return { accepted: false }
    })
    gate.markAccepted()
    expect(await gate.check()).toBe(true)
    expect(calls).toBe(0)
  })
})

const card = (fields: Partial<VipCard>): VipCard => ({
  card_no: '',
  batch_no: '',
  face_value: 0,
  balance: 0,
  status: 'unsold',
  has_password: false,
  expire_at: '',
  issued_at: '',
  remark: '',
  ...fields,
})

describe('card table', () => {
  const cards = [
    card({ card_no: 'C10', balance: 10, batch_no: 'B2' }),
    card({ card_no: 'C9', balance: 9, batch_no: 'B10' }),
    card({ card_no: 'C100', balance: 100, batch_no: 'B1' }),
  ]
  const order = (key: string, dir: 'asc' | 'desc' | null) => sortCards(cards, { key, order: dir }).map((c) => c.card_no)

  it.each([
    ['balance', 'asc', ['C9', 'C10', 'C100']],
    ['balance', 'desc', ['C100', 'C10', 'C9']],
    ['balance', null, ['C10', 'C9', 'C100']],
    ['card_no', 'asc', ['C9', 'C10', 'C100']],
    ['batch_no', 'desc', ['C9', 'C10', 'C100']],
  ] as const)('%s %s', (key, dir, expected) => expect(order(key, dir)).toEqual(expected))

  it('keeps ticks only for unsold cards still listed', () => {
    const listed = [card({ card_no: 'A', status: 'unsold' }), card({ card_no: 'B', status: 'active' })]
    expect(keptTicks(['A', 'B', 'C'], listed)).toEqual(['A'])
  })

  it.each([
    [[], '共 0 张，余额合计 ¥0.00'],
    [[card({ balance: 50 }), card({ balance: 25.5 })], '共 2 张，余额合计 ¥75.50'],
  ])('total line %#', (list, text) => expect(cardTotalLine(list)).toBe(text))
})

describe('batch issue', () => {
  const draft = (fields: Partial<IssueDraft>): IssueDraft => ({
    count: '10',
    faceValue: '100',
    validDays: '',
    startNo: '',
    cardLen: '',
    remark: '',
    ...fields,
  })

  it.each([
    [{ count: '0' }, '发卡数量须在 1-1000 之间'],
    [{ count: '1001' }, '发卡数量须在 1-1000 之间'],
    [{ count: '2.5' }, '发卡数量须在 1-1000 之间'],
    [{ count: '0', faceValue: '5000' }, '发卡数量须在 1-1000 之间'],
    [{ faceValue: '1001' }, '面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）'],
    [{ faceValue: '-1' }, '面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）'],
    [{ validDays: '-1' }, '有效期天数不能为负'],
    [{ startNo: '12a' }, '起始号码只能是数字'],
    [{ startNo: '12a', cardLen: '20' }, '起始号码只能是数字'],
    [{ startNo: '1', cardLen: '20' }, '卡号位数须在 4-19 位之间'],
    [{ startNo: '123' }, '卡号位数须在 4-19 位之间'],
    [{ startNo: '123456', cardLen: '4' }, '起始号码（6 位）超过卡号位数（4 位）'],
    [{ cardLen: '8' }, '自定义卡号位数需同时填写起始号码（留空则为默认 16 位随机卡号）'],
    [{ startNo: '1', cardLen: '4' }, ''],
    [{ startNo: '8800' }, ''],
    [{ faceValue: '' }, ''],
    [{ faceValue: '1000', validDays: '365' }, ''],
  ])('%o: %j', (fields, problem) => expect(issueProblem(draft(fields))).toBe(problem))

  it.each([
    [{ startNo: '1', cardLen: '4', count: '10' }, '卡号预览：0001 ~ 0010'],
    [{ startNo: '8800', count: '3' }, '卡号预览：8800 ~ 8802'],
    [{ startNo: '9995', cardLen: '4', count: '10' }, '起始号码发 10 张将超出 4 位卡号范围'],
    [{ startNo: '9999999999999999990', count: '5' }, '卡号预览：9999999999999999990 ~ 9999999999999999994'],
    [{ startNo: '' }, ''],
    [{ startNo: '12a' }, ''],
  ])('preview %o: %j', (fields, text) => expect(issuePreview(draft(fields))).toBe(text))

  it.each([
    [{}, '确认发放 10 张面额 ¥100.00 的不记名储值卡，长期有效；卡号为默认 16 位随机号？'],
    [
      { validDays: '30', startNo: '1', cardLen: '6' },
      '确认发放 10 张面额 ¥100.00 的不记名储值卡，有效期 30 天（到期自动冻结）；卡号从 1 起连号递增（6 位，不足补零）？',
    ],
  ])('confirmation %o', (fields, text) => expect(issueConfirm(draft(fields))).toBe(text))
})

describe('card sale and dialog texts', () => {
  it.each([
    [100, 100, '', ''],
    [0, 100, '', ''],
    [100.01, 100, '', '实收金额须在 0-面额（¥100.00）之间'],
    [-1, 100, '', '实收金额须在 0-面额（¥100.00）之间'],
    [50, 100, '123', '消费密码长度需 4-12 位（留空=免密）'],
    [50, 100, '1234567890123', '消费密码长度需 4-12 位（留空=免密）'],
    [50, 100, '1234', ''],
  ])('sale of %d for face %d with password %j: %j', (received, face, pw, problem) =>
    expect(sellProblem(received, face, pw)).toBe(problem),
  )

  it.each([
    [true, -1, 50, '', ''],
    [false, 60, 50, '', '每张实收须在 0-最低面额（¥50.00）之间'],
    [false, 50, 50, '', ''],
    [true, 0, 50, '12', '消费密码长度需 4-12 位（留空=免密）'],
  ])('batch sale full %s at %d (lowest %d) pw %j: %j', (full, received, lowest, pw, problem) =>
    expect(batchSellProblem(full, received, lowest, pw)).toBe(problem),
  )

  it.each([
    [0, '卡余额（上限 ¥1000，还可充 ¥1000.00）'],
    [350.5, '卡余额（上限 ¥1000，还可充 ¥649.50）'],
    [1200, '卡余额（上限 ¥1000，还可充 ¥0.00）'],
  ])('limit line at %d', (balance, text) => expect(cardLimitLine(balance)).toBe(text))

  it.each([
    [80, 100, '退卡完成，应退金额 ¥80.00（赠送金不退）'],
    [0, 100, '退卡完成，应退金额 ¥0.00（赠送金不退）'],
    [undefined, 100, '退卡完成，应退金额 ¥100.00（赠送金不退）'],
    [null, 42.5, '退卡完成，应退金额 ¥42.50（赠送金不退）'],
  ])('refund answered %j, refundable %d', (answered, refundable, text) =>
    expect(refundMessage(answered, refundable)).toBe(text),
  )
})
