// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  cartQuantity,
  crmBillOf,
  crmBillNote,
  crmStateOf,
  crmSyncWanted,
  defaultCrmPrefs,
  friendImportMessage,
  incomingRequests,
  mallBannerText,
  mallOrderNoOfRemark,
  mallStatusLabel,
  merchantCode,
  parseCrmPrefs,
  partnerOfFriend,
  relationOfPartner,
} from './marketLogic'
import { publishRefusal, typedPrice } from './publishProduct'

describe('cartQuantity', () => {
  const lot = { step_qty: 6, min_order_qty: 12, available_qty: 30 }
  it.each([
    [lot, 7, 12],
    [lot, 24, 24],
    [lot, 40, 30],
    [lot, 0, 12],
    [lot, Number.NaN, 12],
    [{ step_qty: 0, min_order_qty: 0, available_qty: 0 }, 2.4, 2],
    [{ step_qty: 0, min_order_qty: 0, available_qty: 0 }, 0, 1],
    [{ step_qty: 5, min_order_qty: 0, available_qty: 0 }, 1, 5],
    [{ step_qty: 0.1, min_order_qty: 0, available_qty: 0 }, 0.6, 0.6],
    [{ step_qty: 2, min_order_qty: 3, available_qty: 100 }, 7, 8],
  ])('%o with %d gives %d', (listing, entry, want) => {
    expect(cartQuantity(entry, listing)).toBe(want)
  })
})

describe('remarks and labels', () => {
  it.each([
    ['商城订单 MO20260101001（友商 张三）', 'MO20260101001'],
    ['商城订单  MO9(友商)', 'MO9'],
    ['备注 商城订单 MO7 加急', 'MO7'],
    ['商城订单', ''],
    ['普通订单', ''],
    ['', ''],
  ])('%s names %s', (remark, no) => {
    expect(mallOrderNoOfRemark(remark)).toBe(no)
  })

  it('words the banner of waiting orders', () => {
    expect(mallBannerText(2)).toBe('有 2 笔商城新订单待接单（客户在你商城下的单），接单后生成销售单，审核即出库发货。')
  })

  it.each([
    ['pending', '待接单'],
    ['shipped', '已发货'],
    ['after_sale', '售后中'],
    ['odd', 'odd'],
    ['', '—'],
  ])('status %s shows %s', (status, label) => {
    expect(mallStatusLabel(status)).toBe(label)
  })
})

describe('relations', () => {
  const rels = [
    { id: 1, status: 0, incoming: true, other_no: 'M-00000001' },
    { id: 2, status: 1, incoming: true, other_no: 'M-00000002' },
    { id: 3, status: 0, incoming: false, other_no: 'M-00000003' },
    { id: 4, status: 0, other_no: 'M-00000002' },
  ]
  it('counts only incoming requests still waiting', () => {
    expect(incomingRequests(rels).map((r) => r.id)).toEqual([1])
  })
  it.each([
    ['M-00000002', 2],
    ['M-00000003', 3],
    ['M-9', undefined],
    ['', undefined],
  ])('partner %s belongs to relation %s', (code, id) => {
    expect(relationOfPartner(code, rels)?.id).toBe(id)
  })
})

describe('friends from the contacts application', () => {
  it.each([
    [42, 'M-00000042'],
    [123456789, 'M-123456789'],
    [0, ''],
    [undefined, ''],
  ])('merchant id %s is coded %s', (id, code) => {
    expect(merchantCode(id)).toBe(code)
  })

  it.each([
    [
      { name: '李四', company: '东方五金', phone: '138', address: '杭州', note: '老客户', ref_merchant_id: 42 },
      { code: 'M-00000042', name: '东方五金', contact: '李四', remark: '老客户 · Orlu号 M-00000042' },
    ],
    [
      { name: '王五', ref_merchant_id: 42 },
      { code: 'M-00000042', name: '王五', contact: '', remark: 'Orlu号 M-00000042' },
    ],
    [
      { name: '赵六', note: '散户' },
      { code: '', name: '赵六', contact: '', remark: '散户' },
    ],
  ])('%o becomes %o', (friend, want) => {
    expect(partnerOfFriend(friend, 3)).toMatchObject({ ...want, status: 1, type_ids: [3] })
  })

  it.each([
    [2, 0, '成功导入 2 个友商'],
    [1, 1, '导入完成：成功 1，失败 1'],
  ])('%d done and %d failed reads %s', (done, failed, text) => {
    expect(friendImportMessage(done, failed)).toBe(text)
  })
})

describe('bills pushed to the contacts application', () => {
  it.each([
    [[{ product_name: '商品A', quantity: 2, price: 10 }], '', '商品A x2 @10.00'],
    [
      [
        { product_name: '商品A', quantity: 2, price: 10 },
        { product_name: '商品B', quantity: 1.5, price: 3.456 },
      ],
      '加急',
      '商品A x2 @10.00\n商品B x1.5 @3.46\n---\n加急',
    ],
    [[], '', ''],
  ])('%o with remark %s notes %s', (lines, remark, note) => {
    expect(crmBillNote(lines, remark)).toBe(note)
  })

  it('names title, amount, source and a key of the moment', () => {
    const order = { id: 7, order_no: 'SO001', total_amount: 20, remark: '', items: [] }
    expect(crmBillOf('sales', order, 1700000000000)).toEqual({
      toContactId: 0,
      title: '销售单 SO001',
      amount: '20.00',
      currency: 'CNY',
      note: '',
      srcApp: 'psi',
      srcId: 'sales-7',
      idempotencyKey: 'psi-sales-7-1700000000000',
    })
    expect(crmBillOf('purchase', order, 5).title).toBe('采购单 SO001')
    expect(crmBillOf('purchase', order, 5).idempotencyKey).toBe('psi-purchase-7-5')
  })
})

describe('link settings', () => {
  it.each([
    [null, defaultCrmPrefs()],
    ['not json', defaultCrmPrefs()],
    [
      '{"enabled":true,"syncSupplier":false,"askPushOnSaveBill":"x"}',
      { ...defaultCrmPrefs(), enabled: true, syncSupplier: false },
    ],
  ])('stored %s reads as %o', (text, prefs) => {
    expect(parseCrmPrefs(text)).toEqual(prefs)
  })

  const on = { ...defaultCrmPrefs(), enabled: true }
  it.each([
    [defaultCrmPrefs(), ['客户'], false],
    [on, ['客户'], true],
    [on, ['供应商', '线上友商'], true],
    [on, ['线上友商'], false],
    [{ ...on, syncCustomer: false }, ['客户'], false],
    [{ ...on, syncSupplier: false }, ['供应商'], false],
  ])('%o with %o syncs: %s', (prefs, names, want) => {
    expect(crmSyncWanted(prefs, names)).toBe(want)
  })

  it.each([
    [false, undefined, 'offline'],
    [true, { loggedIn: false }, 'signed-out'],
    [true, {}, 'signed-out'],
    [true, { loggedIn: true }, 'signed-in'],
    [true, { logged_in: true }, 'signed-in'],
  ] as const)('ping %s with %o is %s', (ok, data, state) => {
    expect(crmStateOf(ok, data)).toBe(state)
  })
})

describe('publishing a product', () => {
  it.each([
    [{ track_stock: 1, stock_qty: 0 }, '无库存不能上线'],
    [{ track_stock: 1, stock_qty: -2 }, '无库存不能上线'],
    [{ track_stock: 1, stock_qty: 3 }, ''],
    [{ track_stock: 0, stock_qty: 0 }, ''],
  ])('%o is refused with %s', (product, text) => {
    expect(publishRefusal(product)).toBe(text)
  })
  it.each([
    ['12.5', 12.5],
    ['', 0],
    ['  ', 0],
    ['abc', 0],
    [null, 0],
  ])('price %s publishes as %d', (text, price) => {
    expect(typedPrice(text)).toBe(price)
  })
})
