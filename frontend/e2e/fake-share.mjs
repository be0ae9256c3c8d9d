// The sharing endpoints of the fake cloud: creating, listing, revoking,
// importing and acknowledging shared documents. Tests read and change the
// shares directly (views, receipts) through the fake's `shares` list.

const ok = (data, message = '') => ({ success: true, message, ...(data === undefined ? {} : { data }) })
const refuse = (message) => ({ success: false, message })

/** The share code of a link or a code: after the last "/s/", without query and fragment. */
export function shareCodeOf(text) {
  let code = String(text ?? '').trim()
  const at = code.lastIndexOf('/s/')
  if (at >= 0) code = code.slice(at + 3)
  return code.split('?')[0].split('#')[0].trim()
}

/**
 * `seed`: shares of other merchants, each { code, doc_type, title, merchant_name,
 * counterparty_name, payload, passcode?, owner_id? } (owner 0: nobody who signs in).
 * `origin()` answers the fake's address, `accountOf(token)` the signed-in account
 * (or undefined). Answers { shares, routes, routeFor(key), changed() }.
 */
export function fakeShares({ seed = [], origin, accountOf }) {
  let nextId = 500
  const shares = seed.map((s) => ({
    id: nextId++,
    owner_id: 0,
    passcode: '',
    created_at: new Date().toISOString(),
    expires_at: '2099-01-01T00:00:00Z',
    view_count: 0,
    ...s,
  }))
  const listed = (s) => {
    const item = { ...s }
    for (const hidden of ['payload', 'passcode', 'owner_id', 'imports']) delete item[hidden]
    return item
  }
  const byCode = (text) => shares.find((s) => s.code === shareCodeOf(text))
  let waiters = []
  /** Resolves after the next request that changed a share. */
  const changed = () => new Promise((resolve) => waiters.push(resolve))
  const touched = (reply) => {
    const woken = waiters
    waiters = []
    woken.forEach((resolve) => resolve())
    return reply
  }

  const routes = {
    'POST /api/share/create': (body, token) => {
      const account = accountOf(token)
      if (!account) return null
      const id = nextId++
      const code = `S${id}x${Math.random().toString(36).slice(2, 8)}`
      const share = {
        id,
        code,
        owner_id: account.id,
        doc_type: body.doc_type,
        title: body.title,
        merchant_name: body.merchant_name,
        counterparty_name: body.counterparty_name ?? '',
        payload: body.payload ?? {},
        passcode: body.passcode ?? '',
        ttl_hours: body.ttl_hours,
        created_at: new Date(Date.now() + id).toISOString(),
        expires_at: new Date(Date.now() + 7 * 24 * 3600 * 1000).toISOString(),
        view_count: 0,
      }
      shares.push(share)
      return touched(
        ok({
          id,
          code,
          url: `${origin()}/s/${code}`,
          owner_url: `${origin()}/s/${code}?owner=1`,
          has_passcode: share.passcode !== '',
          expires_at: share.expires_at,
        }),
      )
    },
    'GET /api/share/list': (_body, token) => {
      const account = accountOf(token)
      if (!account) return null
      return ok({ items: shares.filter((s) => s.owner_id === account.id).map(listed) })
    },
    'POST /api/share/import': (body, token) => {
      if (!accountOf(token)) return null
      const share = byCode(body.code)
      if (!share) return refuse('分享不存在')
      if (share.revoked_at) return refuse('该分享已被撤销')
      if (share.passcode && share.passcode !== body.passcode) return refuse('访问口令错误')
      share.imports = (share.imports ?? 0) + (body.dry_run ? 0 : 1)
      const { doc_type, title, merchant_name, counterparty_name, payload, created_at } = share
      return ok({ doc_type, title, merchant_name, counterparty_name, payload, created_at })
    },
  }

  /** The handler of a path with an id or a code in it. */
  function routeFor(key) {
    const revoke = /^POST \/api\/share\/(\d+)\/revoke$/.exec(key)
    if (revoke) {
      return (_body, token) => {
        const account = accountOf(token)
        if (!account) return null
        const share = shares.find((s) => s.id === Number(revoke[1]) && s.owner_id === account.id)
        if (!share) return refuse('分享不存在')
        share.revoked_at = new Date().toISOString()
        return touched(ok(undefined, '已撤销'))
      }
    }
    const ack = /^POST \/api\/share\/ack\/([^/]+)$/.exec(key)
    if (ack) {
      return (body, token) => {
        const account = accountOf(token)
        if (!account) return null
        const share = byCode(decodeURIComponent(ack[1]))
        if (!share) return refuse('分享不存在')
        if (share.owner_id === account.id) return refuse('不能接收自己分享的单据')
        share.received_at = new Date().toISOString()
        share.received_order_no = body.received_order_no ?? ''
        share.received_by_name = account.nick_name ?? ''
        return touched(ok(undefined, '已确认接收'))
      }
    }
    return undefined
  }

  return { shares, routes, routeFor, changed }
}
