#pragma once
// The process-wide open book: its database handle, id and industry, and for
// a sealed book its key, stored file and working copy, all guarded by one
// mutex (a leaf lock) that is held only to read or swap them. At most one
// book is open in the process. Closing, sealing back and re-keying run one at
// a time under a second mutex, outside the first, so that readers never wait
// for a close and a sealed book's stored file is not read while it is being
// rewritten.
// Callers take the handle and use it without the lock; a concurrent close
// makes their work fail with the database's own error, never crash.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "books/book_lock.h"
#include "books/sealed_file.h"
#include "db/database.h"

namespace orlu::books {

inline constexpr const char* kNoBookOpen = "未打开账套，请先选择账套";

// The open book's database; fails with kNoBookOpen when none is open.
[[nodiscard]] Result<std::shared_ptr<db::Database>> psiGetDB();
// The open book's id, 0 when none.
std::int64_t psiCurrentTenantID();
// The open book's industry ("general" when it has none); kept after closing.
// Empty until the first book of the process has been opened.
std::string currentIndustry();

// The open book's database (null when none) and the current industry, read
// together under the book lock, so that a caller never pairs the industry of
// one book with the database of another.
struct BookContext {
  std::shared_ptr<db::Database> db;
  std::string industry;
};
BookContext current_book_context();

// The open book's handle, id and, for a sealed book, key, read together
// under the book lock, so that work on them never files one book's data
// under another book's id or key. No handle when no book is open.
struct OpenBookRef {
  std::shared_ptr<db::Database> db;
  std::int64_t tenant_id = 0;
  std::optional<Bytes> key;
};
OpenBookRef current_book_ref();

// An open sealed book: the key its stored file is sealed under, the stored
// file, the decrypted working copy the database runs on, and the exclusive
// hold of the book's lock that keeps other processes off it meanwhile (its
// working copy is recorded beside the lock, see book_lock.h).
struct SealedBook {
  Bytes key;
  std::filesystem::path stored_path;
  std::filesystem::path working_path;
  std::optional<BookHold> lock;
  // The state of the working copy when it was last sealed back.
  std::string sealed_state;
};

// Publishes `db` as the open book, with the sealed state when it runs on a
// working copy, or with the shared hold of a plain book's lock. A book still
// open is closed first (a sealed one sealed back).
void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db);
void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db, SealedBook sealed);
void publish_current_book(std::int64_t tenant_id, std::shared_ptr<db::Database> db, BookHold plain_lock);
void set_current_industry(const std::string& industry_type);
// Takes the open book out of the process state and answers it (nullptr when
// none); the caller closes it.
std::shared_ptr<db::Database> take_current_book();

// The key of the open sealed book; no value when the open book is not sealed.
std::optional<Bytes> current_sealed_key();
// Changes the key of the open sealed book to `new_key`: `change` gets the
// stored file and the old key and replaces the stored file (through
// replace_book_file), with closing and sealing back held off meanwhile; when
// it succeeds the working copy is sealed back under the new key from then
// on. The working copy's record names both keys while the change runs.
// When `change` fails but sets `left_side` (the change stays recorded, to be
// finished at the next opening by putting that side file in place), the
// working copy is sealed back under the new key into the side file from then
// on, and its record keeps both keys.
using KeyChange = std::function<Status(const std::filesystem::path& stored, std::span<const std::uint8_t> old_key,
                                       std::optional<std::filesystem::path>& left_side)>;
[[nodiscard]] Status change_current_sealed_key(std::span<const std::uint8_t> new_key, const KeyChange& change);

// Whether the open sealed book is sealed back into `file`.
bool open_book_seals_into(const std::filesystem::path& file);

// Closes the open book: the handle is closed; a sealed book's working copy is
// sealed back into its stored file and removed with its record. When that
// sealing fails, "[psi-enc] 重新加密失败: " and its text go to standard output, the
// stored file keeps its earlier content, the book stays open on its working
// copy (0600, still recorded) and the failure is the answer. Closing when
// nothing is open does nothing. The industry is kept.
[[nodiscard]] Status psiCloseCurrentDB();

// Seals the open sealed book's working copy back into its stored file from a
// consistent snapshot while the book stays open, when it changed since it was
// last sealed (always when `even_unchanged`). Nothing when no sealed book is
// open.
[[nodiscard]] Status seal_back_open_book(bool even_unchanged = false);
// Seals the open sealed book back in the background every `period` (at most
// 2 minutes apart), when it changed; one task per process.
void start_background_seal_back(std::chrono::milliseconds period = std::chrono::minutes(2));
void stop_background_seal_back();
// Why the last sealing back of the open sealed book failed, kept until a
// later one of the same book succeeds; empty when the last one succeeded.
// Every failure is written to the log as well.
std::string seal_back_failure();

// The "-wal" and "-shm" files that SQLite keeps beside a database file.
std::filesystem::path wal_path(const std::filesystem::path& db_file);
std::filesystem::path shm_path(const std::filesystem::path& db_file);
// Removes a database file's "-wal" and "-shm" files; failures are ignored.
void remove_journal_files(const std::filesystem::path& db_file);

// Forgets the industry, as if no book had been opened since start (tests only).
void reset_current_industry_for_tests();

}  // namespace orlu::books
