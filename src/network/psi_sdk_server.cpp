/*
 * Serves the local SDK endpoint. Start makes the listener and spawns an accept loop. Each admitted
 * connection (same user id, a known process id, within the total and per-process limits) gets its
 * own task. That task reads lines, decodes each one, runs the handler registered for its action
 * and writes back one response line. The server and all its tasks share one State through
 * shared_ptr, so the state outlives the server object. `mu` guards the start and stop flags and
 * the live sets, while the atomic stop flag is read without it. Stop shuts down every live
 * connection and wakes the listener but does not wait for the tasks.
 */
#include "network/psi_sdk_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/clock.h"
#include "base/tasks.h"
#include "platform/local_socket.h"

namespace orlu {

namespace {

// Bytes asked of the connection per read; a line may still grow to kPsiSdkMaxLine across many
// chunks.
constexpr std::size_t kReadChunk = 64 * 1024;

// A line of only white space trims to empty, and serve skips it without any response.
std::string_view trim_space(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

// An absent or null field leaves `out` empty. Any other non-string fails naming the field, e.g.
// "id": 7 gives: field "id" must be a string, not number.
Status read_text_field(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) return fail(fmt::format("field \"{}\" must be a string, not {}", key, it->type_name()));
  out = it->get<std::string>();
  return {};
}

// Checked on the raw text before parsing, so a deeply nested line is refused without building its
// tree.
constexpr std::size_t kMaxNesting = 256;

}  // namespace

// Turns "[json.exception.parse_error.101] parse error…" into "parse error…". A text without that
// tag, or with no "] " after it, is kept whole.
std::string sdk_decoder_text(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

Result<PsiSDKRequest> decode_sdk_request(std::string_view line) {
  Json j;
  if (json_nesting_exceeds(line, kMaxNesting)) return fail("nesting too deep");
  try {
    j = Json::parse(line);
  } catch (const std::exception& e) {
    return fail(sdk_decoder_text(e));
  }
  if (!j.is_object()) return fail(fmt::format("a request must be a JSON object, not {}", j.type_name()));
  PsiSDKRequest req;
  ORLU_RETURN_IF_ERROR(read_text_field(j, "id", req.id));
  ORLU_RETURN_IF_ERROR(read_text_field(j, "action", req.action));
  // The payload is set only when the key exists, so "payload": null reaches the handler as a
  // present JSON null, as PsiSDKHandler promises.
  if (auto it = j.find("payload"); it != j.end()) req.payload = std::move(*it);
  return req;
}

// A successful handler that answers null gives a response with no "data" key, and a failure with
// an empty message has no "error" key.
std::string encode_sdk_response(const PsiSDKResponse& response) {
  Json j = Json::object();
  j["id"] = response.id;
  j["success"] = response.success;
  if (!response.data.is_null()) j["data"] = response.data;
  if (!response.error.empty()) j["error"] = response.error;
  return to_text(j);
}

// ---------------------------------------------------------------- server

struct PsiSDKServer::State {
  explicit State(Options o) : options(std::move(o)) {}

  Options options;
  // Serve tasks read this map without the lock, which holds only because Register is called before
  // Start.
  std::map<std::string, PsiSDKHandler, std::less<>> handlers;  // written before Start only
  std::atomic<bool> stop_raised{false};

  std::mutex mu;  // guards the fields below
  bool started = false;
  bool stopped = false;
  std::filesystem::path path;
  // The accept loop keeps a plain reference to the listener, so it is never reset while the state
  // lives.
  std::unique_ptr<platform::LocalListener> listener;  // lives as long as the state
  // Raw pointers, so Stop can shut connections down; each one stays alive because its task holds
  // the shared_ptr until after the erase.
  std::set<platform::LocalConnection*> live;
  std::map<int, std::size_t> live_by_peer;  // live connections of each client process

  // A handler that throws is answered like a failing one, with the exception's text as the error.
  // An unknown name gives "unknown action: " plus the name.
  PsiSDKResponse dispatch(const std::string& id, const std::string& action, const std::optional<Json>& payload) const {
    auto it = handlers.find(action);
    if (it == handlers.end()) return {id, false, nullptr, fmt::format("unknown action: {}", action)};
    try {
      auto result = it->second(payload);
      if (!result) return {id, false, nullptr, result.error().message};
      return {id, true, std::move(*result), {}};
    } catch (const std::exception& e) {
      return {id, false, nullptr, e.what()};
    }
  }

  // When encoding fails, the client gets no line for that request. A failed write is not reported;
  // the next read ends the loop.
  void write_response(platform::LocalConnection& conn, const PsiSDKResponse& response) const {
    std::string text;
    try {
      text = encode_sdk_response(response);
    } catch (const std::exception& e) {
      options.log.write(fmt::format("marshal error: {}", e.what()));
      return;
    }
    text += '\n';
    (void)conn.write_all(text);
  }

  // The first read waits min(first_line_limit, idle_limit), e.g. min(10 s, 5 min) = 10 s, and each
  // later read waits idle_limit. Any outcome other than a complete line (error, end, timeout,
  // overlong line) ends the connection.
  void serve(platform::LocalConnection& conn) const {
    platform::LineReader reader(kPsiSdkMaxLine, kReadChunk);
    std::string line;
    for (bool first = true;; first = false) {
      const auto limit = first ? std::min(options.first_line_limit, options.idle_limit) : options.idle_limit;
      auto read = reader.next(conn, line, std::chrono::steady_clock::now() + limit);
      if (!read || *read != platform::LineReader::Outcome::kLine) break;
      // Checked after each read, so a line that arrives after Stop is never dispatched.
      if (stop_raised) break;
      std::string_view text = trim_space(line);
      if (text.empty()) continue;
      auto req = decode_sdk_request(text);
      if (!req) {
        // The request could not be decoded, so its id is unknown and the response carries an empty
        // one.
        write_response(conn, {"", false, nullptr, "invalid JSON: " + req.error().message});
        continue;
      }
      write_response(conn, dispatch(req->id, req->action, req->payload));
    }
  }
};

PsiSDKServer::PsiSDKServer(Options options) : state_(std::make_shared<State>(std::move(options))) {}

// Stop only raises flags. Running tasks keep the state alive through their shared_ptr after the
// object is gone.
PsiSDKServer::~PsiSDKServer() { Stop(); }

void PsiSDKServer::Register(std::string action, PsiSDKHandler handler) {
  state_->handlers[std::move(action)] = std::move(handler);
}

PsiSDKResponse PsiSDKServer::dispatch(const std::string& id, const std::string& action,
                                      const std::optional<Json>& payload) const {
  return state_->dispatch(id, action, payload);
}

const platform::StderrLog& PsiSDKServer::log() const { return state_->options.log; }

std::size_t PsiSDKServer::live_connections() const {
  std::lock_guard lock(state_->mu);
  return state_->live.size();
}

std::filesystem::path PsiSDKServer::socket_path() const {
  std::lock_guard lock(state_->mu);
  return state_->path;
}

// `started` is set before listening, so a Start whose listen failed cannot be tried again on the
// same object.
Status PsiSDKServer::Start() {
  auto st = state_;
  std::filesystem::path path;
  {
    std::lock_guard lock(st->mu);
    if (st->started || st->stopped) return fail("the SDK endpoint cannot be started again");
    st->started = true;
    path = st->options.socket_path;
    if (path.empty()) {
      auto p = platform::local_socket_path(kPsiSdkSocketName);
      if (!p) return std::unexpected(p.error());
      path = *p;
    }
    auto listener = platform::LocalListener::listen(path);
    if (!listener) return std::unexpected(listener.error());
    st->listener = std::move(*listener);
    st->path = path;
  }
  // Logged after the lock is released; `path` is a local copy.
  st->options.log.write(fmt::format("listening on {}", path.string()));
  process_tasks().spawn([st] {
    // Decided once for the loop: the configured user, else the one this process runs as.
    unsigned admitted = st->options.peer_uid.value_or(platform::current_uid());
    platform::LocalListener& listener = *st->listener;
    while (!st->stop_raised) {
      auto conn = listener.accept();
      if (!conn) {
        // An accept failure caused by Stop's wake ends the loop. Other failures are logged and
        // retried after 50 ms, so a repeating error does not spin.
        if (st->stop_raised) break;
        st->options.log.write(fmt::format("accept error: {}", conn.error().message));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      auto uid = conn->peer_uid();
      if (!uid || *uid != admitted) continue;  // closed unread
      auto pid = conn->peer_pid();
      if (!pid) continue;  // closed unread
      auto shared = std::make_shared<platform::LocalConnection>(std::move(*conn));
      {
        std::lock_guard lock(st->mu);
        // Checked under the lock that Stop also takes: a connection accepted while Stop runs is
        // never added after Stop has shut the live set down.
        if (st->stopped) break;
        if (st->live.size() >= st->options.max_connections) {
          st->options.log.write("too many connections: one closed unread");
          // Leaving the loop body drops `shared`, the only owner, so the refused connection gets
          // no task.
          continue;
        }
        std::size_t& of_peer = st->live_by_peer[*pid];
        if (of_peer >= st->options.max_connections_per_peer) {
          st->options.log.write(fmt::format("too many connections of process {}: one closed unread", *pid));
          continue;
        }
        ++of_peer;
        st->live.insert(shared.get());
      }
      // After serve returns, the connection frees its place in both counts. A process's entry is
      // erased at zero, so the map keeps only processes with live connections.
      process_tasks().spawn([st, shared, peer = *pid] {
        st->serve(*shared);
        {
          std::lock_guard lock(st->mu);
          st->live.erase(shared.get());
          if (auto it = st->live_by_peer.find(peer); it != st->live_by_peer.end() && --it->second == 0) {
            st->live_by_peer.erase(it);
          }
        }
        // Closed after the lock is released, so closing does not hold up other tasks or Stop.
        shared->close();
      });
    }
    // Only the accept loop closes the listener, once it has left the loop.
    listener.close();
  });
  return {};
}

// Shutting each live connection down makes its blocked read return, so its task ends. Waking the
// listener ends the accept loop; nothing here waits for either.
void PsiSDKServer::Stop() {
  auto& st = *state_;
  std::lock_guard lock(st.mu);
  if (st.stopped) return;
  st.stopped = true;
  st.stop_raised = true;
  for (auto* conn : st.live) conn->shutdown();
  if (st.listener) st.listener->wake();
}

std::unique_ptr<PsiSDKServer> NewPsiSDKServer() { return std::make_unique<PsiSDKServer>(PsiSDKServer::Options{}); }

// The time is the local clock at the call, in RFC 3339.
Json psiSdkPing() {
  Json out = Json::object();
  out["status"] = "ok";
  out["app"] = "velmora-psi";
  out["time"] = local_rfc3339(now());
  return out;
}

}  // namespace orlu
