/*
 * Snapshots the open book into a per-book folder and prunes old snapshots, driven by a
 * PeriodicTask thread. psiAutoLocalBackupOnce finds the book's registry entry and names the target
 * from the cleaned name, the auto mark and a time stamp. It writes either a sealed snapshot or a
 * plain one through a temporary file and a rename, then prunes. PeriodicTask owns one thread and a
 * shared Control block, and stop takes both out under its own mutex before signalling and joining.
 */
#include "books/auto_backup.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "books/book_snapshot.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempPrefix = ".tmp_";
constexpr std::string_view kAutoMark = "_auto_";
// 8 digits, an underscore and 6 digits make 15 characters.
constexpr std::size_t kStampSize = 15;  // YYYYMMDD_HHMMSS

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stamp of a snapshot file name; empty when the name is not one.
std::string_view snapshot_stamp(std::string_view name) {
  // Temporary snapshots never count, so pruning cannot delete one still being written.
  if (name.starts_with(kTempPrefix)) return {};
  std::string_view base = name;
  if (base.ends_with(".dbenc")) {
    base.remove_suffix(6);
  } else if (base.ends_with(".db")) {
    base.remove_suffix(3);
  } else {
    return {};
  }
  if (base.size() < kAutoMark.size() + kStampSize) return {};
  std::string_view stamp = base.substr(base.size() - kStampSize);
  // For "shop_auto_YYYYMMDD_HHMMSS.db" the base loses ".db", its last 15 characters are the stamp
  // and the 6 before them must be "_auto_"; a base shorter than 21 characters is rejected.
  std::string_view mark = base.substr(base.size() - kStampSize - kAutoMark.size(), kAutoMark.size());
  if (mark != kAutoMark || stamp[8] != '_' || !all_digits(stamp.substr(0, 8)) || !all_digits(stamp.substr(9))) {
    return {};
  }
  return stamp;
}

// A plain book's snapshot: written under a temporary name of its own in the
// book's folder, then renamed into place.
Status plain_snapshot(db::Queryer& db, const fs::path& dir, const std::string& stamp, const fs::path& target) {
  const fs::path temp_path = dir / (std::string(kTempPrefix) + stamp + ".db");
  auto created = platform::create_new_file(temp_path);
  if (!created) return fail("生成数据库快照失败: " + created.error().message);
  // A false answer means the temporary name is already taken, and the snapshot is refused.
  if (!*created) return fail(fmt::format("快照目标已存在: {}", temp_path.string()));
  ScopedFile temp(temp_path);
  ORLU_RETURN_IF_ERROR(sqliteSnapshot(db, temp.path()));
  if (auto moved = platform::replace_file(temp.path(), target); !moved) {
    return fail("保存备份失败: " + moved.error().message);
  }
  temp.release();
  return {};
}

}  // namespace

fs::path psiAutoBackupsDir(const fs::path& data_dir) { return data_dir / "psi" / "auto_backups"; }

Status psiAutoLocalBackupOnce(const fs::path& data_dir, const platform::StderrLog& log) {
  OpenBookRef book = current_book_ref();
  // No open book is not an error: the run does nothing.
  if (!book.db) return {};
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(book.tenant_id);
  if (entry == nullptr) return fail("当前账套信息不存在");

  const fs::path dir = psiAutoBackupsDir(data_dir) / std::to_string(book.tenant_id);
  if (auto made = make_dirs(dir); !made) return fail("创建备份目录失败: " + made.error().message);
  const std::string stamp = backup_stamp(now());
  const fs::path target =
      dir / (sanitizeFileName(entry->name) + std::string(kAutoMark) + stamp + (book.key ? ".dbenc" : ".db"));
  std::error_code ec;
  if (fs::exists(target, ec)) return fail(fmt::format("快照目标已存在: {}", target.string()));
  if (book.key) {
    ORLU_RETURN_IF_ERROR(sealed_snapshot(*book.db, *book.key, target));
    // The stored file catches up with the copy just made.
    (void)seal_back_open_book();
  } else {
    ORLU_RETURN_IF_ERROR(plain_snapshot(*book.db, dir, stamp, target));
  }
  // A pruning failure is only logged, since the snapshot itself already succeeded.
  if (auto pruned = pruneOldBackups(dir, kAutoBackupsKept); !pruned) {
    log.write("清理旧备份失败: " + pruned.error().message);
  }
  return {};
}

Status pruneOldBackups(const fs::path& folder, std::size_t keep) {
  // A keep of 0 disables pruning rather than deleting every snapshot.
  if (keep == 0) return {};
  struct Snapshot {
    std::string stamp;
    std::string name;
  };
  std::vector<Snapshot> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(fs_error_text("list", folder, ec));
  for (const auto& item : it) {
    std::error_code kind_ec;
    if (item.is_directory(kind_ec)) continue;
    std::string name = item.path().filename().string();
    std::string_view stamp = snapshot_stamp(name);
    if (!stamp.empty()) found.push_back({std::string(stamp), std::move(name)});
  }
  if (found.size() <= keep) return {};
  // Newest first by the stamp, so that files made under an earlier name of
  // the book age like the others.
  std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) {
    // Stamps are fixed-width digits, so string order is time order; equal stamps fall back to the
    // name so the order is total.
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.name > b.name;
  });
  // Entries from index keep on are the oldest; removal errors are ignored so one stuck file does
  // not stop the rest.
  for (std::size_t i = keep; i < found.size(); ++i) {
    std::error_code ignored;
    fs::remove(folder / found[i].name, ignored);
  }
  return {};
}

struct PeriodicTask::Control {
  std::mutex mu;
  std::condition_variable wake;
  bool stop = false;
};

bool PeriodicTask::start(std::function<void()> run, std::chrono::milliseconds period) {
  std::lock_guard lock(mu_);
  if (control_) return false;
  // A non-positive period becomes 1 ms so the schedule loop below always advances.
  if (period.count() <= 0) period = std::chrono::milliseconds(1);
  auto control = std::make_shared<Control>();
  control_ = control;
  // The thread holds its own shared_ptr to Control, so the block outlives control_ being cleared
  // by stop.
  thread_ = std::thread([control, run = std::move(run), period] {
    auto next = std::chrono::steady_clock::now() + period;
    for (;;) {
      {
        std::unique_lock wait(control->mu);
        // wait_until answers true only when stop was set, which ends the thread; a timeout with
        // stop still false falls through to run.
        if (control->wake.wait_until(wait, next, [&] { return control->stop; })) return;
      }
      run();
      const auto after = std::chrono::steady_clock::now();
      // Skips whole periods past now: with a 6 h period and a 13 h run begun at next = T, next
      // becomes T+18 h, so missed runs are dropped, not replayed.
      do {
        next += period;
      } while (next <= after);
    }
  });
  return true;
}

void PeriodicTask::stop() {
  std::shared_ptr<Control> control;
  std::thread thread;
  {
    std::lock_guard lock(mu_);
    // Both are taken out under mu_ and joined after it is released, so start and running do not
    // block behind a long run.
    control = std::exchange(control_, nullptr);
    thread = std::move(thread_);
  }
  if (!control) return;
  {
    std::lock_guard lock(control->mu);
    control->stop = true;
  }
  control->wake.notify_all();
  if (thread.joinable()) thread.join();
}

bool PeriodicTask::running() const {
  std::lock_guard lock(mu_);
  return control_ != nullptr;
}

namespace {

PeriodicTask& auto_backup_task() {
  static auto* task = new PeriodicTask();  // never destroyed: stopped at shut-down
  return *task;
}

}  // namespace

void PsiStartAutoLocalBackup(std::function<fs::path()> data_dir, std::chrono::milliseconds period) {
  auto run = [data_dir = std::move(data_dir)] {
    static const platform::StderrLog log("[backup] ");
    if (auto done = psiAutoLocalBackupOnce(data_dir(), log); !done) {
      log.write("自动本地备份失败: " + done.error().message);
    }
  };
  (void)auto_backup_task().start(std::move(run), period);
}

void stop_auto_local_backup() { auto_backup_task().stop(); }

bool auto_local_backup_running() { return auto_backup_task().running(); }

}  // namespace orlu::books
