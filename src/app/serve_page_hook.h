#pragma once
// The browser tests' hook into the page that orlu-psi-serve serves: a small
// script, placed ahead of the interface's own, that defines
// `window.__psiCall(name, ...args)`. It calls a bound operation exactly as
// the interface's HTTP call does and answers or throws the same way, so a
// test can drive the back end through the page's session. Only this
// transport adds it, to the page it serves at "/" (the address it hands out),
// and only with the diagnostic operations on; the embedded interface itself
// has no such hook.
#include <string>
#include <string_view>

namespace orlu {

// The page `html` with the hook's script inserted before its "</head>"
// (unchanged when it has none).
std::string page_with_test_hook(std::string_view html);

// The same hook for the desktop window, as a script to run in the page: it
// calls through the window's script messages as the interface does. The
// desktop puts it ahead of a driving script only when the diagnostic
// operations are on.
std::string_view desktop_test_hook();

}  // namespace orlu
