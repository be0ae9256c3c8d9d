#include "books/current_book.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <mutex>

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

struct OpenBook {
  std::mutex mu;
  std::shared_ptr<db::Database> db;
  std::int64_t tenant_id = 0;
  std::string industry = "general";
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
  auto db = db::Database::Open(working.string());
  if (!db) return std::unexpected(db.error());
  auto row = (*db)->QueryRow("PRAGMA wal_checkpoint(TRUNCATE)");
  (*db)->Close();
  if (!row) return std::unexpected(row.error());
  if (*row && (*row)->Int(0) != 0) return fail("database is locked");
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

// The close, with the mutex held.
Status close_locked(OpenBook& s) {
  if (auto db = std::exchange(s.db, nullptr)) db->Close();
  s.tenant_id = 0;
  if (!s.sealed) return {};
  Status done = seal_back(*s.sealed);
  s.sealed.reset();  // releases the lock on the stored file
  return done;
}

void publish(std::int64_t tenant_id, std::shared_ptr<db::Database> db, std::optional<SealedBook> sealed) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (s.db != db && (s.db || s.sealed)) (void)close_locked(s);
  s.db = std::move(db);
  s.tenant_id = s.db ? tenant_id : 0;
  s.sealed = std::move(sealed);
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

void publishCurrentBook(std::int64_t tenant_id, std::shared_ptr<db::Database> db) {
  publish(tenant_id, std::move(db), std::nullopt);
}

void publishCurrentBook(std::int64_t tenant_id, std::shared_ptr<db::Database> db, SealedBook sealed) {
  publish(tenant_id, std::move(db), std::move(sealed));
}

void setCurrentIndustry(const std::string& industry_type) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.industry = industry_type.empty() ? "general" : industry_type;
}

std::shared_ptr<db::Database> takeCurrentBook() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.tenant_id = 0;
  return std::exchange(s.db, nullptr);
}

std::optional<Bytes> currentSealedKey() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (!s.sealed) return std::nullopt;
  return s.sealed->key;
}

Status rekeyCurrentSealedBook(std::span<const std::uint8_t> new_key) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (!s.sealed) return fail(kNoBookOpen);
  ORLU_RETURN_IF_ERROR(resealDBFile(s.sealed->stored_path, s.sealed->key, new_key));
  forget_key(s.sealed->key);
  s.sealed->key.assign(new_key.begin(), new_key.end());
  return {};
}

Status psiCloseCurrentDB() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return close_locked(s);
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

}  // namespace orlu::books
