#pragma once
// The lock of one account book across processes: a lock file per book in the
// hidden folder ".locks" of the books folder, keyed by the book's id so that
// it never changes with the book's file. A process holds it shared while it
// has a plain book open and exclusively while it has a sealed one open (its
// working copy is its own); renaming, deleting, restoring and re-keying a
// book take it exclusively without waiting and refuse when another process
// holds the book.
//
// Within the process the holds of one book share one lock: a second hold
// never conflicts with the first, and the lock is exclusive while any hold
// asks for that.
//
// Beside the lock lies the record of an open sealed book's working copy, so
// that a copy left by a process that died is sealed back later.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "books/sealed_file.h"

namespace orlu::books {

// The answer when another process holds a book that an operation would change.
inline constexpr const char* kBookInUse = "该账套正在另一个程序窗口中使用，请先在那里关闭后再打开";

// The answer of the cloud restore, claim and release when another process
// holds the book.
inline constexpr const char* kBookHeldElsewhere = "该账套正在其他窗口中使用，请先关闭其他窗口后再试";

// The folder of the lock files and working-copy records of a books folder.
std::filesystem::path book_locks_dir(const std::filesystem::path& books_dir);

// How long an opening waits for another process's brief exclusive hold.
inline constexpr std::chrono::milliseconds kBriefHoldPatience{2000};

// One hold of a book's lock in this process; released when it goes away.
class BookHold {
 public:
  BookHold(BookHold&& other) noexcept;
  BookHold& operator=(BookHold&& other) noexcept;
  BookHold(const BookHold&) = delete;
  BookHold& operator=(const BookHold&) = delete;
  ~BookHold();

  // Takes the lock of book `id` of the books folder `books_dir` without
  // waiting: no value when another process holds it in a conflicting way.
  [[nodiscard]] static Result<std::optional<BookHold>> take(const std::filesystem::path& books_dir, std::int64_t id,
                                                            bool exclusive);
  // BookHold::take, waiting a moment when another process holds the book
  // exclusively: closing a book (to record its clean close), recovering a
  // book, renaming or deleting one hold it so for a moment only. No value
  // when the book is held still after `patience`, or at once when another
  // process has it open (shared) and this take asks for it exclusively.
  [[nodiscard]] static Result<std::optional<BookHold>> take_past_brief_holds(
      const std::filesystem::path& books_dir, std::int64_t id, bool exclusive,
      std::chrono::milliseconds patience = kBriefHoldPatience);
  std::int64_t id() const { return id_; }
  const std::filesystem::path& books_dir() const { return books_dir_; }

 private:
  BookHold(std::filesystem::path books_dir, std::int64_t id, bool exclusive)
      : books_dir_(std::move(books_dir)), id_(id), exclusive_(exclusive) {}
  void release();
  std::filesystem::path books_dir_;
  std::int64_t id_ = 0;
  bool exclusive_ = false;
  bool held_ = false;
};

// BookHold::take, with kBookInUse (or `in_use`) as the failure when another
// process holds the book.
[[nodiscard]] Result<BookHold> take_book_exclusively(const std::filesystem::path& books_dir, std::int64_t id,
                                                     std::string_view in_use = kBookInUse);

// The name prefix of working copies in the temporary folder, followed by the
// process id (prefix_with_process).
inline constexpr const char* kWorkingCopyPrefix = "psi_dec_";

// The record of an open sealed book's working copy: the copy's path, the
// keys its stored file may be sealed under (more than one only while the
// key changes), kept sealed for the current user, and whether the copy is
// complete.
struct WorkingCopyRecord {
  std::filesystem::path working;
  std::vector<Bytes> keys;
  bool ready = false;
};
std::filesystem::path working_record_path(const std::filesystem::path& books_dir, std::int64_t id);
// Writes the record durably (0600).
[[nodiscard]] Status write_working_record(const std::filesystem::path& books_dir, std::int64_t id,
                                          const WorkingCopyRecord& record);
// The record of book `id`; no value when there is none or it cannot be read.
std::optional<WorkingCopyRecord> read_working_record(const std::filesystem::path& books_dir, std::int64_t id);
void remove_working_record(const std::filesystem::path& books_dir, std::int64_t id);
// The ids of the books that have a record.
std::vector<std::int64_t> recorded_working_copies(const std::filesystem::path& books_dir);

// Stops the process at once (SIGKILL) when the environment variable
// ORLU_BOOKS_KILL_AT names `step`: the crash tests run every step this way.
void kill_point(std::string_view step);
// Whether the environment variable ORLU_BOOKS_FAIL_AT names `step`: the
// failure tests make the step fail as if its disk write had failed.
bool fail_point(std::string_view step);

}  // namespace orlu::books
