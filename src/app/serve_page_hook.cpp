#include "app/serve_page_hook.h"

namespace orlu {

namespace {

// The same steps as the interface's HTTP call: the session token from the
// address (remembered for the tab) or from the tab's storage, a POST of the
// arguments as JSON, the answer parsed (an empty one is undefined), and an
// Error with the server's text (or "NAME: reason") when the call fails.
constexpr std::string_view kHookScript = R"JS(<script>
window.__psiCall = async (name, ...args) => {
  const fromQuery = new URLSearchParams(window.location.search).get('token')
  let token = fromQuery ?? ''
  try {
    if (fromQuery) window.sessionStorage.setItem('psi-token', fromQuery)
    else token = window.sessionStorage.getItem('psi-token') ?? ''
  } catch {}
  const reasonText = (reason) => {
    if (reason instanceof Error) return reason.message
    if (typeof reason === 'string') return reason
    if (reason && typeof reason === 'object' && 'message' in reason) return String(reason.message)
    return String(reason)
  }
  let response
  let body
  try {
    response = await fetch('/api/call/' + encodeURIComponent(name), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Psi-Token': token },
      body: JSON.stringify(args),
    })
    body = await response.text()
  } catch (reason) {
    throw new Error(name + ': ' + reasonText(reason))
  }
  if (response.status !== 200) {
    let text = body.trim() !== '' ? body : 'HTTP ' + response.status
    try {
      const parsed = JSON.parse(body)
      if (parsed && typeof parsed === 'object' && typeof parsed.error === 'string') text = parsed.error
    } catch {}
    throw new Error(text)
  }
  if (body === '') return undefined
  try {
    return JSON.parse(body)
  } catch {
    throw new Error(name + ': malformed answer')
  }
}
</script>
)JS";

// The interface's desktop call: the answer of the window's message handler,
// parsed when it is text (an empty one is undefined), its refusal an Error.
constexpr std::string_view kDesktopHookScript = R"JS(
window.__psiCall = async (name, ...args) => {
  let answer
  try {
    answer = await window.webkit.messageHandlers.psi.postMessage({ name, args })
  } catch (reason) {
    if (reason instanceof Error) throw reason
    if (reason && typeof reason === 'object' && 'message' in reason) throw new Error(String(reason.message))
    throw new Error(String(reason))
  }
  if (typeof answer !== 'string') return answer
  if (answer === '') return undefined
  try {
    return JSON.parse(answer)
  } catch {
    throw new Error(name + ': malformed answer')
  }
}
)JS";

}  // namespace

std::string_view desktop_test_hook() { return kDesktopHookScript; }

std::string page_with_test_hook(std::string_view html) {
  const auto head_end = html.find("</head>");
  if (head_end == std::string_view::npos) return std::string(html);
  std::string page;
  page.reserve(html.size() + kHookScript.size());
  page.append(html.substr(0, head_end));
  page.append(kHookScript);
  page.append(html.substr(head_end));
  return page;
}

}  // namespace orlu
