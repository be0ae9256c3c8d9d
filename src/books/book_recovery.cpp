#include "books/book_recovery.h"

#include "base/files.h"
#include "books/book_file_change.h"
#include "books/book_lock.h"
#include "books/book_snapshot.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "db/database.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

void remove_copy(const fs::path& working) {
  std::error_code ignored;
  fs::remove(working, ignored);
  remove_journal_files(working);
}

// Folds the journal a killed process left into the working copy.
Status fold_left_journal(const fs::path& working) {
  auto db = db::Database::open(working.string());
  if (!db) return std::unexpected(db.error());
  auto row = (*db)->QueryRow("PRAGMA wal_checkpoint(TRUNCATE)");
  (*db)->close();
  if (!row) return std::unexpected(row.error());
  if (!*row || (*row)->get_int(0) != 0) return fail("数据库日志未能并入数据库文件");
  return {};
}

// Whether `key` opens the stored file. Only a file that does not
// authenticate under the key counts as "no"; a scratch copy that cannot be
// made or written (a full temporary folder) is the disk's failure.
Result<bool> key_fits(const fs::path& stored, const Bytes& key) {
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_check_"), ".db");
  if (!temp) return fail("创建临时文件失败: " + temp.error().message);
  ScopedFile scratch(*temp);
  auto plain = decryptDBFile(stored, scratch.path(), key);
  if (plain) return true;
  if (is_wrong_key_failure(plain.error())) return false;
  return std::unexpected(plain.error());
}

// Removes the empty working copies of dead processes: made by an opening
// that was killed before it recorded them. A copy with content is only ever
// removed through its record, which may lie in another data folder.
void remove_empty_dead_copies(const fs::path& tmp) {
  std::error_code ec;
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_dead_process_file(it->path().filename().string(), kWorkingCopyPrefix)) continue;
    std::error_code size_ec;
    if (it->is_regular_file(size_ec) && fs::file_size(it->path(), size_ec) == 0 && !size_ec) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

Status seal_back_left_copy(const fs::path& data_dir, std::int64_t id, const std::optional<Bytes>& known_key) {
  const fs::path books_dir = psiTenantsDir(data_dir);
  auto record = read_working_record(books_dir, id);
  if (!record) {
    remove_working_record(books_dir, id);
    return {};
  }
  std::error_code ec;
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  bool present = fs::exists(record->working, ec);
  if (entry == nullptr || !record->ready || !present) {
    // A deleted book, or a copy that was never complete: the stored file
    // holds everything.
    remove_copy(record->working);
    remove_working_record(books_dir, id);
    return {};
  }
  const fs::path stored = book_file_path(data_dir, *entry);
  std::vector<Bytes> keys = record->keys;
  if (known_key) keys.push_back(*known_key);
  const Bytes* fitting = nullptr;
  for (const auto& key : keys) {
    auto fits = key_fits(stored, key);
    if (!fits) return fail("恢复遗留的工作副本失败: " + fits.error().message);
    if (*fits) {
      fitting = &key;
      break;
    }
  }
  if (fitting == nullptr) return fail(ErrorKind::invalid_input, kLeftCopyKeyMismatch);
  ORLU_RETURN_IF_ERROR(fold_left_journal(record->working));
  remove_journal_files(record->working);
  if (auto sealed = encryptDBFile(record->working, stored, *fitting); !sealed) {
    return fail("重新加密遗留的工作副本失败: " + sealed.error().message);
  }
  remove_copy(record->working);
  remove_working_record(books_dir, id);
  return {};
}

}  // namespace

Status recover_book(const fs::path& data_dir, std::int64_t id, const std::optional<Bytes>& known_key) {
  const fs::path books_dir = psiTenantsDir(data_dir);
  auto hold = BookHold::take(books_dir, id, true);
  if (!hold) return std::unexpected(hold.error());
  if (!*hold) return {};  // a live process has it
  // A working copy of this process's own open book is not left over.
  if (psiCurrentTenantID() == id) return finish_book_file_change(data_dir, id);
  ORLU_RETURN_IF_ERROR(finish_book_file_change(data_dir, id));
  return seal_back_left_copy(data_dir, id, known_key);
}

void recover_books(const fs::path& data_dir) {
  const fs::path books_dir = psiTenantsDir(data_dir);
  // Plain copies of sealed books that a killed process left in the temporary folder.
  std::error_code tmp_ec;
  const fs::path tmp = fs::temp_directory_path(tmp_ec);
  if (!tmp_ec) {
    remove_dead_process_files(
        tmp, {"psi_snap_", "psi_rekey_", "psi_check_", "psi_restore_", "psi_cloud_", "psi_cloud_restore_"});
  }
  remove_stale_temp_files(data_dir / "psi");
  remove_stale_temp_files(books_dir);
  remove_stale_temp_files(book_locks_dir(books_dir));
  std::error_code ec;
  for (fs::directory_iterator it(data_dir / "psi" / "auto_backups", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->is_directory(kind_ec)) remove_stale_temp_files(it->path());
  }
  if (auto cfg = psiLoadConfig(data_dir)) {
    for (const auto& entry : cfg->tenants) (void)recover_book(data_dir, entry.id);
  }
  for (std::int64_t id : recorded_working_copies(books_dir)) (void)recover_book(data_dir, id);
  if (!tmp_ec) remove_empty_dead_copies(tmp);
}

}  // namespace orlu::books
