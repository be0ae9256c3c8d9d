#pragma once
// A client of the local SDK endpoint for tests, with a time limit on every read.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"
#include "platform/local_socket.h"

namespace orlu::testing {

class SdkClient {
 public:
  explicit SdkClient(const std::filesystem::path& path) {
    auto c = platform::connect_local(path);
    if (!c) throw std::runtime_error(c.error().message);
    conn_ = std::move(*c);
    (void)conn_.set_timeouts(std::chrono::seconds{5});
  }
  // A write to a connection the server closed fails; the read after it tells.
  void send(std::string_view text) { (void)conn_.write_all(text); }
  // The next response line; empty when the server closed the connection first.
  std::string read_line() {
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      char chunk[4096];
      auto n = conn_.read_some(chunk, sizeof chunk);
      if (!n || *n == 0) return {};
      buf_.append(chunk, *n);
    }
  }
  // Sends one request line and answers the response, null when none came.
  Json call(std::string_view line) {
    send(std::string(line) + "\n");
    std::string answer = read_line();
    return answer.empty() ? Json() : Json::parse(answer);
  }
  Json request(const Json& req) { return call(to_text(req)); }

 private:
  platform::LocalConnection conn_;
  std::string buf_;
};

}  // namespace orlu::testing
