// The feedback endpoints of the fake cloud service: sent feedback is kept
// and listed by contact; uploads answer addresses of a picture the fake
// serves. None of them needs a login. Tests read and change the state (for
// instance set a reply) through the object feedbackState answers.

/** `items` as "/api/feedback/mine" lists them; `uploads` counts stored pictures. */
export function feedbackState() {
  return { items: [], uploads: 0, sent: [] }
}

/** The names of the files of a multipart body's "images" parts. */
function imageNames(raw) {
  const names = []
  for (const match of String(raw).matchAll(/name="images"; filename="([^"]*)"/g)) names.push(match[1])
  return names
}

export function feedbackRoutes(state, origin) {
  return {
    'POST /api/feedback': (body) => {
      state.sent.push(body)
      if (!body.content) return { success: false, message: '反馈内容不能为空' }
      const id = state.items.length + 1
      state.items.push({
        id,
        category: String(body.type ?? ''),
        content: String(body.content),
        contact: String(body.contact ?? ''),
        status: 0,
        reply: '',
        replyAt: '',
        createdAt: '2026-12-14 10:00:00',
      })
      return { success: true, message: '', id: `FB${id}` }
    },
    'GET /api/feedback/mine': (_body, _token, params) => {
      const contact = params?.get('contact') ?? ''
      return { success: true, message: '', data: state.items.filter((i) => i.contact === contact) }
    },
    'POST /api/feedback/upload': (_body, _token, _params, raw) => {
      const names = imageNames(raw)
      if (!names.length) return { success: false, message: '未收到图片' }
      const urls = names.map((name) => `${origin()}/banner.svg?shot=${++state.uploads}-${encodeURIComponent(name)}`)
      return { success: true, message: '上传成功', urls }
    },
  }
}
