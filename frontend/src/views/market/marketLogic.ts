// The rules behind the marketplace and partner-contacts screens: cart
// quantities, the banner of new orders, the marketplace number in an order's
// remark, the bill pushed to the contacts application and the partner made
// from one of its friends.
import type { CrmFriend } from '../../api/crm'
import type { MallListing, MallRelation } from '../../api/market'
import type { PartnerWithTypes } from '../../api/masterData'

/** Removes the float noise of a multiplication (6 × 0.1 = 0.6000000000000001). */
const tidy = (n: number): number => Number(n.toFixed(6))

/**
 * A quantity entered or stepped in the cart: rounded to a multiple of the
 * listing's step (1 when it has none), at least the minimum order quantity
 * (the step when it has none), and no more than the available quantity when
 * that is above 0.
 */
export function cartQuantity(
  entry: number,
  listing: Pick<MallListing, 'step_qty' | 'min_order_qty' | 'available_qty'>,
) {
  const step = listing.step_qty > 0 ? listing.step_qty : 1
  const least = listing.min_order_qty > 0 ? listing.min_order_qty : step
  const typed = Number.isFinite(entry) ? entry : 0
  let qty = Math.max(least, tidy(Math.round(typed / step) * step))
  if (listing.available_qty > 0) qty = Math.min(qty, listing.available_qty)
  return qty
}

/** The sales page's line about orders waiting in the own shop. */
export function mallBannerText(count: number): string {
  return '有 ' + count + ' 笔商城新订单待接单（客户在你商城下的单），接单后生成销售单，审核即出库发货。'
}

/** The marketplace order number a sales order's remark names ("商城订单 " + number), else ''. */
export function mallOrderNoOfRemark(remark: string | null | undefined): string {
  return /商城订单\s+([^\s（(]+)/.exec(remark ?? '')?.[1] ?? ''
}

const STATUS_LABELS: Record<string, string> = {
  pending: '待接单',
  confirmed: '已接单',
  shipped: '已发货',
  received: '已验收',
  closed: '已完成',
  canceled: '已取消',
  rejected: '已拒单',
  after_sale: '售后中',
}

/** The label of a marketplace order's status; an unknown one shows as it is, an empty one as "—". */
export function mallStatusLabel(status: string | undefined): string {
  if (!status) return '—'
  return STATUS_LABELS[status] ?? status
}

/** Requests from other merchants still waiting for an answer. */
export function incomingRequests(relations: readonly MallRelation[]): MallRelation[] {
  return relations.filter((r) => r.incoming === true && r.status === 0)
}

/** The relation whose merchant number is the partner's code (an accepted one first). */
export function relationOfPartner(
  code: string | undefined,
  relations: readonly MallRelation[],
): MallRelation | undefined {
  if (!code) return undefined
  const matching = relations.filter((r) => r.other_no === code)
  return matching.find((r) => r.status === 1) ?? matching[0]
}

/** "M-" and the id with at least eight digits; '' for no id. */
export function merchantCode(id: number | undefined): string {
  const n = Math.trunc(Number(id) || 0)
  return n > 0 ? 'M-' + String(n).padStart(8, '0') : ''
}

/** The partner saved for a friend of the contacts application. */
export function partnerOfFriend(friend: CrmFriend, typeId: number): Partial<PartnerWithTypes> {
  const code = merchantCode(friend.ref_merchant_id)
  const company = (friend.company ?? '').trim()
  const name = (friend.name ?? '').trim()
  const remark = [friend.note ?? '', code ? 'Orlu号 ' + code : ''].filter((s) => s !== '').join(' · ')
  return {
    id: 0,
    code,
    name: company || name,
    contact: company ? name : '',
    phone: friend.phone ?? '',
    address: friend.address ?? '',
    remark,
    status: 1,
    type_ids: typeId > 0 ? [typeId] : [],
  }
}

/** The import's closing message. */
export function friendImportMessage(done: number, failed: number): string {
  return failed > 0 ? '导入完成：成功 ' + done + '，失败 ' + failed : '成功导入 ' + done + ' 个友商'
}

export interface BillLine {
  product_name: string
  quantity: number
  price: number
}

/** One line per order line ("商品A x2 @10.00"), then "---" and the remark when there is one. */
export function crmBillNote(lines: readonly BillLine[], remark: string): string {
  const out = lines.map(
    (l) => l.product_name + ' x' + String(Number(l.quantity) || 0) + ' @' + (Number(l.price) || 0).toFixed(2),
  )
  if (remark) out.push('---', remark)
  return out.join('\n')
}

export interface CrmBill {
  toContactId: number
  title: string
  amount: string
  currency: string
  note: string
  srcApp: string
  srcId: string
  idempotencyKey: string
}

/** The bill pushed for a saved order; `nowMs` makes the idempotency key of this push. */
export function crmBillOf(
  kind: 'sales' | 'purchase',
  order: { id: number; order_no: string; total_amount: number; remark: string; items: readonly BillLine[] | null },
  nowMs: number,
): CrmBill {
  return {
    toContactId: 0,
    title: (kind === 'sales' ? '销售单 ' : '采购单 ') + order.order_no,
    amount: (Number(order.total_amount) || 0).toFixed(2),
    currency: 'CNY',
    note: crmBillNote(order.items ?? [], order.remark ?? ''),
    srcApp: 'psi',
    srcId: kind + '-' + order.id,
    idempotencyKey: 'psi-' + kind + '-' + order.id + '-' + nowMs,
  }
}

/** The link settings kept in the browser storage. */
export interface CrmLinkPrefs {
  enabled: boolean
  syncCustomer: boolean
  syncSupplier: boolean
  askPushOnSaveBill: boolean
}

export const CRM_PREFS_KEY = 'psi.crmLinkPrefs.v1'

export function defaultCrmPrefs(): CrmLinkPrefs {
  return { enabled: false, syncCustomer: true, syncSupplier: true, askPushOnSaveBill: true }
}

/** The stored settings, each missing or unreadable field at its default. */
export function parseCrmPrefs(text: string | null): CrmLinkPrefs {
  const prefs = defaultCrmPrefs()
  let stored: unknown
  try {
    stored = JSON.parse(text ?? '{}')
  } catch {
    return prefs
  }
  if (!stored || typeof stored !== 'object') return prefs
  const s = stored as Record<string, unknown>
  for (const key of Object.keys(prefs) as (keyof CrmLinkPrefs)[]) {
    if (typeof s[key] === 'boolean') prefs[key] = s[key] as boolean
  }
  return prefs
}

export function loadCrmPrefs(): CrmLinkPrefs {
  try {
    return parseCrmPrefs(localStorage.getItem(CRM_PREFS_KEY))
  } catch {
    return defaultCrmPrefs()
  }
}

export function saveCrmPrefs(prefs: CrmLinkPrefs): void {
  try {
    localStorage.setItem(CRM_PREFS_KEY, JSON.stringify(prefs))
  } catch {
    // no storage: the settings last for this window only
  }
}

/** Whether a saved partner with these type names goes to the contacts application. */
export function crmSyncWanted(prefs: CrmLinkPrefs, typeNames: readonly string[]): boolean {
  if (!prefs.enabled) return false
  return (prefs.syncCustomer && typeNames.includes('客户')) || (prefs.syncSupplier && typeNames.includes('供应商'))
}

/** The three states of the link as a ping answers them. */
export type CrmState = 'offline' | 'signed-out' | 'signed-in'

export function crmStateOf(pingOk: boolean, data: { loggedIn?: boolean; logged_in?: boolean } | undefined): CrmState {
  if (!pingOk) return 'offline'
  return data?.loggedIn === true || data?.logged_in === true ? 'signed-in' : 'signed-out'
}
