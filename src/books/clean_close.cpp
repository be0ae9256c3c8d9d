#include "books/clean_close.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/files.h"
#include "books/current_book.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

// The stored file as it is now, in one line; none when it cannot be read or
// a journal with content lies beside it (its changes are not in the file yet).
std::optional<std::string> file_print(const fs::path& stored) {
  struct stat journal {};
  if (::stat(wal_path(stored).c_str(), &journal) == 0 && journal.st_size > 0) return std::nullopt;
  struct stat st {};
  if (::stat(stored.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return fmt::format("{}\n{} {} {} {}.{:09} {}.{:09}\n", ORLU_VERSION, static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                     static_cast<std::int64_t>(st.st_ctim.tv_sec), static_cast<std::int64_t>(st.st_ctim.tv_nsec));
}

}  // namespace

fs::path clean_close_record_path(const fs::path& books_dir, std::int64_t id) {
  return book_locks_dir(books_dir) / (std::to_string(id) + ".closed");
}

void record_clean_close(const BookHold& hold, const fs::path& stored) {
  // Only the last holder of the book knows that nobody writes to it now.
  auto alone = BookHold::take(hold.books_dir(), hold.id(), true);
  if (!alone || !*alone) return;
  // Not flushed: a record lost or emptied by a power cut fits no file, and
  // the next opening only checks the file whole; a flush here would make
  // that opening wait on the disk.
  if (auto print = file_print(stored)) {
    (void)write_unflushed_file(clean_close_record_path(hold.books_dir(), hold.id()), *print);
  }
}

bool take_clean_close(const fs::path& books_dir, std::int64_t id, const fs::path& stored) {
  const fs::path record = clean_close_record_path(books_dir, id);
  auto text = read_file(record);
  if (!text) return false;
  std::error_code ec;
  if (!fs::remove(record, ec) || ec) return false;
  const auto print = file_print(stored);
  return print && *print == *text;
}

}  // namespace orlu::books
