#pragma once
// Files that hold a book's data outside the database layer: private files
// written whole and flushed to the disk, fresh temporary files, exclusive
// creation and advisory locks between processes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace orlu::platform {

// Tests of a failing disk set a hook that is asked before each write and
// flush of the files below; when it answers true that step fails with EIO.
enum class FileStep { kWrite, kSync };
using FileFaultHook = bool (*)(FileStep step);
void set_file_fault_hook(FileFaultHook hook);
// The error a failing step reports (EIO unless set; ENOSPC for a full disk).
void set_file_fault_error(int error_number);

// Writes `bytes` to `path` (created or truncated) with permission bits 0600
// and flushes them to the disk before answering.
[[nodiscard]] Status write_private_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Copies every byte of `from` into `to` (created 0644 or truncated, keeping
// the bits of a file already there) and flushes `to` to the disk. The first
// failure of open, create, copy or flush is the answer; it can leave `to`
// partly written.
[[nodiscard]] Status copy_file_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file written by someone else (SQLite, say) to the disk.
[[nodiscard]] Status sync_file(const std::filesystem::path& path);

// Puts `from` in the place of `to` by a rename and flushes the folder, so
// that after a crash `to` is either the old or the new file.
[[nodiscard]] Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates a new empty file named `prefix`, a unique part and `suffix` in the
// system's temporary folder, with permission bits 0600, and closes it.
[[nodiscard]] Result<std::filesystem::path> make_private_temp_file(std::string_view prefix, std::string_view suffix);

// Creates an empty file at `path` (permission bits 0644) only when nothing is
// there yet: true when it was made, false when something already exists.
[[nodiscard]] Result<bool> create_new_file(const std::filesystem::path& path);

// An exclusive advisory lock on a file, held until the object goes away or
// the process ends (also when it is killed). Every open file of the lock
// counts apart, so two locks on one file conflict within one process too.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Locks the file now at `path`: no value when another holder has it.
  [[nodiscard]] static Result<std::optional<FileLock>> try_lock(const std::filesystem::path& path);

  // Locks the lock file at `path` (made 0644 when missing), shared or
  // exclusive, without waiting: no value when another holder's lock
  // conflicts. Locks of one open file: a second lock of the same file, in
  // this process or another, conflicts like one of another process.
  [[nodiscard]] static Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path, bool shared);
  // Changes a lock taken by try_lock_file to shared or exclusive in one step:
  // false when another holder conflicts, and the lock is then as it was.
  [[nodiscard]] Result<bool> try_change(bool shared);

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A file read in pieces from its start; closed when the object goes away.
class PieceReader {
 public:
  PieceReader(PieceReader&& other) noexcept;
  PieceReader& operator=(PieceReader&&) = delete;
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader();

  // Opens a file to read; a folder fails like a file that cannot be read.
  [[nodiscard]] static Result<PieceReader> open(const std::filesystem::path& path);
  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }
  // Fills `size` bytes from the current position: fewer only at the end of the file.
  [[nodiscard]] Result<std::size_t> read(std::uint8_t* out, std::size_t size);
  // Fills `size` bytes from `offset` without moving the position.
  [[nodiscard]] Result<std::size_t> read_at(std::uint64_t offset, std::uint8_t* out, std::size_t size);

 private:
  PieceReader(int fd, std::filesystem::path path, std::uint64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
};

// A private file (permission bits 0600, created or truncated) written in
// pieces and flushed to the disk by finish(); closed when the object goes away.
class PieceWriter {
 public:
  PieceWriter(PieceWriter&& other) noexcept;
  PieceWriter& operator=(PieceWriter&&) = delete;
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter();

  [[nodiscard]] static Result<PieceWriter> create(const std::filesystem::path& path);
  [[nodiscard]] Status write(const std::uint8_t* bytes, std::size_t size);
  // Flushes the file to the disk and closes it.
  [[nodiscard]] Status finish();

 private:
  PieceWriter(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace orlu::platform
