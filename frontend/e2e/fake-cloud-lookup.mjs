// The cloud product lookup of the fake cloud service
// ("/api/sync/master/lookup"): the products a test puts into the state are
// matched by equal barcode and by a name that holds the one asked for.

/** `products` the cloud knows; `queries` lists { barcode, name } of every lookup. */
export function lookupState() {
  return { products: [], queries: [] }
}

export function lookupRoutes(state, signedIn) {
  return {
    'GET /api/sync/master/lookup': (_body, token, params) => {
      if (!signedIn(token)) return null
      const barcode = params?.get('barcode') ?? ''
      const name = params?.get('name') ?? ''
      state.queries.push({ barcode, name })
      return {
        success: true,
        message: '',
        data: {
          barcode_match: state.products.filter((p) => barcode !== '' && p.barcode === barcode),
          name_match: state.products.filter((p) => name !== '' && String(p.name ?? '').includes(name)),
        },
      }
    },
  }
}
