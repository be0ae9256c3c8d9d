// Set-up the browser tests of a warehousing book share: the book, its default
// warehouse, location nodes, stock-tracked products and purchases.
import { enterNewBook } from './open-book.mjs'
import { action, ok } from './module-pages.mjs'

/** Creates a warehousing book named `name` and enters it; answers `{ book, pending }`. */
export const enterWarehousingBook = (page, serve, name) =>
  enterNewBook(page, serve.url, { name, industry: 'warehousing' })

/** The book's first (default) warehouse. */
export const defaultWarehouse = async (page) => (await ok(page, 'PsiListWarehouses'))[0]

/** Saves an enabled location node of `type` under `parentId` (0: at the top); answers it. */
export const saveNode = (page, warehouseId, parentId, type, name, code = '', extra = {}) =>
  action(page, 'SaveLocation', {
    warehouse_id: warehouseId,
    parent_id: parentId,
    node_type: type,
    name,
    code,
    status: 1,
    ...extra,
  })

/** Saves an enabled, stock-tracked product counted in 个 (unless `fields` say otherwise); answers it. */
export const stockProduct = (page, name, fields = {}) =>
  ok(page, 'PsiSaveProduct', { name, unit: '个', status: 1, track_stock: 1, ...fields })

/** An approved purchase order of `lines` ([product, quantity]) at 2 each from 进货商. */
export async function approvedPurchase(page, lines) {
  const order = await ok(page, 'PsiSavePurchaseOrder', {
    id: 0,
    supplier_id: 0,
    supplier_name: '进货商',
    warehouse_id: 0,
    remark: '',
    items: lines.map(([p, quantity]) => ({
      id: 0,
      product_id: p.id,
      product_name: p.name,
      unit: '个',
      unit_factor: 1,
      quantity,
      price: 2,
    })),
  })
  await ok(page, 'PsiApprovePurchaseOrder', order.id)
  return order
}

/** Puts a purchase order's goods away through a putaway task, every line in full, without binding. */
export async function putAwayPurchase(page, order) {
  const putaway = await action(page, 'CreatePutaway', {
    warehouse_id: 0,
    source_type: 'purchase',
    source_no: order.order_no,
  })
  for (const item of (await action(page, 'GetPutaway', { id: putaway.id })).items) {
    await action(page, 'ConfirmPutawayItem', { item_id: item.id, put_qty: item.quantity, operator: '', bind: false })
  }
  await action(page, 'CompletePutaway', { id: putaway.id, operator: '' })
}
