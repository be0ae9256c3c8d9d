#pragma once
// Text handed to GTK, GLib and JavaScriptCore must be valid UTF-8 without NUL
// bytes.
#include <string>
#include <string_view>

#include <glib.h>

namespace orlu::platform::desktop {

// The text with NUL bytes dropped and each malformed UTF-8 sequence replaced
// by U+FFFD.
inline std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\0') out += c;
  }
  if (g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return out;
  gchar* fixed = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
  out = fixed;
  g_free(fixed);
  return out;
}

}  // namespace orlu::platform::desktop
