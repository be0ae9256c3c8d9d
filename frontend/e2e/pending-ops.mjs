// Background operations the root view starts that the back end does not bind
// yet (they come with later parts of the program). The interface ignores
// their refusal; the browser still logs each refused request as a console
// error, which these helpers discount.
const PENDING = new Set([])
const REFUSED = 'Failed to load resource: the server responded with a status of 500 (Internal Server Error)'

/** Call before the first navigation; `unexpected(pageErrors)` answers the errors left. */
export function trackPendingCalls(page) {
  let refused = 0
  page.on('response', (response) => {
    const match = /^\/api\/call\/([^/]+)$/.exec(new URL(response.url()).pathname)
    if (match && response.status() === 500 && PENDING.has(decodeURIComponent(match[1]))) refused += 1
  })
  return {
    unexpected(pageErrors) {
      let left = refused
      return pageErrors.filter((text) => !(text === REFUSED && left-- > 0))
    },
  }
}
