#include "books/current_book.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "base/app_log.h"
#include "books/auto_backup.h"
#include "books/book_snapshot.h"
#include "books/clean_close.h"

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
  std::optional<BookHold> plain_lock;
};

// An open book taken out of the process state, to be closed.
struct Taken {
  std::shared_ptr<db::Database> db;
  std::int64_t tenant_id = 0;
  std::optional<SealedBook> sealed;
  std::optional<BookHold> plain_lock;
};

OpenBook& state() {
  static OpenBook s;
  return s;
}

std::mutex& failure_mu() {
  static std::mutex mu;
  return mu;
}
std::string& failure_text() {
  static std::string text;
  return text;
}

// Keeps the outcome of a sealing back for seal_back_failure and logs a failure.
void note_seal_back(const Status& done) {
  std::lock_guard lock(failure_mu());
  if (done) {
    failure_text().clear();
    return;
  }
  failure_text() = done.error().message;
  psiLog("[psi-enc] 加密账套文件未能更新: {}", done.error().message);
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

// Seals the working copy back into the stored file and removes the copy
// with its record; the key is kept when that fails.
Status seal_back(SealedBook& sealed) {
  kill_point("seal-back");
  Status done = fold_journal(sealed.working_path);
  if (done) {
    remove_journal_files(sealed.working_path);
    done = encryptDBFile(sealed.working_path, sealed.stored_path, sealed.key);
  }
  if (done) {
    std::error_code ignored;
    fs::remove(sealed.working_path, ignored);
    remove_journal_files(sealed.working_path);
    if (sealed.lock) {
      remove_working_record(sealed.lock->books_dir(), sealed.lock->id());
      record_clean_close(*sealed.lock, sealed.stored_path);
    }
    forget_key(sealed.key);
  } else {
    std::fputs(fmt::format("[psi-enc] 重新加密失败: {}\n", done.error().message).c_str(), stdout);
    std::fflush(stdout);
  }
  note_seal_back(done);
  return done;
}

// Closes a plain book's handle; a close that shut every connection is
// recorded as clean.
void close_plain(const std::shared_ptr<db::Database>& db, const std::optional<BookHold>& plain_lock) {
  if (db->close() && plain_lock) record_clean_close(*plain_lock, db->path());
}

// With `mu` held.
Taken take_locked(OpenBook& s) {
  return Taken{std::exchange(s.db, nullptr), std::exchange(s.tenant_id, 0), std::exchange(s.sealed, std::nullopt),
               std::exchange(s.plain_lock, std::nullopt)};
}

// With `closing` held and `mu` not: closes the handle and seals a working
// copy back; the hold of the book's lock goes with `taken`. When sealing
// back fails and no other book has been published meanwhile, the book is
// opened again on its working copy, so that nothing written is lost.
Status finish_close(Taken taken) {
  if (!taken.sealed) {
    if (taken.db) close_plain(taken.db, taken.plain_lock);
    return {};
  }
  if (taken.db) taken.db->close();
  Status done = seal_back(*taken.sealed);
  if (done || !taken.db) return done;
  auto reopened = db::Database::open(taken.sealed->working_path.string());
  if (!reopened) return done;
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (s.db) {
    (*reopened)->close();
    return done;
  }
  s.db = std::move(*reopened);
  s.tenant_id = taken.tenant_id;
  s.sealed = std::move(taken.sealed);
  return done;
}

void publish(std::int64_t tenant_id, std::shared_ptr<db::Database> db, std::optional<SealedBook> sealed,
             std::optional<BookHold> plain_lock) {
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
    s.plain_lock = std::move(plain_lock);
  }
  // A previous book whose sealing back failed keeps its working copy and
  // record: it is sealed back at its next opening or the next start.
  if (previous.db && !previous.sealed) {
    close_plain(previous.db, previous.plain_lock);
  } else if (previous.db) {
    previous.db->close();
  }
  if (previous.sealed) (void)seal_back(*previous.sealed);
}

// The size and change time of a working copy and its journal, to tell
// whether it changed.
std::string file_state(const fs::path& working) {
  std::string out;
  for (const fs::path& p : {working, wal_path(working)}) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      out += fmt::format("{}:{}.{};", st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    } else {
      out += "-;";
    }
  }
  return out;
}

}  // namespace

std::string seal_back_failure() {
  std::lock_guard lock(failure_mu());
  return failure_text();
}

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
  publish(tenant_id, std::move(db), std::nullopt, std::nullopt);
}

void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db, SealedBook sealed) {
  sealed.sealed_state = file_state(sealed.working_path);
  publish(tenant_id, std::move(db), std::move(sealed), std::nullopt);
}

void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db, BookHold plain_lock) {
  publish(tenant_id, std::move(db), std::nullopt, std::move(plain_lock));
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

Status change_current_sealed_key(std::span<const std::uint8_t> new_key, const KeyChange& change) {
  auto& s = state();
  std::lock_guard closing(s.closing);
  Bytes old_key;
  fs::path stored;
  fs::path working;
  std::optional<std::pair<fs::path, std::int64_t>> record_of;
  {
    std::lock_guard lock(s.mu);
    if (!s.sealed) return fail(kNoBookOpen);
    old_key = s.sealed->key;
    stored = s.sealed->stored_path;
    working = s.sealed->working_path;
    if (s.sealed->lock) record_of = std::pair{s.sealed->lock->books_dir(), s.sealed->lock->id()};
  }
  Bytes next(new_key.begin(), new_key.end());
  // While the stored file changes key, a working copy left by a crash is
  // sealed back under whichever key then opens the stored file.
  if (record_of) {
    ORLU_RETURN_IF_ERROR(write_working_record(record_of->first, record_of->second, {working, {old_key, next}, true}));
  }
  std::optional<fs::path> left_side;
  Status done = change(stored, old_key, left_side);
  if (done) {
    left_side.reset();
  } else if (left_side) {
    // The next opening puts the side file in place: the working copy goes
    // there from now on, and either key may open the stored file meanwhile.
    if (record_of) (void)write_working_record(record_of->first, record_of->second, {working, {old_key, next}, true});
  } else if (record_of) {
    (void)write_working_record(record_of->first, record_of->second, {working, {old_key}, true});
  }
  if (done && record_of) (void)write_working_record(record_of->first, record_of->second, {working, {next}, true});
  forget_key(old_key);
  if (!done && !left_side) {
    forget_key(next);
    return done;
  }
  std::lock_guard lock(s.mu);
  if (s.sealed) {
    forget_key(s.sealed->key);
    s.sealed->key = std::move(next);
    if (left_side) s.sealed->stored_path = *left_side;
  }
  return done;
}

bool open_book_seals_into(const fs::path& file) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.sealed && s.sealed->stored_path == file;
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

Status seal_back_open_book(bool even_unchanged) {
  auto& s = state();
  std::lock_guard closing(s.closing);
  std::shared_ptr<db::Database> db;
  Bytes key;
  fs::path stored;
  fs::path working;
  std::string last;
  {
    std::lock_guard lock(s.mu);
    if (!s.sealed || !s.db) return {};
    db = s.db;
    key = s.sealed->key;
    stored = s.sealed->stored_path;
    working = s.sealed->working_path;
    last = s.sealed->sealed_state;
  }
  // Taken before the snapshot: a change made during it counts as unsealed.
  std::string now_state = file_state(working);
  Status done = {};
  if (even_unchanged || now_state != last) done = sealed_snapshot(*db, key, stored);
  forget_key(key);
  note_seal_back(done);
  ORLU_RETURN_IF_ERROR(done);
  std::lock_guard lock(s.mu);
  if (s.sealed && s.sealed->working_path == working) s.sealed->sealed_state = now_state;
  return {};
}

namespace {

PeriodicTask& seal_back_task() {
  static auto* task = new PeriodicTask();  // never destroyed: stopped at shut-down
  return *task;
}

}  // namespace

void start_background_seal_back(std::chrono::milliseconds period) {
  (void)seal_back_task().start(
      [] {
        Status done = seal_back_open_book();
        if (!done) {
          std::fputs(fmt::format("[psi-enc] 后台重新加密失败: {}\n", done.error().message).c_str(), stdout);
          std::fflush(stdout);
        }
      },
      period);
}

void stop_background_seal_back() { seal_back_task().stop(); }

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
