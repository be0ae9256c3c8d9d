#pragma once
// Whole-file reading and writing for the program's own files.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orlu {

// The whole content of a file.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

// Creates a folder and its missing parents; new folders get permission bits 0755.
[[nodiscard]] Status make_dirs(const std::filesystem::path& path);

// Writes a file whole with permission bits 0644. The bytes go to a new
// temporary file beside the target (created exclusively under a name of its
// own, see temp_name_beside), flushed to the disk, which then replaces the
// target; the folder is flushed after the rename. A reader never sees half a
// file, a failed write leaves the old content in place and after a power cut
// the target holds the old or the new content whole.
[[nodiscard]] Status write_file(const std::filesystem::path& path, std::string_view bytes);

// Writes a file whole as write_file does, but flushes nothing to the disk:
// for a file whose loss, or an empty or older copy after a power cut, costs
// only work, never data. Nothing waits on the disk, nor does the next change
// of the folder.
[[nodiscard]] Status write_unflushed_file(const std::filesystem::path& path, std::string_view bytes);

// Hands one piece of a file's bytes on; false when it could not be written.
using FilePiece = std::function<bool(std::string_view bytes)>;
// Writes a file whole as write_file does, its bytes given piece by piece:
// `fill` calls its argument for each piece in order. A failed write, or a
// failure of `fill` (answered as it stands), leaves the target as it was.
[[nodiscard]] Status write_file_by_pieces(const std::filesystem::path& path,
                                          const std::function<Status(const FilePiece& put)>& fill);

// A name for a temporary file beside `path`: "<name>.tmp-<process id>-<random
// hex>". Nothing is created.
std::filesystem::path temp_name_beside(const std::filesystem::path& path);
// Whether `name` is a temporary name of temp_name_beside whose process no
// longer runs.
bool is_stale_temp_name(std::string_view name);
// "<prefix><process id>_": a prefix for temporary files of this process
// that remove_dead_process_files can tell apart.
std::string prefix_with_process(std::string_view prefix);
// Whether `name` is "<prefix><process id>_…" of a process that no longer runs.
bool is_dead_process_file(std::string_view name, std::string_view prefix);
// Removes the files in `dir` named "<prefix><process id>_…" (for any of
// `prefixes`) whose process no longer runs; failures are ignored.
void remove_dead_process_files(const std::filesystem::path& dir, std::initializer_list<std::string_view> prefixes);

// Removes the stale temporary files (is_stale_temp_name) in `dir`; failures
// are ignored.
void remove_stale_temp_files(const std::filesystem::path& dir);

// The lock between processes over a read-modify-write of a small file that
// several processes share: an flock on "<file>.lock" beside it (made when
// missing, never removed). Every open of the lock file counts apart, so
// threads of one process exclude each other too. A thread that already
// holds the lock of a file gets a hold that adds nothing, so that an update
// nested in another of the same file does not wait for itself. Taking it
// waits up to 30 seconds; then it fails with "文件正被其他程序占用，请稍后再试: <file>".
class FileUpdateLock {
 public:
  FileUpdateLock(FileUpdateLock&& other) noexcept;
  FileUpdateLock& operator=(FileUpdateLock&& other) = delete;
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;
  ~FileUpdateLock();

  [[nodiscard]] static Result<FileUpdateLock> take(const std::filesystem::path& file);

 private:
  FileUpdateLock(std::string key, int fd) : key_(std::move(key)), fd_(fd) {}
  std::string key_;
  int fd_ = -1;  // -1 for a nested hold
};

// Renames `from` to `to` like rename(2): 0, or -1 with errno set. Every
// rename of this program's own files goes through here, so that tests of a
// failing disk can make renames fail (EIO) with set_rename_fault_hook.
int rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
using RenameFaultHook = bool (*)();
void set_rename_fault_hook(RenameFaultHook hook);

// Writes all of `bytes` to the open file `fd`, going on after interrupted
// writes; false, with errno set, when a write fails.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

// Flushes the folder that holds `path` to the disk, so that a rename in it
// lasts; failures are ignored.
void sync_parent_dir(const std::filesystem::path& path);

// "<what> <path>: <reason>", the text of a file-system failure; a full disk
// reads "磁盘空间不足".
std::string fs_error_text(std::string_view what, const std::filesystem::path& path, const std::error_code& ec);

}  // namespace orlu
