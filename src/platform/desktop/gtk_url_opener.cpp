/*
 * Opens a URL with the desktop's default handler after checking that it may be opened and is valid
 * UTF-8.
 */
#include "platform/desktop/gtk_url_opener.h"

#include <gio/gio.h>

#include "platform/desktop/gtk_text.h"

namespace orlu::platform::desktop {

Status GtkUrlOpener::open(const std::string& url) {
  ORLU_RETURN_IF_ERROR(check_openable_url(url));
  if (!g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr)) return fail("链接含有无效字符");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    // GLib may leave the error unset, so a fixed reason is used then.
    std::string text = error != nullptr ? valid_utf8(error->message) : std::string("未知原因");
    if (error != nullptr) g_error_free(error);
    return fail("无法打开链接: " + text, url);
  }
  return {};
}

}  // namespace orlu::platform::desktop
