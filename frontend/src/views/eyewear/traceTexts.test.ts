// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { TraceSale } from '../../api/eyewear'
import { backwardRequest, countText, forwardRequest, nameOrId, saleParty } from './traceTexts'

describe('trace requests', () => {
  it.each([
    [0, 0, { error: '请输入供应商 ID 或商品 ID' }],
    [3, 0, { params: { supplier_id: 3 } }],
    [0, 12, { params: { product_id: 12 } }],
    [3, 12, { params: { supplier_id: 3, product_id: 12 } }],
  ])('forward with supplier %i and product %i', (supplier, product, request) => {
    expect(forwardRequest(supplier, product)).toEqual(request)
  })

  it.each([
    [0, 0, '', '', { error: '请输入客户/会员/销售单/加工单 ID' }],
    [0, 0, '  ', '', { error: '请输入客户/会员/销售单/加工单 ID' }],
    [5, 0, '', '', { params: { customer_id: 5 } }],
    [0, 7, '', '', { params: { member_id: 7 } }],
    [0, 0, '42', '', { params: { sales_id: 42 } }],
    [0, 0, 42, 9, { params: { sales_id: 42, processing_order_id: 9 } }],
    [0, 7, '', '0', { params: { member_id: 7, processing_order_id: 0 } }],
    // a cleared number box
    [0, 0, null, null, { error: '请输入客户/会员/销售单/加工单 ID' }],
    [0, 0, null, 9, { params: { processing_order_id: 9 } }],
  ])(
    'backward with customer %i, member %i, sale %j, processing order %j',
    (customerId, memberId, salesId, processingOrderId, request) => {
      expect(backwardRequest({ customerId, memberId, salesId, processingOrderId })).toEqual(request)
    },
  )
})

describe('trace row texts', () => {
  const sale = (customer_kind: string, customer_name: string): TraceSale => ({
    id: 1,
    order_no: 'XS1',
    order_date: '2027-01-01',
    customer_id: 8,
    member_id: 3,
    customer_name,
    customer_kind,
  })

  it.each([
    ['customer', '明月眼镜', '客户: 明月眼镜'],
    ['member', '王芳', '会员: 王芳'],
    ['', '', '客户: #8'],
  ])('a sale of kind %j named %j reads %s', (kind, name, text) => {
    expect(saleParty(sale(kind, name))).toBe(text)
  })

  it('names or numbers and counts', () => {
    expect([nameOrId('', 4), nameOrId('镜片', 4), countText(3)]).toEqual(['#4', '镜片', '(3 条)'])
  })
})
