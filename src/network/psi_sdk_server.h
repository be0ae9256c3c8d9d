#pragma once
// The local SDK endpoint: other programs of the same user send one JSON
// request per line over a local socket and get one JSON response per line,
// in order. Actions are registered by name before Start.
#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "platform/stderr_log.h"

namespace orlu {

// An action: takes the request's payload as sent (nothing when the request
// has no "payload" key; JSON null when it says null) and answers a result or
// an error whose message is the response's "error".
using PsiSDKHandler = std::function<Result<Json>(const std::optional<Json>& payload)>;

struct PsiSDKRequest {
  std::string id;
  std::string action;
  std::optional<Json> payload;
};

struct PsiSDKResponse {
  std::string id;
  bool success = false;
  Json data;          // left out when null
  std::string error;  // left out when empty
};

// The JSON decoder's text of `e`, without the library's "[json.exception…] " tag.
std::string sdk_decoder_text(const std::exception& e);

// One line of a request; fails with the decoder's text.
[[nodiscard]] Result<PsiSDKRequest> decode_sdk_request(std::string_view line);
// The compact JSON text of a response, fields in the order id, success, data, error.
std::string encode_sdk_response(const PsiSDKResponse& response);

inline constexpr std::size_t kPsiSdkMaxLine = 1 << 20;  // bytes, line end included
// Connections served at once; more are closed unread, so that clients that
// connect and stay silent cannot hold a thread each without end.
inline constexpr std::size_t kPsiSdkMaxConnections = 32;
// Connections of one client process served at once; more are closed unread,
// so that one process cannot take every place.
inline constexpr std::size_t kPsiSdkMaxConnectionsPerPeer = 8;
// A new connection that completes no line for this long is closed.
inline constexpr std::chrono::milliseconds kPsiSdkFirstLineLimit = std::chrono::seconds(10);
// A connection that completes no further line for this long is closed.
inline constexpr std::chrono::milliseconds kPsiSdkIdleLimit = std::chrono::minutes(5);
inline constexpr std::string_view kPsiSdkSocketName = "velmora-psi-sdk";

class PsiSDKServer {
 public:
  struct Options {
    std::filesystem::path socket_path;  // empty: "velmora-psi-sdk.sock" in the runtime folder
    std::optional<unsigned> peer_uid;   // the user admitted; none: the user this process runs as
    std::size_t max_connections = kPsiSdkMaxConnections;
    std::size_t max_connections_per_peer = kPsiSdkMaxConnectionsPerPeer;
    std::chrono::milliseconds first_line_limit = kPsiSdkFirstLineLimit;
    std::chrono::milliseconds idle_limit = kPsiSdkIdleLimit;
    platform::StderrLog log{"[psi-sdk] "};
  };

  explicit PsiSDKServer(Options options);
  ~PsiSDKServer();
  PsiSDKServer(const PsiSDKServer&) = delete;
  PsiSDKServer& operator=(const PsiSDKServer&) = delete;

  // Stores `handler` under `action`, replacing an earlier one. Call before Start.
  void Register(std::string action, PsiSDKHandler handler);

  // Listens and serves clients on background tasks. Fails, serving nothing,
  // when the socket cannot be made (another live process serves it) or when
  // the server was started or stopped before.
  [[nodiscard]] Status Start();

  // Stops accepting and ends every connection; later calls do nothing.
  void Stop();

  // Runs the action's handler; an unknown action and a failing handler give
  // a response with success false.
  PsiSDKResponse dispatch(const std::string& id, const std::string& action, const std::optional<Json>& payload) const;

  const platform::StderrLog& log() const;
  // The connections served now: each holds its place until its own worker
  // has seen it end, which may be a little after the client closed it.
  std::size_t live_connections() const;
  // The socket path once started.
  std::filesystem::path socket_path() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A server with the default options and an empty action table.
std::unique_ptr<PsiSDKServer> NewPsiSDKServer();

// "psi.ping": {status "ok", app "velmora-psi", time: now in RFC 3339}.
Json psiSdkPing();

}  // namespace orlu
