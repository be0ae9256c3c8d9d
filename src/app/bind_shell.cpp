// Window controls and the start-up mode.
#include <stdexcept>

#include "app/bindings.h"
#include "platform/shell.h"

namespace orlu {

namespace {

platform::WindowControls& window_of(App& app) {
  if (app.ctx().window == nullptr) throw std::runtime_error("窗口尚未就绪");
  return *app.ctx().window;
}

}  // namespace

void register_shell_bindings(App& app, BindingTable& t) {
  t.bind("PsiGetStartupMode", [&app] { return app.PsiGetStartupMode(); });
  t.bind("WindowMinimise", [&app] { window_of(app).minimise(); });
  t.bind("WindowToggleMaximise", [&app] { window_of(app).toggle_maximise(); });
  t.bind("WindowIsMaximised", [&app] { return window_of(app).is_maximised(); });
  t.bind("Quit", [&app] { window_of(app).quit(); });
  t.bind("WindowStartDrag", [&app] { window_of(app).start_drag(); });
  t.bind("WindowSetFullscreen", [&app](bool on) { window_of(app).set_fullscreen(on); });
  t.bind("WindowSetAlwaysOnTop", [&app](bool on) { window_of(app).set_always_on_top(on); });
  // Sizes below 1 pixel are ignored.
  t.bind("WindowSetSizeCentred", [&app](int width, int height) {
    if (width > 0 && height > 0) window_of(app).set_size_centred(width, height);
  });
  // An address that is no web link is the caller's refusal; a failure of
  // the opener is the program's.
  t.bind("BrowserOpenURL", [&app](std::string url) {
    if (auto openable = platform::check_openable_url(url); !openable) throw BadArgument(openable.error().message);
    if (app.ctx().urls == nullptr) throw std::runtime_error("无法打开链接");
    auto st = app.ctx().urls->open(url);
    if (!st) throw std::runtime_error(st.error().message);
  });
}

}  // namespace orlu
