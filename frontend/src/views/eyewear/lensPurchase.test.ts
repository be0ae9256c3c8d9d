import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { savePurchaseOrder } from '../../api/orders'
import type { PurchasePick } from './lensGrid'
import { usePicksPurchase } from './lensPurchase'

vi.mock('../../api/orders')

const pick = (sku: number): PurchasePick => ({
  cell: { sku_id: sku, sph: '-1.00', cyl: '0.00', add: '', sale_price: 20, quantity: 0, location_id: 0, location: '' },
  quantity: 2,
  price: 12,
})
const header = { supplier_id: 3, warehouse_id: 1, remark: '度数矩阵补货' }

beforeEach(() => vi.resetAllMocks())

describe('the purchase order of the picked powers', () => {
  it('tells the order number and count, and clears the picks once saved', async () => {
    vi.mocked(savePurchaseOrder).mockResolvedValue({ success: true, message: '', data: { order_no: 'CG001' } as never })
    const picks = ref([pick(1), pick(2)])
    const message = ref('')
    const { creating, create } = usePicksPurchase(picks, message)
    const running = create(header, 5, true, { done: '采购单草稿已创建', after: '，可在采购管理中审核入库' })
    expect(creating.value).toBe(true)
    expect(await running).toBe(true)
    expect([creating.value, picks.value, message.value]).toEqual([
      false,
      [],
      '采购单草稿已创建：CG001，共 2 项，可在采购管理中审核入库',
    ])
    const order = vi.mocked(savePurchaseOrder).mock.calls[0][0]
    expect(order.items?.map((i) => i.sku_id)).toEqual([1, 2])
  })

  it.each([
    ['a refusal with its text', () => Promise.resolve({ success: false, message: '供应商不存在' }), '供应商不存在'],
    ['a thrown failure without text', () => Promise.reject(new Error('')), '创建失败'],
  ])('keeps the picks after %s', async (_what, reply, shown) => {
    vi.mocked(savePurchaseOrder).mockImplementation(reply as typeof savePurchaseOrder)
    const picks = ref([pick(1)])
    const message = ref('')
    const { creating, create } = usePicksPurchase(picks, message)
    expect(await create(header, 5, false, { done: '采购单已创建' })).toBe(false)
    expect([creating.value, picks.value.length, message.value]).toEqual([false, 1, shown])
  })
})
