// The member wallet and stored-value cards of the fake cloud service: cloud
// ids for pushed members, stored value and points per member, cards with PIN
// and balance. A request id booked before answers what it answered then with
// `duplicate` true and books nothing. Tests read and change the state, and
// make the service refuse an operation, through the object vipState answers.

const ok = (data) => ({ success: true, message: '', ...(data === undefined ? {} : { data }) })
const refuse = (message) => ({ success: false, message })

/**
 * `wallets`: { [member cloud id]: { balance, points } }; `cards`: [{ card_no, pin, balance, status }].
 * `refusals` (operation → message, e.g. "consume") refuses the wallet's operations;
 * `cardRefusals` ("consume:8800…" → message) refuses one card's operation.
 * `sent` lists { path, body } of every wallet and card request.
 */
export function vipState({ wallets = {}, cards = [] } = {}) {
  return {
    wallets: new Map(Object.entries(wallets).map(([id, w]) => [Number(id), { ...w }])),
    cards: new Map(cards.map((c) => [c.card_no, { status: 'active', pin: '', ...c }])),
    refusals: new Map(),
    cardRefusals: new Map(),
    requests: new Map(),
    cardRequests: new Map(),
    movements: [],
    masterIds: new Map(),
    nextMasterId: 900,
    sent: [],
  }
}

/** The routes ("METHOD path" → (body, token, query) → envelope or null) over `vip`; `signedIn(token)` checks the token. */
export function vipRoutes(vip, signedIn) {
  const wallet = (id) => {
    if (!vip.wallets.has(id)) vip.wallets.set(id, { balance: 0, points: 0 })
    return vip.wallets.get(id)
  }
  const stateOf = (id) => ({ member_cloud_id: id, ...wallet(id), duplicate: false })

  // One wallet movement: signed in, a member, a request id not seen, then `book` (a refusal text or '').
  const movement = (operation, book) => (body, token) => {
    if (!signedIn(token)) return null
    vip.sent.push({ path: `/api/vip/${operation}`, body })
    const member = Number(body.member_cloud_id) || 0
    if (member <= 0) return refuse('会员不存在')
    const id = String(body.request_id ?? '')
    if (id !== '' && vip.requests.has(id)) return ok({ ...vip.requests.get(id), duplicate: true })
    if (vip.refusals.has(operation)) return refuse(vip.refusals.get(operation))
    const refusal = book(body, member)
    if (refusal) return refuse(refusal)
    const state = stateOf(member)
    if (id !== '') vip.requests.set(id, state)
    return ok(state)
  }

  // One card operation: signed in, a request id not seen, a refusal set by the test, then `book`.
  const cardOperation = (operation, book) => (body, token) => {
    if (!signedIn(token)) return null
    vip.sent.push({ path: `/api/vip/card/${operation}`, body })
    const id = String(body.request_id ?? '')
    if (id !== '' && vip.cardRequests.has(id)) return ok({ ...vip.cardRequests.get(id), duplicate: true })
    const refused = vip.cardRefusals.get(`${operation}:${body.card_no}`)
    if (refused) return refuse(refused)
    const card = vip.cards.get(String(body.card_no ?? ''))
    if (!card) return refuse('卡不存在')
    const outcome = book(body, card)
    if (typeof outcome === 'string') return refuse(outcome)
    if (id !== '') vip.cardRequests.set(id, outcome)
    return ok(outcome)
  }

  return {
    'POST /api/sync/vip/push': (body, token) => {
      if (!signedIn(token)) return null
      const assign = (rows, table, map, numbers) => {
        for (const row of Array.isArray(rows) ? rows : []) {
          const key = `${table}:${row.local_id}`
          if (!vip.masterIds.has(key))
            vip.masterIds.set(key, Number(row.cloud_id) > 0 ? row.cloud_id : vip.nextMasterId++)
          const cloudId = vip.masterIds.get(key)
          map[String(row.local_id)] = cloudId
          if (numbers && String(row.member_no ?? '').startsWith('T')) numbers[String(row.local_id)] = `V${cloudId}`
        }
      }
      const level_map = {}
      const member_map = {}
      const member_no_map = {}
      assign(body.levels, 'vip_level', level_map)
      assign(body.members, 'vip_member', member_map, member_no_map)
      return ok({ level_map, member_map, member_no_map })
    },
    'POST /api/vip/consume': movement('consume', (body, member) => {
      const w = wallet(member)
      const paid = Number(body.balance_amount) || 0
      const used = Number(body.points_used) || 0
      const earned = Number(body.points_earned) || 0
      if (paid > w.balance + 1e-9) return '余额不足'
      if (used > w.points) return '积分不足'
      w.balance = Math.round((w.balance - paid) * 100) / 100
      w.points += earned - used
      vip.movements.push({ member, order_no: body.order_no, balance: -paid, points: earned - used })
      return ''
    }),
    'POST /api/vip/refund-order': movement('refund-order', (body, member) => {
      const mine = vip.movements.filter((m) => m.member === member && m.order_no === body.order_no)
      if (mine.length === 0) return '该订单无会员储值/积分记录'
      for (const m of mine) {
        const w = wallet(member)
        w.balance = Math.round((w.balance - m.balance) * 100) / 100
        w.points -= m.points
      }
      vip.movements = vip.movements.filter((m) => !mine.includes(m))
      return ''
    }),
    'GET /api/vip/summary': (_body, token, query) => {
      if (!signedIn(token)) return null
      const member = Number(query?.get('member_cloud_id')) || 0
      if (member <= 0) return refuse('会员不存在')
      return ok({ state: stateOf(member), balance_logs: [], point_logs: [] })
    },
    'POST /api/vip/card/consume': cardOperation('consume', (body, card) => {
      const amount = Number(body.amount) || 0
      if (card.status !== 'active') return '该卡当前状态不可消费'
      if (String(body.pin ?? '') !== card.pin) return '卡密错误'
      if (!(amount > 0)) return '扣款金额无效'
      if (amount > card.balance + 1e-9) return '余额不足'
      card.balance = Math.round((card.balance - amount) * 100) / 100
      return { balance: card.balance }
    }),
    'POST /api/vip/card/recharge': cardOperation('recharge', (body, card) => {
      const amount = Number(body.amount) || 0
      if (card.status !== 'active') return '该卡当前状态不可充值'
      if (!(amount > 0)) return '充值金额无效'
      card.balance = Math.round((card.balance + amount) * 100) / 100
      return { balance: card.balance, refundable: card.balance }
    }),
  }
}
