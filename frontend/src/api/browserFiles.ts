// How files come and go in a browser (orlu-psi-serve), which has no native
// dialogs: an operation's open dialog becomes the browser's own file chooser,
// whose files go up to the serve before the operation runs again with them;
// a folder choice is a path of the serving machine typed into the page; a
// file an operation saved comes down as a download under the dialog's name.
// The desktop window keeps its native dialogs and never comes here.
import {
  handleBrowserFiles,
  sessionToken,
  type PageChooser,
  type PageChooserAnswer,
  type PageChoosersDone,
} from './bridge'

/**
 * What the page itself shows for a chooser: the folder dialog (answering the
 * typed path or cancelled), or, for an open dialog that the browser would no
 * longer show (the click that started the call is too long ago), a prompt
 * whose button opens the file chooser (answering whether it was pressed).
 */
export interface InPageChoosers {
  askFolder(chooser: PageChooser): Promise<{ path: string } | { cancelled: true }>
  askPick(chooser: PageChooser): Promise<boolean>
  /** The call that asked has ended: whatever of the above is still shown closes. */
  done: PageChoosersDone
}

export type { PageChooser }

const CANCELLED = { cancelled: true } as const
/** The largest upload the serve takes: a backup container at its limit (1 GiB), with room to spare. */
const MOST_UPLOADED = 2 ** 30 + 2 ** 20
const TOO_LARGE = '上传的文件过大（最大 1 GB）'

/** The `accept` of a file input for the dialog's filters ("*.jpg;*.png" → ".jpg,.png"); empty accepts all. */
export function acceptOf(filters: PageChooser['filters']): string {
  const kinds = new Set<string>()
  for (const filter of filters) {
    for (const pattern of filter.pattern.split(/[;,\s]+/)) {
      const match = /^\*(\.[^*?]+)$/.exec(pattern.trim())
      if (!match) return ''
      kinds.add(match[1].toLowerCase())
    }
  }
  return [...kinds].join(',')
}

/** Whether the browser still takes the user's last click as the reason to show a chooser. */
function activationLasts(): boolean {
  const activation = (navigator as Navigator & { userActivation?: { isActive: boolean } }).userActivation
  return activation ? activation.isActive : true
}

/** Shows the browser's file chooser; answers the chosen files, none when it was cancelled. */
function pickFiles(chooser: PageChooser): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement('input')
    input.type = 'file'
    input.multiple = chooser.multiple
    input.accept = acceptOf(chooser.filters)
    input.style.display = 'none'
    input.dataset.testid = 'page-file-input'
    const finish = (files: File[]) => {
      input.remove()
      resolve(files)
    }
    input.addEventListener('change', () => finish([...(input.files ?? [])]), { once: true })
    input.addEventListener('cancel', () => finish([]), { once: true })
    document.body.appendChild(input)
    input.click()
  })
}

function errorOf(status: number, body: string): string {
  try {
    const parsed = JSON.parse(body) as { error?: unknown }
    if (typeof parsed.error === 'string') return parsed.error
  } catch {
    // not JSON
  }
  return `上传失败（HTTP ${status}）`
}

/** Sends one file up to the serve, streamed from the disk; answers its upload id. */
export async function uploadFile(file: File): Promise<string> {
  // Refused before it is sent: the serve would end the connection unread.
  if (file.size > MOST_UPLOADED) throw new Error(TOO_LARGE)
  const response = await fetch('/api/upload', {
    method: 'POST',
    headers: {
      'X-Psi-Token': sessionToken(),
      'X-Psi-File-Name': encodeURIComponent(file.name),
      'Content-Type': 'application/octet-stream',
    },
    body: file,
  })
  const body = await response.text()
  if (response.status !== 200) throw new Error(errorOf(response.status, body))
  const id = (JSON.parse(body) as { id?: unknown }).id
  if (typeof id !== 'string') throw new Error('上传失败：服务器的回答无效')
  return id
}

async function answerOpen(chooser: PageChooser, inPage: InPageChoosers): Promise<PageChooserAnswer> {
  // Files the serve refused (of a kind the dialog does not take): the call ends with the reason.
  if (chooser.error) throw new Error(chooser.error)
  if (!activationLasts() && !(await inPage.askPick(chooser))) return CANCELLED
  const files = await pickFiles(chooser)
  if (files.length === 0) return CANCELLED
  const uploads: string[] = []
  for (const file of files) uploads.push(await uploadFile(file))
  return { uploads }
}

/** Downloads the file a call's operation saved, under the name the serve gives it. */
function download(id: string): void {
  const link = document.createElement('a')
  link.href = `/api/download/${encodeURIComponent(id)}?token=${encodeURIComponent(sessionToken())}`
  link.download = ''
  link.style.display = 'none'
  document.body.appendChild(link)
  link.click()
  link.remove()
}

/** Answers the operations' choosers and downloads their files in this browser tab. */
export function installBrowserFiles(inPage: InPageChoosers): void {
  handleBrowserFiles(
    (chooser) => (chooser.kind === 'folder' ? inPage.askFolder(chooser) : answerOpen(chooser, inPage)),
    download,
    inPage.done,
  )
}
