// The marketplace and sharing side of the fake cloud, for the screens of the
// merchant network: relations, shops with listings, orders and their steps,
// publishing and sharing, and the master-data exchange that publishing runs
// for a product without a cloud id. A test fills `state` and reads what was sent from
// `sent`; `handle` goes to startFakeCloud as `extra`.

const ok = (data, message = '') => ({ success: true, message, ...(data === undefined ? {} : { data }) })
const refuse = (message) => ({ success: false, message })

/** A merchant number as the program writes it. */
export const merchantNo = (id) => 'M-' + String(id).padStart(8, '0')

export function fakeMall() {
  const state = {
    /** Answered by GET /api/mall/relation/list. */
    relations: [],
    /** Merchant or phone number → { name, no } for the lookup. */
    accounts: {},
    /** Shop number → { shop, items, owner_id }. */
    shops: {},
    /** The marketplace orders, each with `role` as the signed-in account sees it. */
    orders: [],
  }
  /** Every request body this side received: { key: "METHOD path", body }. */
  const sent = []
  let nextOrder = 1
  let nextShare = 1
  let nextCloudId = 7000
  const cloudIds = new Map()
  const order = (no) => state.orders.find((o) => o.order_no === no)

  function handle({ method, path, query, body, accountId }) {
    if (!/^\/api\/(mall|share|sync)\//.test(path)) return undefined
    sent.push({ key: `${method} ${path}`, body })
    if (accountId === 0) return { status: 401, type: 'application/json', body: JSON.stringify(refuse('请先登录')) }
    let m
    if (method === 'POST' && (path === '/api/sync/master/push' || path === '/api/sync/vip/push')) {
      const lists = {
        categories: ['product_category', 'category_map'],
        brands: ['product_brand', 'brand_map'],
        units: ['product_unit', 'unit_map'],
        pay_methods: ['pay_method', 'pay_method_map'],
        products: ['product', 'product_map'],
        levels: ['vip_level', 'level_map'],
        members: ['vip_member', 'member_map'],
      }
      const data = { tombstones_accepted: Array.isArray(body.tombstones) ? body.tombstones.length : 0 }
      for (const [list, [table, mapName]] of Object.entries(lists)) {
        const map = {}
        for (const row of Array.isArray(body[list]) ? body[list] : []) {
          const key = `${table}:${row.local_id}`
          if (!cloudIds.has(key)) cloudIds.set(key, row.cloud_id > 0 ? row.cloud_id : nextCloudId++)
          map[String(row.local_id)] = cloudIds.get(key)
        }
        data[mapName] = map
      }
      return ok(data)
    }
    if (method === 'GET' && path === '/api/sync/master/pull') return ok({ data: [] })
    if (method === 'GET' && path === '/api/sync/master/versions') return ok({})
    if (method === 'GET' && path === '/api/mall/relation/list') return ok({ items: state.relations })
    if (method === 'GET' && path === '/api/mall/relation/lookup') {
      const found = state.accounts[query.get('no') ?? '']
      return found ? ok(found) : refuse('未找到该账号')
    }
    if (method === 'POST' && path === '/api/mall/relation/apply') {
      const no = body.merchant_no ?? body.shop_no ?? ''
      const found = state.accounts[no]
      if (!found) return refuse('未找到该账号')
      state.relations.push({
        id: 900 + state.relations.length,
        status: 0,
        incoming: false,
        other_no: found.no,
        other_name: found.name,
      })
      return ok(undefined, '已发送申请')
    }
    if ((m = /^\/api\/mall\/relation\/(\d+)\/(accept|reject)$/.exec(path)) && method === 'POST') {
      const r = state.relations.find((x) => x.id === Number(m[1]))
      if (!r) return refuse('申请不存在')
      if (m[2] === 'accept') r.status = 1
      else state.relations.splice(state.relations.indexOf(r), 1)
      return ok(undefined, m[2] === 'accept' ? '已接受' : '已拒绝')
    }
    if ((m = /^\/api\/mall\/shops\/([^/]+)\/listings$/.exec(path)) && method === 'GET') {
      const shop = state.shops[decodeURIComponent(m[1])]
      return shop ? ok(shop) : refuse('店铺不存在')
    }
    if (method === 'POST' && path === '/api/mall/listings') return ok({ id: 1 }, '已上架')
    if (/^\/api\/mall\/listings\/\d+\/stock$/.test(path)) return ok(undefined)
    if (method === 'POST' && path === '/api/mall/orders') {
      const no = `MO${String(nextOrder++).padStart(4, '0')}`
      const qty = (body.items ?? []).reduce((sum, item) => sum + item.qty, 0)
      const seller = state.shops[body.shop_no]?.owner_id ?? 0
      state.orders.push({
        id: 500 + nextOrder,
        order_no: no,
        role: 'buyer',
        status: 'pending',
        buyer_id: accountId,
        seller_id: seller,
        total_qty: qty,
        items: [],
      })
      return ok({ order_no: no }, '下单成功')
    }
    if (method === 'GET' && path === '/api/mall/orders') {
      const role = query.get('role') ?? ''
      const status = query.get('status') ?? ''
      return ok({ items: state.orders.filter((o) => (!role || o.role === role) && (!status || o.status === status)) })
    }
    if ((m = /^\/api\/mall\/orders\/([^/]+)$/.exec(path)) && method === 'GET') {
      const o = order(decodeURIComponent(m[1]))
      return o ? ok(o) : refuse('订单不存在')
    }
    if ((m = /^\/api\/mall\/orders\/([^/]+)\/(confirm|ship|receive)$/.exec(path)) && method === 'POST') {
      const o = order(decodeURIComponent(m[1]))
      if (!o) return refuse('订单不存在')
      if (m[2] === 'confirm') {
        o.status = 'confirmed'
        o.seller_local_so_id = body.seller_local_so_id ?? o.seller_local_so_id
      } else if (m[2] === 'ship') {
        o.status = 'shipped'
        o.share_code = body.share_code ?? ''
      } else o.status = 'received'
      return ok(undefined)
    }
    if (method === 'POST' && path === '/api/share/create') {
      const code = `sh${nextShare++}`
      return ok({
        id: nextShare,
        code,
        url: `http://127.0.0.1/s/${code}`,
        owner_url: `http://127.0.0.1/s/${code}?owner=1`,
      })
    }
    return undefined
  }

  return { state, sent, handle, bodiesOf: (key) => sent.filter((s) => s.key === key).map((s) => s.body) }
}
