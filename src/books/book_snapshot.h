#pragma once
// Consistent copies of an open book's database and the checks that tell a
// book file of this program from any other file. Manual and automatic
// backups and the restores build on these.
#include <filesystem>
#include <span>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "books/sealed_file.h"
#include "db/queryer.h"

namespace orlu::books {

// The stamp of a backup file name: the local date and time as
// YYYYMMDD_HHMMSS (20260301_090500).
std::string backup_stamp(SystemTime t);

// Writes a consistent copy of the live database `db` to `target` with
// "VACUUM INTO", as of one read transaction, while others may be writing,
// and flushes it to the disk. `target` must not exist, or be an empty file
// (a private temporary file made for it). Failures: "快照目标已存在: " with
// the target's path, "生成数据库快照失败: " with the database's or the disk's
// error.
[[nodiscard]] Status sqliteSnapshot(db::Queryer& db, const std::filesystem::path& target);

// A snapshot of `db` sealed under `key` into `target` (replaced whole). The
// plain snapshot lives only in a private temporary file, removed on every
// way out. Failures: those of sqliteSnapshot ("生成数据库快照失败: " also when
// the temporary file cannot be made), or "加密备份失败: " with the reason the
// sealed copy could not be written or put in place.
[[nodiscard]] Status sealed_snapshot(db::Queryer& db, std::span<const std::uint8_t> key,
                                     const std::filesystem::path& target);

// Creates a new empty file beside `target` under a temporary name of its own
// (temp_name_beside), and "<that name>.tmp" as well, for a writer that goes
// through such a file; answers the first. Nothing else is touched.
[[nodiscard]] Result<std::filesystem::path> reserve_temp_beside(const std::filesystem::path& target);

// Checks that `path` is a sound book database of this program (opens
// read-only, passes SQLite's quick check, has the company table) and answers
// its company name, empty when it has none. Failure: "所选文件不是有效的账套数据库".
// Opening a write-ahead-journal file may leave "-wal" and "-shm" files
// beside it: look only at copies of your own.
[[nodiscard]] Result<std::string> inspect_book_file(const std::filesystem::path& path);

// Checks that the sealed file `path` unseals under `key` into a book
// database of this program. Failures: "所选文件无法用本账套的密码解密",
// "所选文件不是有效的账套数据库".
[[nodiscard]] Status inspect_sealed_book_file(const std::filesystem::path& path, std::span<const std::uint8_t> key);

// A file removed, with its "-wal" and "-shm" files, when the object goes
// away, unless released.
class ScopedFile {
 public:
  explicit ScopedFile(std::filesystem::path path = {}) : path_(std::move(path)) {}
  ~ScopedFile();
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace orlu::books
