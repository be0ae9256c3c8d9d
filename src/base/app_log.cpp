#include "base/app_log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/config_dir.h"
#include "base/files.h"

namespace orlu {

namespace fs = std::filesystem;

namespace {

struct LogFile {
  std::mutex mu;
  std::FILE* file = nullptr;
  std::string date;  // YYYYMMDD of the open file
  fs::path folder;   // the log folder the open file lies in
};

LogFile& psi_log_file() {
  static auto* log = new LogFile();  // kept open until the process ends
  return *log;
}

// Opens today's file unless it is open already. Called with the mutex held.
void psiLogEnsureFile(LogFile& log, const std::string& today) {
  fs::path folder = psiConfigDir() / "logs";
  if (log.file != nullptr && log.date == today && log.folder == folder) return;
  if (log.file != nullptr) std::fclose(log.file);
  log.file = nullptr;
  log.date.clear();
  if (!make_dirs(folder)) return;
  fs::path path = folder / ("psi-" + today + ".log");
  std::error_code ec;
  bool existed = fs::exists(path, ec);
  log.file = std::fopen(path.c_str(), "ae");
  if (log.file == nullptr) return;
  if (!existed) fs::permissions(path, fs::perms(0644), fs::perm_options::replace, ec);
  log.date = today;
  log.folder = folder;
}

}  // namespace

void psi_log_line(std::string_view message) {
  LogFile& log = psi_log_file();
  std::lock_guard lock(log.mu);
  SystemTime t = now();
  psiLogEnsureFile(log, local_date_digits(t));
  std::string line = local_log_stamp(t);
  line += ' ';
  line.append(message);
  line += '\n';
  if (log.file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), log.file);
    std::fflush(log.file);
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace orlu
