#pragma once
// The connected client of the partner-contacts application: one request
// line {"id","action","payload"} and one reply line {"id","success","data",
// "error"} over the application's local socket, opened lazily and dropped on
// every transport failure so that the next call opens it anew.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "network/crm_client.h"
#include "platform/local_socket.h"

namespace orlu {

// The application's socket in the runtime folder: "velmora-crm-sdk.sock".
inline constexpr std::string_view kCrmSdkSocketName = "velmora-crm-sdk";

struct CrmSDKOptions {
  // The folder of the socket; empty: the runtime folder. A folder given here
  // must belong to `uid` (see platform::user_socket_dir).
  std::filesystem::path socket_dir;
  // The user the folder and the serving application must run as.
  unsigned uid = platform::current_uid();
  std::chrono::milliseconds dial_limit{2000};
  std::chrono::milliseconds write_limit{5000};
  std::chrono::milliseconds read_limit{10000};
  std::size_t first_buffer = 64 * 1024;
  std::size_t max_line = 1 << 20;  // bytes, line feed included
};

class CrmSDK final : public CrmClient {
 public:
  explicit CrmSDK(CrmSDKOptions options = {}) : options_(std::move(options)) {}

  // One request and its reply, under the client's mutex for the whole call.
  // A null payload is sent as {}. Failures: "crm_sdk: unavailable: dial: …"
  // (unavailable) when the socket does not open; "crm_sdk: write: …",
  // "crm_sdk: read: …" and "crm_sdk: connection closed" drop the connection;
  // "crm_sdk: unmarshal response: …" and "crm_sdk: <action>: <error>" keep it.
  CrmResult Call(std::string_view action, const Json& payload) override;
  // True when a connection is open or one opens now; writes no log line.
  bool Connected() override;

 private:
  // Opens the connection when none is; answers the cause of a failure.
  std::optional<std::string> dial_locked();
  CrmResult drop(std::string text);

  CrmSDKOptions options_;
  std::mutex mu_;
  std::optional<platform::LocalConnection> conn_;
  std::atomic<std::int64_t> seq_{0};
};

}  // namespace orlu
