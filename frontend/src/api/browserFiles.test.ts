import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { call, type PageChooser } from './bridge'
import { acceptOf, installBrowserFiles, uploadFile, type InPageChoosers } from './browserFiles'
import { browserOpenURL } from './shell'

const FOLDER: PageChooser = { kind: 'folder', multiple: false, title: '选择目录', default_name: '', filters: [] }

/** A fetch that answers the queued replies in turn and records each request. */
function queueReplies(...replies: Response[]) {
  const spy = vi.fn(async (_url: string, _init?: RequestInit) => replies.shift() ?? new Response('null'))
  vi.stubGlobal('fetch', spy)
  return spy
}
const chooserReply = (dialog: PageChooser) =>
  new Response(JSON.stringify({ error: '请在浏览器中选择', dialog }), { status: 202 })

function inPage(folder: (chooser: PageChooser) => { path: string } | { cancelled: true }) {
  return {
    askFolder: vi.fn(async (c: PageChooser) => folder(c)),
    askPick: vi.fn(async () => false),
    done: vi.fn(() => undefined),
  } satisfies InPageChoosers
}

beforeEach(() => {
  delete window.webkit
  window.history.replaceState(null, '', '/?token=tk')
})
afterEach(() => {
  vi.unstubAllGlobals()
})

describe('the choosers of the browser version', () => {
  it('answers a folder chooser as often as the serve asks, each answer carried by the same call again', async () => {
    const refused = { ...FOLDER, error: '请输入完整的绝对路径（以 / 开头）', value: 'data' }
    const fetchSpy = queueReplies(
      chooserReply(FOLDER),
      chooserReply(refused),
      new Response('{"success":true,"message":"数据目录已迁移"}'),
    )
    const typed = ['data', '/srv/数据']
    const page = inPage(() => ({ path: typed.shift() ?? '' }))
    installBrowserFiles(page)

    await expect(call('PsiMigrateDataDir')).resolves.toEqual({ success: true, message: '数据目录已迁移' })
    expect(page.askFolder).toHaveBeenNthCalledWith(1, FOLDER)
    expect(page.askFolder).toHaveBeenNthCalledWith(2, refused)
    const answers = fetchSpy.mock.calls.map(([, init]) => (init?.headers as Record<string, string>)['X-Psi-Dialog'])
    expect(answers.map((a) => a && JSON.parse(decodeURIComponent(a)))).toEqual([
      undefined,
      { path: 'data' },
      { path: '/srv/数据' },
    ])
    expect(fetchSpy.mock.calls.every(([url]) => url === '/api/call/PsiMigrateDataDir')).toBe(true)
    expect(page.done).toHaveBeenCalledTimes(1)
  })

  it('ends the call with the reason when the serve refuses the chosen files, without a chooser again', async () => {
    const refused: PageChooser = {
      kind: 'open',
      multiple: true,
      title: '选择反馈截图',
      default_name: '',
      filters: [{ name: '图片文件', pattern: '*.png' }],
      error: '只能选择图片文件（*.png）',
    }
    const fetchSpy = queueReplies(chooserReply(refused))
    const inputs = vi.spyOn(HTMLInputElement.prototype, 'click')
    const page = inPage(() => ({ cancelled: true }))
    installBrowserFiles(page)

    await expect(call('PsiPickAndUploadFeedbackImages')).rejects.toThrow('只能选择图片文件（*.png）')
    expect(inputs).not.toHaveBeenCalled()
    expect(page.askPick).not.toHaveBeenCalled()
    expect(fetchSpy).toHaveBeenCalledTimes(1)
    expect(page.done).toHaveBeenCalledTimes(1)
  })

  it('downloads the file a call saved through a link carrying the token', async () => {
    queueReplies(new Response('{"success":true}', { headers: { 'X-Psi-Download': 'ab12' } }))
    const clicked: string[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(`${this.getAttribute('href')} ${this.hasAttribute('download')}`)
    })
    installBrowserFiles(inPage(() => ({ cancelled: true })))
    await call('PsiBackupTenant')
    expect(clicked).toEqual(['/api/download/ab12?token=tk true'])
  })

  it('uploads a chosen file raw with its name and the token, and refuses one over the limit unsent', async () => {
    const fetchSpy = queueReplies(new Response('{"id":"u1"}'))
    await expect(uploadFile(new File(['abc'], '门店 旧账.db'))).resolves.toBe('u1')
    const [url, init] = fetchSpy.mock.calls[0]
    expect(url).toBe('/api/upload')
    expect(init?.headers).toMatchObject({ 'X-Psi-Token': 'tk', 'X-Psi-File-Name': encodeURIComponent('门店 旧账.db') })
    expect(init?.body).toBeInstanceOf(File)

    const huge = new File(['x'], 'huge.db')
    Object.defineProperty(huge, 'size', { value: 2 ** 30 + 2 ** 20 + 1 })
    await expect(uploadFile(huge)).rejects.toThrow('上传的文件过大（最大 1 GB）')
    expect(fetchSpy).toHaveBeenCalledTimes(1)
  })

  it.each([
    [[{ name: 'SQLite数据库', pattern: '*.db' }], '.db'],
    [[{ name: '图片', pattern: '*.jpg;*.JPEG;*.png' }], '.jpg,.jpeg,.png'],
    [
      [
        { name: 'A', pattern: '*.db' },
        { name: 'B', pattern: '*.dbenc' },
      ],
      '.db,.dbenc',
    ],
    [[{ name: '全部', pattern: '*.*' }], ''],
    [[{ name: '全部', pattern: '*' }], ''],
    [[], ''],
  ])('the file input accepts what the filters %j name: %s', (filters, accept) => {
    expect(acceptOf(filters)).toBe(accept)
  })
})

describe('links in the browser version', () => {
  it.each(['https://example.test/a?b=1', 'HTTP://example.test/'])(
    'opens %s in a new tab with no opener',
    async (url) => {
      const open = vi.fn(() => null)
      vi.stubGlobal('open', open)
      const fetchSpy = queueReplies()
      await browserOpenURL(url)
      expect(open).toHaveBeenCalledWith(url, '_blank', 'noopener,noreferrer')
      expect(fetchSpy).not.toHaveBeenCalled()
    },
  )

  it.each(['file:///etc/passwd', 'javascript:alert(1)', ' https://example.test/', 'https:/x', 'https://'])(
    'refuses %s as the desktop window does',
    async (url) => {
      const open = vi.fn(() => null)
      vi.stubGlobal('open', open)
      await expect(browserOpenURL(url)).rejects.toThrow('只能打开 http 或 https 链接')
      expect(open).not.toHaveBeenCalled()
    },
  )
})
