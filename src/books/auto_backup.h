#pragma once
// Automatic local backups: while the program runs, a background task
// snapshots the open book every 6 hours into "psi/auto_backups/<book id>" of
// the data folder ("<cleaned name>_auto_YYYYMMDD_HHMMSS.db", or ".dbenc"
// sealed under the book's key for a sealed book) and keeps the 10 newest.
// At most one task runs in a process; it stops at shut-down.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/error.h"
#include "platform/stderr_log.h"

namespace orlu::books {

inline constexpr std::chrono::milliseconds kAutoBackupPeriod = std::chrono::hours(6);
inline constexpr std::size_t kAutoBackupsKept = 10;

// "auto_backups" in "psi" of the data folder (not created).
std::filesystem::path psiAutoBackupsDir(const std::filesystem::path& data_dir);

// One snapshot of the open book, then pruning of its folder (a pruning
// failure goes to `log` only). Does nothing when no book is open. Failures:
// the registry's, "当前账套信息不存在", "创建备份目录失败: " with the disk's
// error, "快照目标已存在: " with the path already taken, those of the
// snapshot ("生成数据库快照失败: ...", "加密备份失败: ...", see
// book_snapshot.h) and "保存备份失败: " with the error of the rename into
// place. A sealed book's plain snapshot never enters the
// backup folder: it lives in a private temporary file until it is sealed.
[[nodiscard]] Status psiAutoLocalBackupOnce(const std::filesystem::path& data_dir, const platform::StderrLog& log);

// Deletes the snapshot files of `folder` beyond the `keep` newest by their
// time stamp. Only snapshot files count ("*_auto_YYYYMMDD_HHMMSS.db" or
// ".dbenc"); temporary snapshots and other files are never deleted.
[[nodiscard]] Status pruneOldBackups(const std::filesystem::path& folder, std::size_t keep);

// A task that calls `run` every `period`, the first time one period after
// its start. Runs never overlap; periods missed during a long run are not
// made up.
class PeriodicTask {
 public:
  PeriodicTask() = default;
  ~PeriodicTask() { stop(); }
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

  // Starts the task; false (and nothing changes) when it is already running.
  bool start(std::function<void()> run, std::chrono::milliseconds period);
  // Stops the task, waiting for a run under way; it can then start again.
  void stop();
  bool running() const;

 private:
  struct Control;
  mutable std::mutex mu_;
  std::shared_ptr<Control> control_;
  std::thread thread_;
};

// Starts the process's automatic backup task (a second request while it
// runs does nothing). `data_dir` is asked at each run, so that a moved data
// folder is followed. Failures of a run go to the standard-error log as
// "[backup] 自动本地备份失败: " and the failure's text.
void PsiStartAutoLocalBackup(std::function<std::filesystem::path()> data_dir,
                             std::chrono::milliseconds period = kAutoBackupPeriod);
// Stops the task, waiting for a snapshot under way (shut-down).
void stop_auto_local_backup();
bool auto_local_backup_running();

}  // namespace orlu::books
