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
 * `balanceLogs` / `pointLogs` (member cloud id → rows, newest first) are what the summary answers;
 * recharges and adjustments add to them. `compliance.accepted` is the stored-value notice's state.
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
    balanceLogs: new Map(),
    pointLogs: new Map(),
    nextLogId: 1,
    compliance: { accepted: false, doc_version: '' },
    nextBatch: 1,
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
      return ok({
        state: stateOf(member),
        balance_logs: vip.balanceLogs.get(member) ?? [],
        point_logs: vip.pointLogs.get(member) ?? [],
      })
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
      const gift = Number(body.gift) || 0
      card.balance = Math.round((card.balance + amount + gift) * 100) / 100
      card.gift_total = (card.gift_total ?? 0) + gift
      cardLog(card, 'recharge', amount + gift, body.remark)
      return { balance: card.balance, refundable: refundableOf(card) }
    }),
    ...walletExtras(),
    ...cardExtras(),
  }

  // Recharge and adjustment of a member wallet, with their movement rows.
  function walletExtras() {
    const logRow = (table, member, row) => {
      if (!table.has(member)) table.set(member, [])
      table.get(member).unshift({ id: vip.nextLogId++, created_at: now(), order_no: '', remark: '', ...row })
    }
    return {
      'POST /api/vip/recharge': movement('recharge', (body, member) => {
        const w = wallet(member)
        const amount = Number(body.amount) || 0
        const gift = Number(body.gift) || 0
        w.balance = Math.round((w.balance + amount + gift) * 100) / 100
        logRow(vip.balanceLogs, member, {
          biz_type: 'recharge',
          amount: amount + gift,
          balance_after: w.balance,
          pay_method: body.pay_method,
          remark: body.remark ?? '',
        })
        return ''
      }),
      'POST /api/vip/adjust': movement('adjust', (body, member) => {
        const w = wallet(member)
        const delta = Number(body.balance_delta) || 0
        const points = Number(body.points_delta) || 0
        if (w.balance + delta < -1e-9) return '余额不足'
        w.balance = Math.round((w.balance + delta) * 100) / 100
        w.points += points
        if (delta !== 0)
          logRow(vip.balanceLogs, member, {
            biz_type: 'adjust',
            amount: delta,
            balance_after: w.balance,
            remark: body.remark,
          })
        if (points !== 0)
          logRow(vip.pointLogs, member, { biz_type: 'adjust', points, points_after: w.points, remark: body.remark })
        return ''
      }),
      'GET /api/vip/compliance': (_body, token) => {
        if (!signedIn(token)) return null
        return ok({ ...vip.compliance })
      },
      'POST /api/vip/compliance/accept': (body, token) => {
        if (!signedIn(token)) return null
        vip.sent.push({ path: '/api/vip/compliance/accept', body })
        vip.compliance = { accepted: true, doc_version: String(body.doc_version ?? '') }
        return ok(undefined)
      },
    }
  }

  // Issuing, listing, selling, status changes, export and refund of cards.
  function cardExtras() {
    const listed = (c) => ({
      card_no: c.card_no,
      batch_no: c.batch_no ?? '',
      face_value: c.face_value ?? c.balance,
      balance: c.balance,
      status: c.status,
      has_password: !!c.password,
      expire_at: c.expire_at ?? '',
      issued_at: c.issued_at ?? '',
      remark: c.remark ?? '',
    })
    const sell = (card, body, amount) => {
      if (card.status !== 'unsold') return '该卡不是未售出状态'
      const face = card.face_value ?? card.balance
      const paid = amount < 0 ? face : amount
      if (paid > face + 1e-9) return '实收金额超过面额'
      card.status = 'active'
      card.balance = face
      card.gift_total = Math.round((face - paid) * 100) / 100
      card.password = String(body.password ?? '')
      cardLog(card, 'sell', face, body.remark)
      return ''
    }
    const get = (handler) => (_body, token, query) => (signedIn(token) ? handler(query) : null)
    return {
      'POST /api/vip/card/batch-issue': (body, token) => {
        if (!signedIn(token)) return null
        vip.sent.push({ path: '/api/vip/card/batch-issue', body })
        const count = Number(body.count) || 0
        const start = String(body.start_no ?? '')
        const len = Number(body.card_len) || start.length
        const batch_no = `B${String(vip.nextBatch++).padStart(4, '0')}`
        const cards = []
        for (let i = 0; i < count; i++) {
          const card_no =
            start !== ''
              ? (BigInt(start) + BigInt(i)).toString().padStart(len, '0')
              : `88${String(Date.now()).slice(-8)}${String(i).padStart(6, '0')}`
          const card = {
            card_no,
            pin: String(100000 + ((i * 7919 + vip.nextBatch * 104729) % 900000)),
            balance: Number(body.amount) || 0,
            face_value: Number(body.amount) || 0,
            status: 'unsold',
            batch_no,
            issued_at: now(),
            expire_at: '',
            remark: String(body.remark ?? ''),
            logs: [],
          }
          vip.cards.set(card_no, card)
          cards.push({ card_no, pin: card.pin, balance: card.balance })
        }
        return ok({ batch_no, cards })
      },
      'GET /api/vip/card/list': get((query) => {
        const batch = query?.get('batch_no') ?? ''
        const status = query?.get('status') ?? ''
        return ok(
          [...vip.cards.values()]
            .filter((c) => (batch === '' || c.batch_no === batch) && (status === '' || c.status === status))
            .map(listed),
        )
      }),
      'GET /api/vip/card/summary': get((query) => {
        const card = vip.cards.get(query?.get('card_no') ?? '')
        if (!card) return refuse('卡不存在')
        return ok({
          state: {
            balance: card.balance,
            status: card.status,
            gift_total: card.gift_total ?? 0,
            refundable: refundableOf(card),
          },
          logs: card.logs ?? [],
        })
      }),
      'GET /api/vip/card/export': get((query) => {
        const batch = query?.get('batch_no') ?? ''
        const cards = [...vip.cards.values()].filter((c) => c.batch_no === batch)
        if (cards.length === 0) return refuse('批次不存在')
        return ok({
          batch_no: batch,
          cards: cards.map((c) => ({ ...listed(c), pin: c.pin })),
        })
      }),
      'POST /api/vip/card/sell': cardOperation('sell', (body, card) => {
        const refusal = sell(card, body, Number(body.amount) || 0)
        return refusal || { card_no: card.card_no, balance: card.balance }
      }),
      'POST /api/vip/card/batch-sell': (body, token) => {
        if (!signedIn(token)) return null
        vip.sent.push({ path: '/api/vip/card/batch-sell', body })
        const cards = (Array.isArray(body.card_nos) ? body.card_nos : []).map((no) => vip.cards.get(no))
        if (cards.some((c) => !c || c.status !== 'unsold')) return refuse('存在不可售出的卡，整批已回滚')
        for (const card of cards) sell(card, body, Number(body.amount))
        return ok({ cards: cards.map(listed), duplicate: false })
      },
      'POST /api/vip/card/status': cardOperation('status', (body, card) => {
        card.status = String(body.status ?? '')
        return { card_no: card.card_no, status: card.status }
      }),
      'POST /api/vip/card/refund': cardOperation('refund', (body, card) => {
        if (card.status !== 'active') return '该卡当前状态不可退卡'
        const refund_amount = refundableOf(card)
        cardLog(card, 'refund', -card.balance, body.remark)
        card.balance = 0
        card.status = 'refunded'
        return { refund_amount }
      }),
    }
  }

  function cardLog(card, biz_type, amount, remark) {
    card.logs = card.logs ?? []
    card.logs.unshift({
      id: vip.nextLogId++,
      created_at: now(),
      biz_type,
      amount,
      balance_after: card.balance,
      remark: String(remark ?? ''),
      order_no: '',
    })
  }
}

const refundableOf = (card) => Math.max(0, Math.round((card.balance - (card.gift_total ?? 0)) * 100) / 100)

function now() {
  return new Date().toISOString().slice(0, 19).replace('T', ' ')
}
