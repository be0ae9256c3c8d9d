#pragma once
// The desktop window: a frameless GTK window holding a WebKit view that shows
// the embedded interface. Calls from the page arrive as script messages and
// are answered asynchronously on the main loop.
#include <functional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "platform/shell.h"

namespace orlu::platform {

struct DesktopCallbacks {
  // Once, after the window exists and before the page loads.
  std::function<void(ShellContext)> startup;
  // Once, when the window has closed, before run_desktop_window returns.
  std::function<void()> shutdown;
  // A call from the page. Runs on the main thread and must not block; `reply`
  // may be invoked later from any thread, exactly once.
  std::function<void(std::string name, Json args, std::function<void(bool ok, std::string text)> reply)> call;
};

// Runs the window's event loop until the window closes. Fails when there is
// no display to open the window on.
[[nodiscard]] Status run_desktop_window(const WindowOptions& options, const DesktopCallbacks& callbacks);

}  // namespace orlu::platform
