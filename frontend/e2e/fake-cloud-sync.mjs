// The document upload of the fake cloud service: each upload is kept with
// the number of records it carried. Tests read the state through the object
// syncState answers.

const LISTS = ['sales_orders', 'purchase_orders', 'stock_logs', 'payments', 'stock_adjusts', 'stock_transfers']

/** `uploads` lists { received, body } of every upload, oldest first. */
export function syncState() {
  return { uploads: [] }
}

export function syncRoutes(state, signedIn) {
  return {
    'POST /api/sync/upload': (body, token) => {
      if (!signedIn(token)) return null
      const received = LISTS.reduce((sum, list) => sum + (Array.isArray(body[list]) ? body[list].length : 0), 0)
      state.uploads.push({ received, body })
      return { success: true, message: '上报成功', data: { received } }
    },
  }
}
