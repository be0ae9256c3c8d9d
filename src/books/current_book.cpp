#include "books/current_book.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <mutex>

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

struct OpenBook {
  // Serialises closing, sealing back and re-keying, so that the stored file
  // of a sealed book is never read while it is being written. Taken before
  // `mu` and never while `mu` is held.
  std::mutex closing;
  // The leaf lock over the values below, held only to read or swap them.
  std::mutex mu;
  std::shared_ptr<db::Database> db;
  std::int64_t tenant_id = 0;
  std::string industry;  // empty until a book has been opened
  std::optional<SealedBook> sealed;
};

// An open book taken out of the process state, to be closed.
struct Taken {
  std::shared_ptr<db::Database> db;
  std::optional<SealedBook> sealed;
};

OpenBook& state() {
  static OpenBook s;
  return s;
}

void forget_key(Bytes& key) {
  if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
  key.clear();
}

// Folds a journal that the close left behind into the working copy, so that
// removing the journal loses no committed change.
Status fold_journal(const fs::path& working) {
  std::error_code ec;
  auto size = fs::file_size(wal_path(working), ec);
  if (ec || size == 0) return {};
  auto db = db::Database::open(working.string());
  if (!db) return std::unexpected(db.error());
  // Columns: busy, frames in the journal, frames copied into the file.
  auto row = (*db)->QueryRow("PRAGMA wal_checkpoint(PASSIVE)");
  (*db)->close();
  if (!row) return std::unexpected(row.error());
  if (!*row || (*row)->get_int(1) != (*row)->get_int(2)) return fail("数据库日志未能并入数据库文件");
  return {};
}

// Seals the working copy back into the stored file and removes the copy.
Status seal_back(SealedBook& sealed) {
  Status done = fold_journal(sealed.working_path);
  if (done) {
    remove_journal_files(sealed.working_path);
    done = encryptDBFile(sealed.working_path, sealed.stored_path, sealed.key);
  }
  if (done) {
    std::error_code ignored;
    fs::remove(sealed.working_path, ignored);
    remove_journal_files(sealed.working_path);
  } else {
    std::fputs(fmt::format("[psi-enc] 重新加密失败: {}\n", done.error().message).c_str(), stdout);
    std::fflush(stdout);
  }
  forget_key(sealed.key);
  return done;
}

// With `mu` held.
Taken take_locked(OpenBook& s) {
  s.tenant_id = 0;
  return Taken{std::exchange(s.db, nullptr), std::exchange(s.sealed, std::nullopt)};
}

// With `closing` held and `mu` not: closes the handle and seals a working
// copy back; the lock on the stored file goes with `taken`.
Status finish_close(Taken taken) {
  if (taken.db) taken.db->close();
  if (!taken.sealed) return {};
  return seal_back(*taken.sealed);
}

void publish(std::int64_t tenant_id, std::shared_ptr<db::Database> db, std::optional<SealedBook> sealed) {
  auto& s = state();
  std::lock_guard closing(s.closing);
  Taken previous;
  {
    std::lock_guard lock(s.mu);
    if (s.db != db || s.sealed) previous = take_locked(s);
    if (previous.db == db) previous.db = nullptr;
    s.db = std::move(db);
    s.tenant_id = s.db ? tenant_id : 0;
    s.sealed = std::move(sealed);
  }
  (void)finish_close(std::move(previous));
}

}  // namespace

Result<std::shared_ptr<db::Database>> psiGetDB() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (!s.db) return fail(kNoBookOpen);
  return s.db;
}

std::int64_t psiCurrentTenantID() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.tenant_id;
}

std::string currentIndustry() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.industry;
}

BookContext current_book_context() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return {s.db, s.industry};
}

OpenBookRef current_book_ref() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  OpenBookRef ref{s.db, s.tenant_id, std::nullopt};
  if (s.sealed) ref.key = s.sealed->key;
  return ref;
}

void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db) {
  publish(tenant_id, std::move(db), std::nullopt);
}

void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db, SealedBook sealed) {
  publish(tenant_id, std::move(db), std::move(sealed));
}

void set_current_industry(const std::string& industry_type) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.industry = industry_type.empty() ? "general" : industry_type;
}

std::shared_ptr<db::Database> take_current_book() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.tenant_id = 0;
  return std::exchange(s.db, nullptr);
}

std::optional<Bytes> current_sealed_key() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (!s.sealed) return std::nullopt;
  return s.sealed->key;
}

Status rekey_current_sealed_book(std::span<const std::uint8_t> new_key) {
  auto& s = state();
  std::lock_guard closing(s.closing);
  Bytes old_key;
  fs::path stored;
  {
    std::lock_guard lock(s.mu);
    if (!s.sealed) return fail(kNoBookOpen);
    old_key = s.sealed->key;
    stored = s.sealed->stored_path;
  }
  Status done = reseal_db_file(stored, old_key, new_key);
  forget_key(old_key);
  ORLU_RETURN_IF_ERROR(done);
  std::lock_guard lock(s.mu);
  if (s.sealed) {
    forget_key(s.sealed->key);
    s.sealed->key.assign(new_key.begin(), new_key.end());
  }
  return {};
}

Status psiCloseCurrentDB() {
  auto& s = state();
  std::lock_guard closing(s.closing);
  Taken taken;
  {
    std::lock_guard lock(s.mu);
    taken = take_locked(s);
  }
  return finish_close(std::move(taken));
}

fs::path wal_path(const fs::path& db_file) {
  fs::path p = db_file;
  p += "-wal";
  return p;
}

fs::path shm_path(const fs::path& db_file) {
  fs::path p = db_file;
  p += "-shm";
  return p;
}

void remove_journal_files(const fs::path& db_file) {
  std::error_code ignored;
  fs::remove(wal_path(db_file), ignored);
  fs::remove(shm_path(db_file), ignored);
}

void reset_current_industry_for_tests() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.industry.clear();
}

}  // namespace orlu::books
