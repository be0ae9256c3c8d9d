#pragma once
// A stand-in for the partner-contacts application: it listens on a local
// socket, reads request lines and answers each with the next scripted reply
// (by default a success echoing the request's id). A reply scripted as
// silent is never sent; the server then waits for the next line or the end
// of the connection.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "platform/local_socket.h"

namespace orlu::testing {

class CrmTestServer {
 public:
  // Listens at `folder`/velmora-crm-sdk.sock. Going away ends the connection
  // being served, as a quitting application does.
  explicit CrmTestServer(const std::filesystem::path& folder);
  ~CrmTestServer();
  CrmTestServer(const CrmTestServer&) = delete;
  CrmTestServer& operator=(const CrmTestServer&) = delete;

  // The bytes of the next reply, sent as they are (line end included).
  void reply_raw(std::string bytes);
  void reply(const Json& reply) { reply_raw(to_text(reply) + "\n"); }
  // The next request gets no reply.
  void stay_silent();

  // The request lines received so far, decoded (a line that does not decode
  // is kept as a string).
  std::vector<Json> requests();
  // Waits (at most a few seconds) until `n` requests came; answers them.
  std::vector<Json> wait_requests(std::size_t n);
  // Connections accepted, and those whose client has gone.
  int accepted();
  // Waits (at most a few seconds) until `n` connections have ended.
  bool wait_ended(int n);
  // Every byte received on any connection.
  std::size_t bytes_received();

 private:
  void serve();

  std::unique_ptr<platform::LocalListener> listener_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::optional<std::string>> script_;  // nullopt: silent
  std::vector<Json> requests_;
  int accepted_ = 0;
  int ended_ = 0;
  std::size_t bytes_ = 0;
  bool stopping_ = false;
  platform::LocalConnection* current_ = nullptr;  // the connection being served
  std::thread thread_;
};

}  // namespace orlu::testing
