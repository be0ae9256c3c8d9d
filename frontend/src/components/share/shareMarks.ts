// The share marks of the sales order list: which of the merchant's shares
// belongs to which order, and what the list shows for it.
import { ref } from 'vue'
import { listMyShares, type MyShare } from '../../api/share'

/** The order number that ends a share's title ("销售单 SO…"). */
const ORDER_NO_AT_END = /(SO\S+|PO\S+|[A-Z0-9]+)$/

/** The order number a share's title ends with, '' when it ends with none. */
export function shareOrderNo(title: unknown): string {
  return ORDER_NO_AT_END.exec(typeof title === 'string' ? title : '')?.[1] ?? ''
}

/** Per order number, the unrevoked share created last; an earlier one wins a tie. */
export function latestShares(shares: readonly MyShare[]): Map<string, MyShare> {
  const latest = new Map<string, MyShare>()
  for (const share of shares) {
    if (share.revoked_at) continue
    const orderNo = shareOrderNo(share.title)
    if (!orderNo) continue
    const kept = latest.get(orderNo)
    if (!kept || String(share.created_at ?? '') > String(kept.created_at ?? '')) latest.set(orderNo, share)
  }
  return latest
}

export type ShareMark =
  | { kind: 'none'; text: string }
  | { kind: 'received'; text: string; hint: string; share: MyShare }
  | { kind: 'shared'; text: string; views: string; hint: string; share: MyShare }

const viewCount = (share: MyShare): number => {
  const n = Number(share.view_count ?? 0)
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : 0
}

/** What the list shows for an order whose share (if any) is `share`. */
export function shareMark(share: MyShare | undefined): ShareMark {
  if (!share) return { kind: 'none', text: '—' }
  if (share.received_at || share.received_order_no) {
    const parts = [share.received_at ? '收单时间 ' + share.received_at : '']
    if (share.received_order_no) parts.push('对方单号 ' + share.received_order_no)
    return {
      kind: 'received',
      text: '已被 ' + String(share.received_by_name ?? '') + ' 收单',
      hint: parts.filter(Boolean).join('，'),
      share,
    }
  }
  const views = viewCount(share)
  const hint = ['浏览 ' + views + ' 次', share.expires_at ? '有效期至 ' + share.expires_at : '']
  return {
    kind: 'shared',
    text: '已分享',
    views: views > 0 ? views + '阅' : '',
    hint: hint.filter(Boolean).join('，'),
    share,
  }
}

/**
 * The merchant's shares for the sales order list, read again at each load;
 * a failed read leaves no marks.
 */
export function useShareMarks() {
  const byOrderNo = ref(new Map<string, MyShare>())
  let loads = 0
  async function load() {
    const mine = ++loads
    let shares: MyShare[] = []
    try {
      const answer = await listMyShares()
      if (answer?.success && Array.isArray(answer.data)) shares = answer.data
    } catch {
      // the list keeps working without marks
    }
    // A slower earlier load never overwrites a later one.
    if (mine === loads) byOrderNo.value = latestShares(shares)
  }
  const markOf = (orderNo: string): ShareMark => shareMark(orderNo ? byOrderNo.value.get(orderNo) : undefined)
  return { load, markOf }
}
