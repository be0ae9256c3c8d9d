// The cloud backup store of the fake cloud service: encrypted containers
// uploaded as a form, listed, fetched, and deleted per account. Tests read
// the state through the object backupState answers.

/** `backups`: [{ id, account, tenant_name, remark, file_name, bytes, created_at }]. */
export function backupState() {
  return { backups: [], nextId: 1 }
}

/** The parts of a multipart form body: name → { filename, content (Buffer) }. */
export function formParts(raw) {
  const parts = new Map()
  const firstLine = raw.indexOf('\r\n')
  if (firstLine < 0) return parts
  const delimiter = raw.subarray(0, firstLine)
  let at = firstLine + 2
  for (;;) {
    const next = raw.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), at)
    if (next < 0) break
    const part = raw.subarray(at, next)
    const headEnd = part.indexOf('\r\n\r\n')
    if (headEnd >= 0) {
      const head = part.subarray(0, headEnd).toString('utf8')
      const name = /name="([^"]*)"/.exec(head)?.[1]
      const filename = /filename="([^"]*)"/.exec(head)?.[1] ?? ''
      if (name) parts.set(name, { filename, content: part.subarray(headEnd + 4) })
    }
    at = next + 2 + delimiter.length + 2
  }
  return parts
}

const ok = (data, message = '') => ({ success: true, message, ...(data === undefined ? {} : { data }) })

/**
 * `accountOf(token)` answers the signed-in account's id, or undefined.
 * Adds its pattern routes to `patternRoutes` and answers the exact ones.
 */
export function backupRoutes(state, accountOf, patternRoutes) {
  const mine = (token) => state.backups.filter((b) => b.account === accountOf(token))
  const fetch = (_body, token, _params, _raw, [id]) => {
    if (accountOf(token) === undefined) return null
    const found = mine(token).find((b) => b.id === Number(id))
    if (!found)
      return { status: 404, type: 'application/json', body: JSON.stringify({ success: false, message: '备份不存在' }) }
    return { status: 200, type: 'application/octet-stream', body: found.bytes }
  }
  patternRoutes.push(
    [/^GET \/api\/backup\/download\/(\d{1,18})$/, fetch],
    [/^GET \/api\/backup\/restore\/(\d{1,18})$/, fetch],
    [
      /^DELETE \/api\/backup\/(\d{1,18})$/,
      (_body, token, _params, _raw, [id]) => {
        if (accountOf(token) === undefined) return null
        const index = state.backups.findIndex((b) => b.id === Number(id) && b.account === accountOf(token))
        if (index < 0) return { success: false, message: '备份不存在' }
        state.backups.splice(index, 1)
        return ok(null, '删除成功')
      },
    ],
  )
  return {
    'POST /api/backup/upload': (_body, token, _params, raw) => {
      const account = accountOf(token)
      if (account === undefined) return null
      const parts = formParts(raw)
      const file = parts.get('file')
      if (!file?.filename) return { success: false, message: '缺少备份文件' }
      const id = state.nextId++
      state.backups.push({
        id,
        account,
        tenant_name: parts.get('tenant_name')?.content.toString('utf8') ?? '',
        remark: parts.get('remark')?.content.toString('utf8') ?? '',
        file_name: file.filename,
        bytes: Buffer.from(file.content),
        created_at: `2026-12-14 1${id % 10}:00:00`,
      })
      return ok({ id }, '上传成功')
    },
    'GET /api/backup/list': (_body, token) => {
      if (accountOf(token) === undefined) return null
      return ok(
        mine(token)
          .slice()
          .reverse()
          .map((b) => ({
            id: b.id,
            tenant_name: b.tenant_name,
            file_size: b.bytes.length,
            checksum: '',
            remark: b.remark,
            created_at: b.created_at,
          })),
      )
    },
    'GET /api/backup/status': (_body, token) => {
      if (accountOf(token) === undefined) return null
      const all = mine(token)
      return ok({ count: all.length, used_bytes: all.reduce((sum, b) => sum + b.bytes.length, 0) })
    },
  }
}
