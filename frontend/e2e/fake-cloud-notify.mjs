// The text messages of the fake cloud service ("/api/notify/sms"): every
// message sent is kept; a test may refuse them with a message of its own.

/** `sent` lists { phone, content } of every message taken; `refusal` refuses when set. */
export function notifyState() {
  return { sent: [], refusal: '' }
}

export function notifyRoutes(state, signedIn) {
  return {
    'POST /api/notify/sms': (body, token) => {
      if (!signedIn(token)) return null
      if (state.refusal) return { success: false, message: state.refusal }
      state.sent.push({ phone: String(body.phone ?? ''), content: String(body.content ?? '') })
      return { success: true, message: '发送成功' }
    },
  }
}
