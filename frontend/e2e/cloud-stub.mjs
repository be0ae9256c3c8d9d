// A small stand-in for the cloud service on 127.0.0.1: the update manifest
// and the promotional banners, plus whatever routes a test adds. Point
// orlu-psi-serve at it with VELMORA_AUTH_URL.
import http from 'node:http'
import { startServe } from './harness.mjs'

const BANNER_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="960" height="200" viewBox="0 0 960 200">' +
  '<rect width="960" height="200" fill="#0f766e"/><circle cx="820" cy="100" r="70" fill="#5eead4"/></svg>'

/**
 * `manifest`: the JSON served at /api/update/latest.json (null: 404 text).
 * `banners`: the list answered at /api/config/banners (image addresses may use
 * "{origin}", replaced by the stub's own address).
 */
export async function startCloudStub({ manifest = null, banners = [], routes = {} } = {}) {
  const requests = []
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1')
    requests.push({ method: req.method, path: url.pathname, query: url.search })
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type })
      res.end(body)
    }
    const json = (value, status = 200) => send(status, 'application/json', JSON.stringify(value))
    if (Object.hasOwn(routes, url.pathname)) return routes[url.pathname](req, res, { url, json, send })
    switch (url.pathname) {
      case '/api/update/latest.json':
        return manifest ? json(manifest) : send(404, 'text/plain', 'not found')
      case '/api/config/banners': {
        const origin = `http://127.0.0.1:${server.address().port}`
        const data = banners.map((b) => ({ ...b, image_url: String(b.image_url ?? '').replace('{origin}', origin) }))
        return json({ success: true, message: '', data })
      }
      case '/banner.svg':
        return send(200, 'image/svg+xml', BANNER_SVG)
      default:
        return json({ success: false, message: 'not here' }, 404)
    }
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const origin = `http://127.0.0.1:${server.address().port}`
  return {
    origin,
    requests,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  }
}

/** orlu-psi-serve with the test operations, talking to a fresh stub; `stop()` ends both. */
export async function startServeWithCloudStub(stubOptions = {}) {
  const cloud = await startCloudStub(stubOptions)
  let serve
  try {
    serve = await startServe({ env: { ORLU_PSI_TEST_OPS: '1', VELMORA_AUTH_URL: cloud.origin } })
  } catch (error) {
    await cloud.stop()
    throw error
  }
  return {
    serve,
    cloud,
    async stop() {
      await serve.stop()
      await cloud.stop()
    },
  }
}
