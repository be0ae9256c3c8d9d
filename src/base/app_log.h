#pragma once
// The application log: one file a day, "psi-YYYYMMDD.log" in the folder
// "logs" of the configuration folder, each line "YYYY-MM-DD HH:MM:SS.mmm
// message", echoed to standard output. Lines are serialised by the log's own
// mutex; write failures are ignored.
#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace orlu {

// Writes one line with the current local time.
void psi_log_line(std::string_view message);

// psiLog("[datadir] 数据目录已迁移: {} -> {}", from, to)
template <class... Args>
void psiLog(fmt::format_string<Args...> format, Args&&... args) {
  psi_log_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace orlu
