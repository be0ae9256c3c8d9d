#pragma once
// Calls from the page: `window.webkit.messageHandlers.psi.postMessage({name, args})`
// returns a Promise that resolves to the answer's JSON text or rejects with
// the error text. Answers may come from any thread, later, exactly once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "base/error.h"
#include "base/json.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/main_thread.h"

namespace orlu::platform::desktop {

inline constexpr const char* kMessageHandler = "psi";

struct PageCall {
  std::string name;
  Json args;  // always an array
};

// Reads a message of the page: an object with a non-empty string `name` and
// an optional array `args` (absent or null means no arguments).
Result<PageCall> parse_page_call(std::string_view json_text);

class ScriptBridge {
 public:
  ScriptBridge(std::shared_ptr<MainThread> main, const DesktopCallbacks& callbacks);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Main thread: registers the message handler on `manager`.
  bool attach(WebKitUserContentManager* manager);

  // Main thread, while the window closes: rejects every unanswered call.
  void reject_pending(const char* reason);

 private:
  struct Pending {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void answer(std::uint64_t id, bool ok, const std::string& text);

  std::shared_ptr<MainThread> main_;
  const DesktopCallbacks& callbacks_;
  WebKitUserContentManager* manager_ = nullptr;
  std::map<std::uint64_t, Pending> pending_;  // main thread only
  std::uint64_t next_id_ = 0;
};

}  // namespace orlu::platform::desktop
