// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { SalesOrder } from '../../api/orders'
import type { PsiResult } from '../../api/psi'
import {
  buildOrder,
  checkCheckout,
  discountedAmounts,
  makeReceipt,
  paymentLines,
  receiptPrintDoc,
  receiptTime,
  runCheckout,
  type CardLine,
  type CheckoutInput,
  type CheckoutLine,
  type CheckoutMember,
  type CheckoutOps,
  type PayChoice,
} from './posCheckout'
import { computeTotals, kDefaultPointRule } from './posTotals'

const methods: PayChoice[] = [
  { value: 'cash', label: '现金', cash: true },
  { value: 'bank', label: '银行转账', cash: false },
  { value: 'wechat', label: '微信', cash: false },
]

const line = (id: number, price: number, quantity = 1, manual = false): CheckoutLine => ({
  product_id: id,
  product_name: `商品${id}`,
  product_code: `P${id}`,
  unit: '件',
  quantity,
  price,
  amount: Math.round(price * quantity * 100) / 100,
  manual_price: manual,
})

const zhang: CheckoutMember = { id: 7, member_no: 'V7', name: '张三', discount: 100, balance: 200, points: 0 }

interface Sale {
  lines?: CheckoutLine[]
  payMethod?: string
  member?: CheckoutMember | null
  discountText?: string
  usePoints?: boolean
  receivedText?: string
  cards?: CardLine[]
  secondMethod?: string
  remark?: string
  shiftId?: number | null
  warehouseId?: number | null
  sharesOff?: boolean
}

/** The screen's state of a sale, its totals computed as the screen does. */
function sale(s: Sale): CheckoutInput {
  const lines = s.lines ?? [line(1, 57)]
  const payMethod = s.payMethod ?? 'cash'
  const cards = s.cards ?? [{ card_no: '', pin: '', amount: '' }]
  const member = s.member === undefined ? null : s.member
  const totals = computeTotals({
    lines,
    discountText: s.discountText ?? '',
    member,
    usePoints: s.usePoints ?? false,
    pointRule: kDefaultPointRule,
    receivedText: s.receivedText ?? '',
    cashType: payMethod === 'cash',
    payingByCards: payMethod === 'stored_card',
    cardAmounts: cards.map((c) => Number(c.amount) || 0),
  })
  return {
    shiftId: s.shiftId === undefined ? 3 : s.shiftId,
    lines,
    warehouseId: s.warehouseId === undefined ? 1 : s.warehouseId,
    warehouseName: '默认仓库',
    salesmen: s.sharesOff ? [{ member_id: 1, member_name: '店员1', share_percent: 50 }] : [],
    sharesOff: s.sharesOff ?? false,
    payMethod,
    methods,
    member,
    totals,
    cardLines: cards,
    secondMethod: s.secondMethod ?? '',
    receivedText: s.receivedText ?? '',
    customerId: 0,
    customerName: '',
    remark: s.remark ?? '',
    batches: [],
    cashierName: '收银员',
    today: '2026-12-14',
  }
}

type Failures = Partial<Record<keyof CheckoutOps, string>>

/** Operations that record their calls and refuse those named in `failures`. */
function fakeOps(failures: Failures = {}) {
  const calls: string[] = []
  const args: Record<string, unknown[]> = {}
  const answer = <T>(name: keyof CheckoutOps, data?: T): Promise<PsiResult<T>> =>
    Promise.resolve(
      failures[name] !== undefined ? { success: false, message: failures[name] } : { success: true, message: '', data },
    )
  const note = (name: keyof CheckoutOps, ...values: unknown[]) => {
    calls.push(name)
    args[name] = values
  }
  const ops: CheckoutOps = {
    saveOrder: (order) => {
      note('saveOrder', order)
      return answer<SalesOrder>('saveOrder', { ...order, id: 41, order_no: 'SO20261214001' })
    },
    deleteOrder: (id) => (note('deleteOrder', id), answer('deleteOrder')),
    cardPay: (id, lines) => (note('cardPay', id, lines), answer('cardPay')),
    cardReverse: (id, lines) => (note('cardReverse', id, lines), answer('cardReverse')),
    vipPay: (member, id, balance, points, earn) => {
      note('vipPay', member, id, balance, points, earn)
      return answer('vipPay', {
        state: { member_cloud_id: 900, balance: 200 - balance, points: 1000 - points, duplicate: false },
        points_earned: 0,
      })
    },
    recordVipSale: (shift, id, stored, points) => (
      note('recordVipSale', shift, id, stored, points),
      answer('recordVipSale')
    ),
    registerPayment: (id, lines) => (note('registerPayment', id, lines), answer('registerPayment')),
    recordSale: (shift, id, amount) => {
      note('recordSale', shift, id, amount)
      return answer('recordSale', null)
    },
  }
  return { ops, calls, args }
}

const card = (card_no: string, amount: string, pin = ''): CardLine => ({ card_no, pin, amount })

describe('checkCheckout', () => {
  it.each<[string, Sale, string | null, string?]>([
    ['no shift', { shiftId: null }, '请先开班再进行收银', 'opening'],
    ['empty cart', { lines: [] }, '购物车为空'],
    ['no warehouse', { warehouseId: null, receivedText: '60' }, '请选择仓库'],
    ['shares off', { sharesOff: true, receivedText: '60' }, '销售员分成比例合计必须等于100%'],
    ['balance without member', { payMethod: 'balance' }, '储值支付需先选择会员'],
    [
      'balance too low',
      { payMethod: 'balance', member: { ...zhang, balance: 20.5 } },
      '会员余额不足：当前 ¥20.50，应付 ¥57.00',
    ],
    ['no card', { payMethod: 'stored_card' }, '请填写至少一张储值卡'],
    ['card without number', { payMethod: 'stored_card', cards: [card('', '10')] }, '每张卡需填写卡号且金额大于 0'],
    [
      'card without amount',
      { payMethod: 'stored_card', cards: [card('8800', '0', '1')] },
      '每张卡需填写卡号且金额大于 0',
    ],
    [
      'same card twice',
      { payMethod: 'stored_card', cards: [card('8800', '10'), card(' 8800 ', '5')] },
      '同一张卡不能重复使用，请合并金额',
    ],
    ['cards above due', { payMethod: 'stored_card', cards: [card('8800', '60')] }, '储值卡合计 ¥60.00 超过应收 ¥57.00'],
    [
      'rest without method',
      { payMethod: 'stored_card', cards: [card('8800', '50')] },
      '尚有 ¥7.00 未覆盖，请选择其余收款方式',
    ],
    ['cards with rest', { payMethod: 'stored_card', cards: [card('8800', '50')], secondMethod: 'wechat' }, null],
    ['no cash typed', {}, '请输入实收现金金额', 'focusReceived'],
    ['cash short', { receivedText: '50' }, '实收金额不足，差 ¥7.00'],
    ['cash enough', { receivedText: '57' }, null],
    ['non-cash method', { payMethod: 'wechat' }, null],
  ])('%s', (_name, given, message, action) => {
    const refusal = checkCheckout(sale(given))
    expect(refusal?.message ?? null).toBe(message)
    if (action) expect(refusal?.action).toBe(action)
  })
})

describe('discountedAmounts', () => {
  it.each<[string, CheckoutLine[], number, number, number[]]>([
    ['member 95 of 100', [line(1, 100)], 0.95, 95, [95]],
    ['hand-priced line keeps its amount', [line(1, 20, 1, true), line(2, 80)], 0.95, 96, [20, 76]],
    [
      'order discount in proportion, rest on the last',
      [line(1, 10), line(2, 10), line(3, 10)],
      1,
      29.99,
      [10, 10, 9.99],
    ],
    ['thirds of 10', [line(1, 5), line(2, 5), line(3, 5)], 1, 10, [3.33, 3.33, 3.34]],
    ['discount above the subtotal', [line(1, 5), line(2, 5)], 1, 0, [0, 0]],
    ['a free line stays free', [line(1, 0, 1, true), line(2, 30)], 1, 25, [0, 25]],
  ])('%s', (_name, lines, factor, base, want) => {
    const amounts = discountedAmounts(lines, factor, base)
    expect(amounts).toEqual(want)
    expect(Math.round(amounts.reduce((s, a) => s + a, 0) * 100)).toBe(Math.round(base * 100))
  })

  it('sends price 0 for a line whose amount comes to 0', () => {
    const order = buildOrder(sale({ lines: [line(1, 5), line(2, 5)], discountText: '10', receivedText: '0' }))
    expect(order.items?.map((i) => [i.price, i.amount])).toEqual([
      [0, 0],
      [0, 0],
    ])
  })
})

describe('buildOrder', () => {
  it('carries the member, the discounted lines and the remark', () => {
    const member = { ...zhang, discount: 95, points: 3000 }
    const order = buildOrder(
      sale({
        lines: [line(1, 60), line(2, 40)],
        member,
        discountText: '5',
        usePoints: true,
        payMethod: 'wechat',
        remark: ' 送货上门 ',
      }),
    )
    // S 100, M 5, D 5, B 90, P min(3000, 4500) = 3000 → V 30, A 60
    expect(order.vip_member_id).toBe(7)
    expect(order.paid_amount).toBe(60)
    expect(order.payment_status).toBe(2)
    expect(order.order_date).toBe('2026-12-14')
    expect(order.items?.map((i) => [i.price, i.amount])).toEqual([
      [60, 54],
      [40, 36],
    ])
    expect(order.remark).toBe(
      'POS-微信 | 折扣 ¥5.00 | 会员 张三(V7) | 会员折扣 ¥5.00 | 积分抵现 3000分 ¥30.00 | 送货上门',
    )
  })

  it.each<[string, Sale, string]>([
    ['cash', { receivedText: '60' }, 'POS-现金'],
    [
      'cards with a rest',
      {
        lines: [line(1, 50)],
        payMethod: 'stored_card',
        cards: [card('8801', '30'), card('', '')],
        secondMethod: 'wechat',
      },
      'POS-储值卡 | 储值卡×1 ¥30.00 + 微信 ¥20.00',
    ],
    [
      'cards alone',
      { lines: [line(1, 50)], payMethod: 'stored_card', cards: [card('8801', '50')] },
      'POS-储值卡 | 储值卡×1 ¥50.00',
    ],
    ['stored value', { payMethod: 'balance', member: zhang }, 'POS-储值 | 会员 张三(V7)'],
  ])('remark: %s', (_name, given, remark) => {
    expect(buildOrder(sale(given)).remark).toBe(remark)
  })
})

describe('paymentLines', () => {
  it.each<[string, Sale, { pay_method: string; amount: number }[]]>([
    ['cash', { receivedText: '60' }, [{ pay_method: 'cash', amount: 57 }]],
    [
      'cards and wechat',
      { lines: [line(1, 50)], payMethod: 'stored_card', cards: [card('8801', '30')], secondMethod: 'wechat' },
      [
        { pay_method: 'stored_card', amount: 30 },
        { pay_method: 'wechat', amount: 20 },
      ],
    ],
    [
      'stored value and points',
      { lines: [line(1, 40)], payMethod: 'balance', member: { ...zhang, points: 3000 }, usePoints: true },
      [
        { pay_method: 'balance', amount: 20 },
        { pay_method: 'points', amount: 20 },
      ],
    ],
    ['nothing due', { lines: [line(1, 0, 1, true)], receivedText: '0' }, []],
  ])('%s', (_name, given, want) => {
    expect(paymentLines(sale(given))).toEqual(want)
  })
})

describe('runCheckout', () => {
  const cardSale: Sale = {
    lines: [line(1, 50)],
    payMethod: 'stored_card',
    cards: [card('8801', '30', '111'), card('8802', '10')],
    secondMethod: 'wechat',
  }
  const pointsCardSale: Sale = {
    ...cardSale,
    member: { ...zhang, points: 1000 },
    usePoints: true,
    cards: [card('8801', '40', '111')],
  }

  it.each<[string, Sale, Failures, string[], string]>([
    ['cash sale', { receivedText: '60' }, {}, ['saveOrder', 'registerPayment', 'recordSale'], ''],
    [
      'save refused',
      { receivedText: '60' },
      { saveOrder: '请添加商品明细' },
      ['saveOrder'],
      '结算失败：请添加商品明细',
    ],
    [
      'cards refused: the order goes',
      cardSale,
      { cardPay: '卡 8801 扣款失败：余额不足' },
      ['saveOrder', 'cardPay', 'deleteOrder'],
      '储值卡扣款失败，未完成结算：卡 8801 扣款失败：余额不足',
    ],
    ['cards and wechat', cardSale, {}, ['saveOrder', 'cardPay', 'registerPayment'], ''],
    [
      'stored value',
      { payMethod: 'balance', member: zhang },
      {},
      ['saveOrder', 'vipPay', 'recordVipSale', 'registerPayment'],
      '',
    ],
    [
      'stored value refused: the order goes',
      { payMethod: 'balance', member: zhang },
      { vipPay: '余额不足' },
      ['saveOrder', 'vipPay', 'deleteOrder'],
      '会员扣款失败，未完成结算：余额不足',
    ],
    [
      'cards charged, points refused: cards back, then the order goes',
      pointsCardSale,
      { vipPay: '积分不足' },
      ['saveOrder', 'cardPay', 'vipPay', 'cardReverse', 'deleteOrder'],
      '会员扣款失败，未完成结算：积分不足',
    ],
    [
      'the reversal refused too',
      pointsCardSale,
      { vipPay: '积分不足', cardReverse: '卡 8801 ¥20.00 冲正失败：网络连接失败，请检查网络' },
      ['saveOrder', 'cardPay', 'vipPay', 'cardReverse', 'deleteOrder'],
      '会员扣款失败，未完成结算：积分不足；卡 8801 ¥20.00 冲正失败：网络连接失败，请检查网络',
    ],
    [
      'points to earn refused: the sale stays',
      { member: zhang, receivedText: '60' },
      { vipPay: '网络连接失败，请检查网络' },
      ['saveOrder', 'vipPay', 'registerPayment', 'recordSale'],
      '积分累计失败（可稍后联网重试）：网络连接失败，请检查网络',
    ],
    [
      'payment rows refused: the sale stays, said so',
      { receivedText: '60' },
      { registerPayment: 'database is locked' },
      ['saveOrder', 'registerPayment', 'recordSale'],
      '收款登记失败：database is locked（订单已保存，请在销售单中补登收款）',
    ],
  ])('%s', async (_name, given, failures, calls, notice) => {
    const fake = fakeOps(failures)
    const outcome = await runCheckout(sale(given), fake.ops)
    expect(fake.calls).toEqual(calls)
    if (outcome.done) {
      expect(outcome.warnings.join('；')).toBe(notice)
    } else {
      expect(outcome.notice).toBe(notice)
    }
    expect(outcome.done).toBe(!calls.includes('deleteOrder') && !failures.saveOrder)
  })

  it('passes the amounts of each step', async () => {
    const fake = fakeOps()
    const input = sale({ ...pointsCardSale, cards: [card(' 8801 ', '20', ' 111 ')] })
    // B 50, P min(1000, 2500) = 1000 → V 10, A 40; cards 20, wechat 20
    const outcome = await runCheckout(input, fake.ops)
    expect(outcome.done).toBe(true)
    expect(fake.args.cardPay).toEqual([41, [{ card_no: '8801', pin: '111', amount: 20 }]])
    expect(fake.args.vipPay).toEqual([7, 41, 0, 1000, 40])
    expect(fake.args.recordVipSale).toEqual([3, 41, 0, 10])
    expect(fake.args.registerPayment).toEqual([
      41,
      [
        { pay_method: 'stored_card', amount: 20 },
        { pay_method: 'wechat', amount: 20 },
        { pay_method: 'points', amount: 10 },
      ],
    ])
    if (outcome.done) {
      expect(outcome.reloadShift).toBe(true)
      expect(outcome.memberState?.points).toBe(0)
    }
  })

  it('a rejected call counts as a failure', async () => {
    const fake = fakeOps()
    fake.ops.saveOrder = () => Promise.reject(new Error('连接已断开'))
    expect(await runCheckout(sale({ receivedText: '60' }), fake.ops)).toEqual({
      done: false,
      notice: '结算失败：连接已断开',
    })
  })
})

describe('the receipt', () => {
  const order = { id: 41, order_no: '', created_at: '2026-12-14 09:05:07' } as SalesOrder

  it('shows cash and change, and prints without a share link', () => {
    const receipt = makeReceipt(sale({ receivedText: '60', discountText: '0' }), order, '', new Date())
    expect(receipt).toMatchObject({ orderNo: '#41', due: 57, cash: true, received: 60, change: 3, customerName: '' })
    expect(receipt.time).toBe('2026-12-14 09:05:07')
    const doc = receiptPrintDoc(receipt)
    expect(doc).toMatchObject({ docType: '收银小票', sourceKind: 'pos', sourceId: 41, received: 60, change: 3 })
  })

  it('leaves cash out of other methods and names the member', () => {
    const receipt = makeReceipt(sale({ payMethod: 'balance', member: zhang }), order, '', new Date())
    expect(receipt).toMatchObject({ cash: false, paymentLabel: '储值', customerName: '张三' })
    const doc = receiptPrintDoc(receipt)
    expect('received' in doc || 'change' in doc).toBe(false)
  })

  it.each([
    ['', '2026-12-14 10:20:30'],
    ['2026-12-01 08:00', '2026-12-01 08:00:00'],
    ['not a time', '2026-12-14 10:20:30'],
  ])('time %j', (created, want) => {
    expect(receiptTime(created, new Date(2026, 11, 14, 10, 20, 30))).toBe(want)
  })
})
