/*
 * ScopedFile deletes its file and the file's journal files on destruction when its path is not
 * empty. This clears each scratch and staged file on every early return. sqliteSnapshot writes a
 * copy with VACUUM INTO and syncs it to disk. sealed_snapshot snapshots into a private temporary
 * file, seals that into a name reserved beside the target, then replaces the target with it.
 * inspect_book_file accepts a file that opens read-only, passes quick_check and has a tenant_info
 * table, and answers with its first company name. inspect_sealed_book_file first decrypts into a
 * scratch copy and inspects that.
 */
#include "books/book_snapshot.h"

#include <fmt/format.h>

#include "base/files.h"
#include "books/book_lock.h"
#include "books/current_book.h"
#include "db/database.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotABookFile = "所选文件不是有效的账套数据库";

}  // namespace

ScopedFile::~ScopedFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
  remove_journal_files(path_);
}

std::string backup_stamp(SystemTime t) {
  LocalTime l = to_local(t);
  return fmt::format("{:04d}{:02d}{:02d}_{:02d}{:02d}{:02d}", l.year, l.month, l.day, l.hour, l.minute, l.second);
}

Status sqliteSnapshot(db::Queryer& db, const fs::path& target) {
  std::error_code ec;
  // An existing empty regular file may be the target, such as the private temporary file
  // sealed_snapshot passes. Any other existing path fails instead of being overwritten.
  if (fs::exists(target, ec) && !(fs::is_regular_file(target, ec) && fs::file_size(target, ec) == 0)) {
    return fail(fmt::format("快照目标已存在: {}", target.string()));
  }
  // The file name goes in as a parameter, so that no quote in the path
  // reaches the statement's text.
  if (auto done = db.Exec("VACUUM INTO ?", {target.string()}); !done) {
    return fail("生成数据库快照失败: " + done.error().message);
  }
  // SQLite does not flush the copy it writes.
  if (auto synced = platform::sync_file(target); !synced) {
    return fail("生成数据库快照失败: " + synced.error().message);
  }
  return {};
}

Status sealed_snapshot(db::Queryer& db, std::span<const std::uint8_t> key, const fs::path& target) {
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_snap_"), ".db");
  if (!temp) return fail("生成数据库快照失败: " + temp.error().message);
  ScopedFile plain(*temp);
  ORLU_RETURN_IF_ERROR(sqliteSnapshot(db, plain.path()));
  // Sealed under a name of its own beside the target, then renamed into
  // place: no file of someone else's is touched on the way. The sealing
  // writes through "<name>.tmp", which is made ours first as well.
  auto staged = reserve_temp_beside(target);
  if (!staged) return fail("加密备份失败: " + staged.error().message);
  ScopedFile sealed_file(*staged);
  // Covers the ".tmp" companion that reserve_temp_beside created, so it is removed on every way
  // out.
  ScopedFile sealing(fs::path(staged->string() + ".tmp"));
  if (auto sealed = encryptDBFile(plain.path(), sealed_file.path(), key); !sealed) {
    return fail("加密备份失败: " + sealed.error().message);
  }
  if (auto placed = platform::replace_file(sealed_file.path(), target); !placed) {
    return fail("加密备份失败: " + placed.error().message);
  }
  sealed_file.release();
  return {};
}

Result<fs::path> reserve_temp_beside(const fs::path& target) {
  // Tries up to 16 names. A name already taken (create_new_file answering false) moves to the next
  // one, while an error fails at once. If the ".tmp" companion cannot be made new, the name just
  // created is removed again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path temp = temp_name_beside(target);
    auto made = platform::create_new_file(temp);
    if (!made) return std::unexpected(made.error());
    if (!*made) continue;
    auto beside = platform::create_new_file(fs::path(temp.string() + ".tmp"));
    if (beside && *beside) return temp;
    std::error_code ignored;
    fs::remove(temp, ignored);
    if (!beside) return std::unexpected(beside.error());
  }
  return fail(fs_error_text("create", target, std::make_error_code(std::errc::file_exists)));
}

Result<std::string> inspect_book_file(const fs::path& path) {
  auto db = db::Database::open_read_only(path.string());
  if (!db) return fail(kNotABookFile, db.error().message);
  auto check = (*db)->QueryRow("PRAGMA quick_check");
  auto table = (*db)->QueryRow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tenant_info'");
  auto company = (*db)->QueryRow("SELECT company_name FROM tenant_info ORDER BY id LIMIT 1");
  (*db)->close();
  // A failed or non-"ok" quick_check, or a missing tenant_info table, rejects the file. A file
  // without a company row is still accepted, with an empty name.
  if (!check || !*check || (*check)->get_text(0) != "ok") return fail(kNotABookFile);
  if (!table || !*table) return fail(kNotABookFile);
  if (!company || !*company) return std::string();
  return (*company)->get_text(0);
}

Status inspect_sealed_book_file(const fs::path& path, std::span<const std::uint8_t> key) {
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_restore_"), ".db");
  if (!temp) return std::unexpected(temp.error());
  ScopedFile plain(*temp);
  if (!decryptDBFile(path, plain.path(), key)) return fail("所选文件无法用本账套的密码解密");
  kill_point("restore-unsealed");
  auto inspected = inspect_book_file(plain.path());
  if (!inspected) return std::unexpected(inspected.error());
  return {};
}

}  // namespace orlu::books
