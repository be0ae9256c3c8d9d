/*
 * Turns messages from the page into calls of the host's `call` callback, and routes each answer
 * back to the Promise the page is waiting on. handle() checks the message with parse_page_call and
 * stores the reply and its JavaScript context in pending_ under a fresh id. It then passes the
 * callback a respond function that may run on any thread. respond posts to the main loop, where
 * answer() looks up the id, replies and drops both references. reject_pending() and the destructor
 * answer every call still waiting.
 */
#include "platform/desktop/script_bridge.h"

#include <atomic>
#include <exception>
#include <utility>

#include "platform/desktop/gtk_text.h"

namespace orlu::platform::desktop {

Result<PageCall> parse_page_call(std::string_view json_text) {
  // The last argument false makes parsing return a discarded value instead of throwing, so an
  // empty text ends in the first failure below.
  Json message = Json::parse(json_text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return fail("无效的调用: 消息必须是对象");
  auto name = message.find("name");
  if (name == message.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return fail("无效的调用: 缺少调用名称");
  }
  PageCall call{name->get<std::string>(), Json::array()};
  // An absent or null `args` keeps the empty array set above, so callers always receive an array.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_array()) return fail("无效的调用: " + call.name + " 的参数必须是数组");
    call.args = std::move(*args);
  }
  return call;
}

ScriptBridge::ScriptBridge(std::shared_ptr<MainThread> main, const DesktopCallbacks& callbacks)
    : main_(std::move(main)), callbacks_(callbacks) {}

ScriptBridge::~ScriptBridge() {
  reject_pending("窗口已关闭");
  if (manager_ != nullptr) {
    // Disconnecting before the unref stops the signal from reaching this bridge through the `this`
    // it was connected with.
    g_signal_handlers_disconnect_by_data(manager_, this);
    g_object_unref(manager_);
  }
}

bool ScriptBridge::attach(WebKitUserContentManager* manager) {
  manager_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&ScriptBridge::on_message), this);
  return webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler, nullptr) !=
         FALSE;
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  static_cast<ScriptBridge*>(self)->handle(value, reply);
  return TRUE;  // answered now or later
}

void ScriptBridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(value);
  gchar* json = jsc_value_to_json(value, 0);
  // A failed conversion leaves an exception on the context, and it is cleared here. The empty text
  // then fails parsing with an error message to the page.
  if (json == nullptr) jsc_context_clear_exception(context);  // e.g. undefined or a cyclic object
  Result<PageCall> call = parse_page_call(json != nullptr ? std::string_view(json) : std::string_view());
  g_free(json);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, valid_utf8(call.error().message).c_str());
    return;
  }
  if (!callbacks_.call) {
    webkit_script_message_reply_return_error_message(reply, valid_utf8("未知的调用: " + call->name).c_str());
    return;
  }

  // Ids start at 1 and only grow. A late answer for a call that was already rejected therefore
  // finds nothing in pending_ and is ignored.
  const std::uint64_t id = ++next_id_;
  // Both references are kept until answer() releases them, because the reply is finished after
  // handle() has returned.
  pending_.emplace(id, Pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))});

  // The answer may come from any thread; the first one counts. Once the
  // window has closed the main loop refuses it and it is dropped here.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto main = main_;
  auto respond = [this, main, id, answered](bool ok, std::string text) {
    if (answered->exchange(true)) return;
    // The posted task touches the bridge only when it runs on the main loop. A refused task does
    // nothing.
    main->post([this, id, ok, text = std::move(text)](bool on_main_loop) {
      if (on_main_loop) answer(id, ok, text);
    });
  };
  // An exception from the callback becomes an error answer. If the callback had already answered,
  // the atomic flag makes respond ignore it.
  try {
    callbacks_.call(std::move(call->name), std::move(call->args), respond);
  } catch (const std::exception& e) {
    respond(false, e.what());
  } catch (...) {
    respond(false, "调用失败");
  }
}

void ScriptBridge::answer(std::uint64_t id, bool ok, const std::string& text) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  // The entry is copied and erased before the reply goes out. The references taken in handle() are
  // released after it.
  Pending p = it->second;
  pending_.erase(it);
  std::string valid = valid_utf8(text);
  if (ok) {
    JSCValue* value = jsc_value_new_string(p.context, valid.c_str());
    webkit_script_message_reply_return_value(p.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(p.reply, valid.c_str());
  }
  webkit_script_message_reply_unref(p.reply);
  g_object_unref(p.context);
}

void ScriptBridge::reject_pending(const char* reason) {
  while (!pending_.empty()) answer(pending_.begin()->first, false, reason);
}

}  // namespace orlu::platform::desktop
