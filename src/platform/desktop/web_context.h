#pragma once
// The WebKit context of the desktop window: website data in a fixed per-user
// folder, and the "orlu" scheme that serves the embedded interface.
#include <string>

#include <webkit2/webkit2.h>

namespace orlu::platform::desktop {

inline constexpr const char* kAppScheme = "orlu";
inline constexpr const char* kStartUri = "orlu://app/index.html";

// Folders of the page's stored data (localStorage and the like), shared by
// the main window and the POS window of the same user:
// $XDG_DATA_HOME/ORLU/webview (else ~/.local/share/ORLU/webview) and
// $XDG_CACHE_HOME/ORLU/webview (else ~/.cache/ORLU/webview).
std::string webview_data_dir();
std::string webview_cache_dir();

// A new context (full reference) with the data folders and the app scheme.
WebKitWebContext* create_web_context();

// Whether `uri` belongs to the embedded interface.
bool is_app_uri(const char* uri);

}  // namespace orlu::platform::desktop
