#pragma once
// The client of the partner-contacts application's local socket, seen from
// the rest of the program: one process-wide client, the socket client of
// crm_sdk.h unless tests install another.
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"

namespace orlu {

// The text that every failure to reach the application starts with.
inline constexpr std::string_view kCrmUnavailable = "crm_sdk: unavailable";

// A failed call: `unavailable` when the application could not be reached
// (the socket did not open), false for a write, read, decoding or refusal.
struct CrmError {
  bool unavailable = false;
  std::string text;
};
using CrmResult = std::expected<Json, CrmError>;

class CrmClient {
 public:
  virtual ~CrmClient() = default;
  // Sends one request and answers the reply's `data`. Whether calls of
  // several threads wait for each other is the client's own: the socket
  // client (CrmSDK) holds its lock for the whole call, one call at a time.
  virtual CrmResult Call(std::string_view action, const Json& payload) = 0;
  // Whether a connection is open or can be opened now.
  virtual bool Connected() = 0;
};

// The process's client, made on first use and kept for the life of the process.
std::shared_ptr<CrmClient> crmClient();
// Installs `client` as the process's client (nullptr: a new socket client with
// the default settings) and answers the one it replaces; for tests.
std::shared_ptr<CrmClient> install_crm_client(std::shared_ptr<CrmClient> client);

// The throttled log note that the application is not running: at most one
// line "[crm] CRM 未运行，已静默降级 action=" + the action + " err=" + the
// error's text per 10 minutes. It has a mutex of its own, held while the
// line is written, so it is taken before the application log's.
class CrmUnavailableLog {
 public:
  static constexpr std::chrono::seconds kEvery{600};
  // Writes the line when none was written yet or at least kEvery has passed
  // since the last one (or the clock was set back before it); answers
  // whether it wrote.
  bool note(std::string_view action, std::string_view error);

 private:
  std::mutex mu_;
  std::optional<SystemTime> last_;
};

// The note shared by every caller of the process's client.
void crmLogUnavailable(std::string_view action, std::string_view error);

}  // namespace orlu
