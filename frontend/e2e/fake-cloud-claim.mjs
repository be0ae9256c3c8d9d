// The claiming endpoints of the fake cloud service ("/api/tenant/"): a book
// of a device is claimed by one account at a time. Tests read the state
// through the object claimState answers.

/** `claims` maps "device id/book id" to the claiming account's id. */
export function claimState() {
  return { claims: new Map() }
}

const text = (value) => (typeof value === 'string' ? value : '')

/** The book a body names, or '' when the body is not a claim of this program. */
function bookOf(body) {
  const device = text(body.device_id)
  const local = text(body.tenant_local_id)
  if (text(body.product_code) !== 'psi' || !device || !local) return ''
  return `${device}/${local}`
}

/** `accountOf(token)`: the signed-in account's id, 0 without a session. */
export function claimRoutes(state, accountOf) {
  return {
    'POST /api/tenant/activate': (body, token) => {
      const account = accountOf(token)
      if (!account) return null
      const book = bookOf(body)
      if (!book || !text(body.tenant_name)) return { success: false, message: '参数错误' }
      const owner = state.claims.get(book)
      if (owner && owner !== account) return { success: false, message: '该账套已被其他账号认领' }
      state.claims.set(book, account)
      return { success: true, message: '认领成功' }
    },
    'POST /api/tenant/release': (body, token) => {
      const account = accountOf(token)
      if (!account) return null
      const book = bookOf(body)
      if (!book) return { success: false, message: '参数错误' }
      const owner = state.claims.get(book)
      if (owner && owner !== account) return { success: false, message: '无权释放该账套' }
      state.claims.delete(book)
      return { success: true, message: '释放成功' }
    },
  }
}
