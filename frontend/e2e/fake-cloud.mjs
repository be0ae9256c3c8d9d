// A small stand-in for the cloud service, for browser tests that need a
// signed-in user: owner registration and login, member login, the session
// check and logout. Start it with `startFakeCloud()` and hand its `url` to
// orlu-psi-serve as VELMORA_AUTH_URL (plain http is accepted for 127.0.0.1).
import http from 'node:http'

const ok = (data, message = '', token) => ({ success: true, message, ...(data === undefined ? {} : { data }), ...(token ? { token } : {}) })
const refuse = (message) => ({ success: false, message })

function userOf(a) {
  return { id: a.id, phone: a.phone, email: a.email, nick_name: a.nick_name, avatar_url: '', created_at: '2026-01-05T09:00:00Z' }
}

/**
 * `accounts`: [{ phone, email, password, nick_name, members?: [{ username, password, nick_name, perms, data_scope }] }].
 * Answers { url, requests, stop() }; `requests` lists "METHOD path" of every request.
 */
export async function startFakeCloud({ accounts = [] } = {}) {
  let nextId = 100
  const people = accounts.map((a) => ({ ...a, id: nextId++, members: (a.members ?? []).map((m) => ({ ...m, id: nextId++ })) }))
  const tokens = new Map()
  const requests = []
  const issue = (accountId) => {
    const token = `tok-${nextId++}`
    tokens.set(token, accountId)
    return token
  }
  const byLogin = (text) => people.find((a) => text !== '' && (a.phone === text || a.email === text))

  const routes = {
    'POST /api/auth/register': (body) => {
      if (byLogin(body.phone) || byLogin(body.email)) return refuse('该手机号或邮箱已注册')
      const a = { id: nextId++, phone: body.phone, email: body.email, password: body.password, nick_name: '', members: [] }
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
      const data = { member, perms: m.perms ?? [], data_scope: m.data_scope ?? 'all', account: { id: a.id, phone: a.phone, nick_name: a.nick_name } }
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
  }

  const server = http.createServer((req, res) => {
    let text = ''
    req.setEncoding('utf8').on('data', (chunk) => (text += chunk))
    req.on('end', () => {
      const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname
      const key = `${req.method} ${path}`
      requests.push(key)
      const token = (req.headers.authorization ?? '').replace(/^Bearer /, '')
      let body = {}
      try {
        body = text ? JSON.parse(text) : {}
      } catch {
        // an unreadable body reads as empty
      }
      const route = routes[key]
      let status = 200
      let reply = route ? route(body, token) : refuse('not found')
      if (!route) status = 404
      if (reply === null) {
        status = 401
        reply = refuse('登录已过期，请重新登录')
      }
      res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' })
      res.end(JSON.stringify(reply))
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address()
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  }
}
