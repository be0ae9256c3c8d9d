// A small stand-in for the cloud service on 127.0.0.1: owner registration and
// login, member login, the session check and logout, the update manifest and
// the promotional banners. orlu-psi-serve talks to it through VELMORA_AUTH_URL
// (plain http is accepted for 127.0.0.1).
import http from 'node:http'
import { after, before } from 'node:test'
import { fakeShares } from './fake-share.mjs'
import { startServe } from './harness.mjs'
import { vipRoutes, vipState } from './fake-cloud-vip.mjs'
import { feedbackRoutes, feedbackState } from './fake-cloud-feedback.mjs'
import { syncRoutes, syncState } from './fake-cloud-sync.mjs'
import { backupRoutes, backupState } from './fake-cloud-backup.mjs'
import { claimRoutes, claimState } from './fake-cloud-claim.mjs'
import { lookupRoutes, lookupState } from './fake-cloud-lookup.mjs'
import { notifyRoutes, notifyState } from './fake-cloud-notify.mjs'

const BANNER_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="960" height="200" viewBox="0 0 960 200">' +
  '<rect width="960" height="200" fill="#0f766e"/><circle cx="820" cy="100" r="70" fill="#5eead4"/></svg>'

const ok = (data, message = '', token) => ({
  success: true,
  message,
  ...(data === undefined ? {} : { data }),
  ...(token ? { token } : {}),
})
const refuse = (message) => ({ success: false, message })

function userOf(a) {
  return {
    id: a.id,
    phone: a.phone,
    email: a.email,
    nick_name: a.nick_name,
    avatar_url: '',
    created_at: '2026-01-05T09:00:00Z',
  }
}

/**
 * `accounts`: [{ phone, email, password, nick_name, members?: [{ username, password, nick_name, perms, data_scope }] }];
 * a member's `perms` are what the back end keeps and AuthCurrentMember answers.
 * `manifest`: the JSON served at /api/update/latest.json (null: 404 text).
 * `banners`: the list answered at /api/config/banners (image addresses may use
 * "{origin}", replaced by the fake's own address; /banner.svg is a picture).
 * `vip`: the member wallets and stored-value cards (see fake-cloud-vip.mjs).
 * `udi`: { records, asText } for /api/udi/query: the records with a field that
 * contains the keyword, as a list or (asText) as its JSON text; the test may
 * change the object while the fake runs.
 * `extra`: consulted for a request no route above answers, with { method, path,
 * query, body, accountId } (accountId 0 without a valid session); answers a reply
 * as the routes do, or undefined for "not found".
 * `shares`: shared documents of other merchants (see fake-share.mjs).
 * Answers { url, requests, vip, feedback, sync, backup, shares, sharesChanged(), claims,
 * lookup, notify, stop() };
 * `requests` lists "METHOD path" of every request; `feedback`, `sync` and `backup` are
 * the states of fake-cloud-feedback.mjs, fake-cloud-sync.mjs and fake-cloud-backup.mjs;
 * `shares` the live share records; `sharesChanged()` resolves after the next request
 * that changed one; `claims` and `lookup` the states of fake-cloud-claim.mjs and
 * fake-cloud-lookup.mjs; `notify` the text messages of fake-cloud-notify.mjs.
 */
export async function startFakeCloud({
  accounts = [],
  manifest = null,
  banners = [],
  vip: vipOptions,
  udi = { records: [] },
  extra = null,
  shares = [],
} = {}) {
  let nextId = 100
  const people = accounts.map((a) => ({
    ...a,
    id: nextId++,
    members: (a.members ?? []).map((m) => ({ ...m, id: nextId++ })),
  }))
  const tokens = new Map()
  const requests = []
  let url = ''
  const issue = (accountId) => {
    const token = `tok-${nextId++}`
    tokens.set(token, accountId)
    return token
  }
  const byLogin = (text) => people.find((a) => text !== '' && (a.phone === text || a.email === text))
  const sharing = fakeShares({
    seed: shares,
    origin: () => url,
    accountOf: (token) => people.find((x) => x.id === tokens.get(token)),
  })

  // Each route answers a JSON envelope (null: the session is gone) or { status, type, body } as is.
  const routes = {
    'POST /api/auth/register': (body) => {
      if (byLogin(body.phone) || byLogin(body.email)) return refuse('该手机号或邮箱已注册')
      const a = {
        id: nextId++,
        phone: body.phone,
        email: body.email,
        password: body.password,
        nick_name: '',
        members: [],
      }
      people.push(a)
      return ok(userOf(a), '注册成功', issue(a.id))
    },
    'POST /api/auth/login': (body) => {
      const a = byLogin(body.account ?? '')
      if (!a || a.password !== body.password) return refuse('账号或密码错误')
      return ok(userOf(a), '登录成功', issue(a.id))
    },
    'POST /api/auth/member-login': (body) => {
      const a = byLogin(body.account ?? '')
      if (!a) return refuse('企业账号不存在')
      const m = a.members.find((x) => x.username === body.username)
      if (!m || m.password !== body.password) return refuse('用户名或密码错误')
      const member = { id: m.id, username: m.username, nick_name: m.nick_name ?? '', is_owner: false }
      const data = {
        member,
        perms: m.perms ?? [],
        data_scope: m.data_scope ?? 'all',
        account: { id: a.id, phone: a.phone, nick_name: a.nick_name },
      }
      return ok(data, '登录成功', issue(a.id))
    },
    'GET /api/auth/me': (_body, token) => {
      const a = people.find((x) => x.id === tokens.get(token))
      return a ? ok(userOf(a)) : null
    },
    'POST /api/auth/logout': (_body, token) => {
      tokens.delete(token)
      return ok(undefined, '已退出')
    },
    'GET /api/update/latest.json': () =>
      manifest
        ? { status: 200, type: 'application/json', body: JSON.stringify(manifest) }
        : { status: 404, type: 'text/plain', body: 'not found' },
    'GET /api/config/banners': () =>
      ok(banners.map((b) => ({ ...b, image_url: String(b.image_url ?? '').replace('{origin}', url) }))),
    'GET /banner.svg': () => ({ status: 200, type: 'image/svg+xml', body: BANNER_SVG }),
    'POST /api/udi/query': (body, token) => {
      if (!tokens.has(token)) return null
      const keyword = String(body.keyword ?? '')
      const found = udi.records.filter((r) => Object.values(r).some((v) => String(v).includes(keyword)))
      return ok(udi.asText ? JSON.stringify(found) : found)
    },
    ...sharing.routes,
  }
  const vip = vipState(vipOptions)
  Object.assign(
    routes,
    vipRoutes(vip, (token) => tokens.has(token)),
  )
  const feedback = feedbackState()
  Object.assign(
    routes,
    feedbackRoutes(feedback, () => url),
  )
  /** Routes whose "METHOD path" matches a pattern; the handler gets its groups last. */
  const patternRoutes = []
  const backup = backupState()
  Object.assign(
    routes,
    backupRoutes(backup, (token) => tokens.get(token), patternRoutes),
  )
  const sync = syncState()
  Object.assign(
    routes,
    syncRoutes(sync, (token) => tokens.has(token)),
  )

  const claims = claimState()
  const lookup = lookupState()
  Object.assign(
    routes,
    claimRoutes(claims, (token) => tokens.get(token) ?? 0),
  )
  Object.assign(
    routes,
    lookupRoutes(lookup, (token) => tokens.has(token)),
  )
  const notify = notifyState()
  Object.assign(
    routes,
    notifyRoutes(notify, (token) => tokens.has(token)),
  )

  const server = http.createServer((req, res) => {
    const chunks = []
    req.on('data', (chunk) => chunks.push(chunk))
    req.on('end', () => {
      const raw = Buffer.concat(chunks)
      const text = raw.toString('utf8')
      const address = new URL(req.url ?? '/', 'http://127.0.0.1')
      const path = address.pathname
      const key = `${req.method} ${path}`
      requests.push(key)
      const token = (req.headers.authorization ?? '').replace(/^Bearer /, '')
      let body = {}
      try {
        body = text ? JSON.parse(text) : {}
      } catch {
        // an unreadable body reads as empty
      }
      let route = routes[key] ?? sharing.routeFor(key)
      let captures = []
      if (!route) {
        const pattern = patternRoutes.find(([re]) => re.test(key))
        if (pattern) {
          route = pattern[1]
          captures = pattern[0].exec(key).slice(1)
        }
      }
      const more = route
        ? undefined
        : extra?.({ method: req.method, path, query: address.searchParams, body, accountId: tokens.get(token) ?? 0 })
      let reply = route
        ? route(body, token, address.searchParams, raw, captures)
        : (more ?? { status: 404, ...envelope(refuse('not found')) })
      if (reply === null) reply = { status: 401, ...envelope(refuse('登录已过期，请重新登录')) }
      else if (!('body' in reply)) reply = { status: 200, ...envelope(reply) }
      res.writeHead(reply.status, { 'Content-Type': reply.type })
      res.end(reply.body)
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  url = `http://127.0.0.1:${server.address().port}`
  return {
    url,
    requests,
    vip,
    feedback,
    sync,
    backup,
    shares: sharing.shares,
    sharesChanged: sharing.changed,
    claims,
    lookup,
    notify,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  }
}

function envelope(value) {
  return { type: 'application/json; charset=utf-8', body: JSON.stringify(value) }
}

/**
 * orlu-psi-serve with the test operations, talking to a fresh fake cloud made
 * from `cloudOptions`; `serveOptions` go to `startServe`. `stop()` ends both.
 */
export async function startServeWithFakeCloud(cloudOptions = {}, serveOptions = {}) {
  const cloud = await startFakeCloud(cloudOptions)
  let serve
  try {
    const env = { ORLU_PSI_TEST_OPS: '1', ...serveOptions.env, VELMORA_AUTH_URL: cloud.url }
    serve = await startServe({ ...serveOptions, env })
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

/**
 * For a test file: starts orlu-psi-serve and its fake cloud before the file's
 * tests and stops both after them. Answers the object that holds `serve` and
 * `cloud` once they run.
 */
export function serveWithFakeCloud(cloudOptions = {}) {
  const running = {}
  before(async () => {
    Object.assign(running, await startServeWithFakeCloud(cloudOptions))
  })
  after(async () => {
    await running.stop?.()
  })
  return running
}
