/*
 * Plain helpers behind the window interface: one sizes a new window to the screen's work area, the
 * other screens addresses before they reach the system opener.
 */
#include "platform/shell.h"

#include <algorithm>
#include <cctype>

namespace orlu::platform {

WindowSize fit_window_size(WindowSize wanted, WindowSize minimum, WindowSize area) {
  // For wanted 1200 and minimum 800: room 1000 gives 1000, room 600 gives 800, and room 0 keeps
  // 1200.
  auto fit = [](int want, int least, int room) { return room > 0 ? std::max(std::min(want, room), least) : want; };
  return {fit(wanted.width, minimum.width, area.width), fit(wanted.height, minimum.height, area.height)};
}

Status check_openable_url(const std::string& url) {
  auto colon = url.find(':');
  std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if ((scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3) {
    return {};
  }
  return fail("只能打开 http 或 https 链接");
}

}  // namespace orlu::platform
