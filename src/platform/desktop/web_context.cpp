/*
 * Builds the WebKit context of the desktop window. Website data and cache go to per-user folders
 * found through the XDG variables, and the app scheme is answered from assets built into the
 * program. create_web_context makes both folders and hands them to a new data manager. It then
 * registers serve_asset for the scheme and marks the scheme secure and CORS-enabled. is_app_uri
 * decides by prefix alone whether a URI uses that scheme.
 */
#include "platform/desktop/web_context.h"

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "platform/assets.h"

namespace orlu::platform::desktop {

namespace {

// XDG_*_HOME when set to an absolute path, else the folder under $HOME.
std::string xdg_dir(const char* variable, const char* under_home) {
  const char* v = std::getenv(variable);
  // A relative value is ignored. For example, XDG_DATA_HOME=data falls back to $HOME/.local/share.
  if (v != nullptr && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to GLib's g_get_home_dir().
  std::string base = home != nullptr && home[0] != '\0' ? home : g_get_home_dir();
  return base + "/" + under_home;
}

void answer(WebKitURISchemeRequest* request, GInputStream* body, gint64 size, int status, const char* reason,
            const char* mime) {
  // Takes over the caller's reference to `body` and releases it once the request is finished.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path != nullptr ? raw_path : "";
  // Percent escapes are decoded, so "/a%20b.js" looks up "/a b.js". When decoding returns null,
  // the raw path is kept.
  if (gchar* unescaped = g_uri_unescape_string(path.c_str(), nullptr); unescaped != nullptr) {
    path = unescaped;
    g_free(unescaped);
  }
  if (const Asset* asset = find_asset(path); asset != nullptr) {
    // The bytes are part of the executable: the stream reads them in place.
    GInputStream* body = g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr);
    std::string mime(asset->mime);
    answer(request, body, static_cast<gint64>(asset->size), 200, "OK", mime.c_str());
    return;
  }
  // An unknown path gets a 404 with a plain-text body that names the decoded path.
  std::string text = fmt::format("未找到: {}\n", path);
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);
  answer(request, body, static_cast<gint64>(text.size()), 404, "Not Found", "text/plain; charset=utf-8");
}

}  // namespace

std::string webview_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share") + "/ORLU/webview"; }
std::string webview_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache") + "/ORLU/webview"; }

WebKitWebContext* create_web_context() {
  std::string data = webview_data_dir();
  std::string cache = webview_cache_dir();
  // Mode 0700 applies only to folders created here. Existing folders keep their bits.
  g_mkdir_with_parents(data.c_str(), 0700);
  g_mkdir_with_parents(cache.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  // The document-viewer model turns caching off; the pages come from memory already.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kAppScheme, &serve_asset, nullptr, nullptr);
  // A secure scheme makes the page a secure context with working storage.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  return context;
}

bool is_app_uri(const char* uri) {
  if (uri == nullptr) return false;
  std::string_view u(uri);
  constexpr std::string_view kPrefix = "orlu:";
  // The comparison ignores case, because URI schemes are case-insensitive. An uppercase form of
  // the scheme also counts, with or without "//" after the colon.
  return u.size() >= kPrefix.size() && g_ascii_strncasecmp(uri, kPrefix.data(), kPrefix.size()) == 0;
}

}  // namespace orlu::platform::desktop
