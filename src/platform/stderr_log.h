#pragma once
// The process's standard-error log, used by background tasks and the SDK
// endpoint: "YYYY/MM/DD HH:MM:SS " + prefix + message, one line each.
#include <functional>
#include <string>
#include <string_view>

namespace orlu::platform {

class StderrLog {
 public:
  // Receives each finished line (with its line feed); tests capture lines with it.
  using Sink = std::function<void(const std::string& line)>;

  explicit StderrLog(std::string prefix = {}, Sink sink = nullptr);

  void write(std::string_view message) const;

 private:
  std::string prefix_;
  Sink sink_;
};

}  // namespace orlu::platform
