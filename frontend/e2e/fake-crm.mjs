// A stand-in for the Pellan contacts application: it serves the local socket
// "velmora-crm-sdk.sock" in a folder the program is pointed at through
// XDG_RUNTIME_DIR, reads one JSON request per line and answers it.
import net from 'node:net'
import { join } from 'node:path'
import { rm } from 'node:fs/promises'

/**
 * `loggedIn`: what a ping answers; `friends`: the items of "crm.contact.findFriends".
 * Answers { requests, setLoggedIn(v), stop() }; `requests` holds every decoded request.
 */
export async function startFakeCrm(folder, { loggedIn = true, friends = [] } = {}) {
  const path = join(folder, 'velmora-crm-sdk.sock')
  await rm(path, { force: true })
  const requests = []
  const sockets = new Set()
  let signedIn = loggedIn
  const server = net.createServer((socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
    let buffered = ''
    socket.setEncoding('utf8').on('data', (chunk) => {
      buffered += chunk
      let end
      while ((end = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, end)
        buffered = buffered.slice(end + 1)
        let request
        try {
          request = JSON.parse(line)
        } catch {
          continue
        }
        requests.push(request)
        const data =
          request.action === 'crm.ping'
            ? { loggedIn: signedIn }
            : request.action === 'crm.contact.findFriends'
              ? { items: friends }
              : { id: requests.length }
        socket.write(JSON.stringify({ id: request.id, success: true, data, error: '' }) + '\n')
      }
    })
  })
  await new Promise((resolve) => server.listen(path, resolve))
  return {
    requests,
    setLoggedIn: (value) => (signedIn = value),
    stop: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy()
        server.close(() => resolve())
      }),
  }
}
