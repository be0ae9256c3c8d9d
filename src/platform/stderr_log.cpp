/*
 * Formats one log line per call: stamp, space, prefix and message, ending with a line feed unless
 * the message already has one. The line goes to the sink when one is set, else to standard error,
 * flushed at once.
 */
#include "platform/stderr_log.h"

#include <cstdio>

#include "base/clock.h"

namespace orlu::platform {

StderrLog::StderrLog(std::string prefix, Sink sink) : prefix_(std::move(prefix)), sink_(std::move(sink)) {}

void StderrLog::write(std::string_view message) const {
  std::string line = local_slash_stamp(now());
  line += ' ';
  line += prefix_;
  line.append(message);
  if (line.empty() || line.back() != '\n') line += '\n';
  if (sink_) {
    sink_(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orlu::platform
