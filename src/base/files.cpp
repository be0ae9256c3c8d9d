/*
 * File helpers shared across the program: reading a file whole, creating folders, replacing a file
 * through a temporary file and a rename, a lock that serialises read-modify-write of one file
 * across processes, and removal of temporaries and per-process files left by processes that have
 * ended. Writes go through write_through_temp, which fills a uniquely named file beside the
 * target, optionally flushes it, then renames it over the target, so readers see either the old or
 * the new content. Temporary and per-process names carry the writer's process id, which is how the
 * cleanup functions tell whether their owner has ended.
 */
#include "base/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <utility>

namespace orlu {

namespace fs = std::filesystem;

namespace {

// The reason of the failed stream operation just before.
std::error_code last_error() {
  int e = errno;
  // errno 0 means the stream failed without a system reason, which is reported as an I/O error.
  return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

}  // namespace

std::string fs_error_text(std::string_view what, const fs::path& path, const std::error_code& ec) {
  // Disk-full and over-quota errors get the user-facing text for insufficient disk space instead
  // of the system message, giving for example "write /d/a.tmp-1-ff: " followed by that text.
  const bool full =
      ec == std::errc::no_space_on_device || (ec.category() == std::generic_category() && ec.value() == EDQUOT);
  return fmt::format("{} {}: {}", what, path.string(), full ? std::string("磁盘空间不足") : ec.message());
}

namespace {

std::atomic<RenameFaultHook> rename_fault_hook{nullptr};

}  // namespace

void set_rename_fault_hook(RenameFaultHook hook) { rename_fault_hook.store(hook); }

int rename_file(const fs::path& from, const fs::path& to) {
  // A test hook that answers true makes this rename fail with EIO without touching the disk.
  if (RenameFaultHook hook = rename_fault_hook.load(); hook != nullptr && hook()) {
    errno = EIO;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

Result<std::string> read_file(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fs_error_text("open", path, last_error()));
  // A folder opens as a stream that reads nothing.
  if (std::error_code ec; fs::is_directory(path, ec)) {
    return fail(fs_error_text("read", path, std::make_error_code(std::errc::is_a_directory)));
  }
  // Read straight into a string of the file's size; a file that grew
  // meanwhile is read on to its actual end, one that shrank to its end.
  std::string out;
  std::error_code size_ec;
  const auto expected = fs::file_size(path, size_ec);
  // A size of 0 or an unknown size skips the sized read, and the loop below reads whatever is
  // there.
  if (!size_ec && expected > 0) {
    out.resize(static_cast<std::size_t>(expected));
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
  }
  char more[1 << 16];
  while (in) {
    in.read(more, sizeof more);
    out.append(more, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also stops the loop with the stream failed, so only a bad stream counts as a
  // read error.
  if (in.bad()) return fail(fs_error_text("read", path, std::make_error_code(std::errc::io_error)));
  return out;
}

Status make_dirs(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  fs::path parent = path.parent_path();
  // Parents are created first, outermost first; the comparison with the path stops at a root whose
  // parent is itself.
  if (!parent.empty() && parent != path) ORLU_RETURN_IF_ERROR(make_dirs(parent));
  if (fs::create_directory(path, ec)) {
    // Set explicitly because the creation mode is narrowed by the process's mask; a failure to set
    // it is ignored.
    fs::permissions(path, fs::perms(0755), fs::perm_options::replace, ec);
    return {};
  }
  if (fs::is_directory(path)) return {};  // made by someone else meanwhile
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  return fail(fs_error_text("mkdir", path, ec));
}

fs::path temp_name_beside(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  // Process id, a 64-bit random number and a per-process counter, as in
  // "a.json.tmp-4242-<hex><hex>". The counter keeps names of one process distinct even if the
  // random numbers repeat, and the id lets is_stale_temp_name find the owner.
  tmp += fmt::format(".tmp-{}-{:x}{:x}", ::getpid(), rng(), counter.fetch_add(1));
  return tmp;
}

namespace {

// Whether the process `pid` has ended.
bool process_gone(std::string_view digits) {
  long long pid = 0;
  // More than nine digits is refused, so the number always fits in pid_t.
  if (digits.empty() || digits.size() > 9) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  // ESRCH means no such process. EPERM means the process exists under another user, so it is not
  // gone. Pid 0 would address the caller's process group, hence the check for a positive id.
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// Prefix "exp_" in process 4242 gives "exp_4242_", which is_dead_process_file parses back.
std::string prefix_with_process(std::string_view prefix) { return fmt::format("{}{}_", prefix, ::getpid()); }

bool is_dead_process_file(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  auto end = rest.find('_');
  // "exp_4242_x.csv" with prefix "exp_" yields the id "4242"; a name without an underscore after
  // the digits is left alone.
  return end != std::string_view::npos && process_gone(rest.substr(0, end));
}

void remove_dead_process_files(const fs::path& dir, std::initializer_list<std::string_view> prefixes) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (const auto& item : it) {
    const std::string name = item.path().filename().string();
    for (std::string_view prefix : prefixes) {
      if (is_dead_process_file(name, prefix)) {
        std::error_code ignored;
        // A file is removed once, on its first matching prefix.
        fs::remove(item.path(), ignored);
        break;
      }
    }
  }
}

bool is_stale_temp_name(std::string_view name) {
  // A writer that goes through "<file>.tmp" may have been given such a name.
  if (name.ends_with(".tmp")) name.remove_suffix(4);
  auto at = name.rfind(".tmp-");
  if (at == std::string_view::npos) return false;
  std::string_view rest = name.substr(at + 5);
  auto dash = rest.find('-');
  // "book.db.tmp-4242-9f3a" gives the id "4242" and the hex part "9f3a"; an empty id or an empty
  // hex part means the name is not one of these temporaries.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  for (char c : rest.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return process_gone(rest.substr(0, dash));
}

void remove_stale_temp_files(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (const auto& item : it) {
    std::error_code kind_ec;
    // Only regular files are removed; folders and links whose names match stay.
    if (!item.is_regular_file(kind_ec)) continue;
    if (!is_stale_temp_name(item.path().filename().string())) continue;
    std::error_code ignored;
    fs::remove(item.path(), ignored);
  }
}

namespace {

// The bytes of a file given whole, as one piece.
std::function<Status(const FilePiece& put)> one_piece(std::string_view bytes) {
  return [bytes](const FilePiece& put) -> Status {
    if (!put(bytes)) return fail("write");
    return {};
  };
}

// Writes `path` whole through a temporary file renamed over it; with `flush`
// the bytes and then the rename are flushed to the disk.
Status write_through_temp(const fs::path& path, const std::function<Status(const FilePiece& put)>& fill, bool flush) {
  fs::path tmp = temp_name_beside(path);
  // O_EXCL refuses an existing name instead of writing into another writer's temporary.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(fs_error_text("open", tmp, last_error()));
  // The error is read before close and remove can change errno, then the temporary is deleted;
  // after the close below fd is -1, so it is never closed twice.
  auto failed = [&](std::string_view what) {
    std::error_code err = last_error();
    if (fd >= 0) ::close(fd);
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return fail(fs_error_text(what, tmp, err));
  };
  // The mode given at creation is narrowed by the process's mask.
  if (::fchmod(fd, 0644) != 0) return failed("chmod");
  bool write_failed = false;
  int write_errno = 0;  // what else `fill` does may change errno before it returns
  // After the first failed piece every later piece is refused, so fill can stop early. The write
  // error then takes precedence over fill's own answer.
  Status filled = fill([&](std::string_view bytes) {
    if (write_failed) return false;
    write_failed = !write_all(fd, bytes);
    if (write_failed) write_errno = errno;
    return !write_failed;
  });
  if (write_failed) {
    errno = write_errno;
    return failed("write");
  }
  if (!filled) {
    (void)failed("fill");
    return filled;
  }
  // The bytes reach the disk before the rename, so a crash cannot leave the target name on an
  // empty or partial file.
  if (flush && ::fsync(fd) != 0) return failed("sync");
  int closing = std::exchange(fd, -1);
  if (::close(closing) != 0) return failed("close");
  if (rename_file(tmp, path) != 0) return failed("rename");
  // The rename lasts only once the folder is on the disk.
  if (flush) sync_parent_dir(path);
  return {};
}

}  // namespace

Status write_file_by_pieces(const fs::path& path, const std::function<Status(const FilePiece& put)>& fill) {
  return write_through_temp(path, fill, true);
}

Status write_file(const fs::path& path, std::string_view bytes) {
  return write_through_temp(path, one_piece(bytes), true);
}

Status write_unflushed_file(const fs::path& path, std::string_view bytes) {
  return write_through_temp(path, one_piece(bytes), false);
}

namespace {

// The update locks this thread holds, by lock file, with their depth.
std::map<std::string, int>& held_update_locks() {
  // Per thread: taking the same lock again on this thread only raises a depth. Opening the lock
  // file a second time would block against this thread's own flock.
  thread_local std::map<std::string, int> held;
  return held;
}

}  // namespace

FileUpdateLock::FileUpdateLock(FileUpdateLock&& other) noexcept
    : key_(std::move(other.key_)), fd_(std::exchange(other.fd_, -1)) {
  // The moved-from lock gets an empty key, so its destructor does nothing.
  other.key_.clear();
}

FileUpdateLock::~FileUpdateLock() {
  if (key_.empty()) return;
  auto& held = held_update_locks();
  // Only the outermost lock holds a descriptor; a nested one just lowers the depth.
  if (auto it = held.find(key_); it != held.end() && --it->second == 0) held.erase(it);
  if (fd_ >= 0) ::close(fd_);  // closing the last open of the file releases the flock
}

Result<FileUpdateLock> FileUpdateLock::take(const fs::path& file) {
  fs::path lock_path = file;
  lock_path += ".lock";
  // Normalised, so different spellings of the same path share one entry.
  std::string key = lock_path.lexically_normal().string();
  auto& held = held_update_locks();
  if (auto it = held.find(key); it != held.end()) {
    ++it->second;
    // A nested hold gets descriptor -1, so this object never closes anything.
    return FileUpdateLock(std::move(key), -1);
  }
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(fs_error_text("open", lock_path, last_error()));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    // Non-blocking attempts are retried, also after EINTR. The waits double from 200 µs and are
    // capped at 5 ms (200, 400, 800, 1600, 3200, 5000, 5000 µs and so on), until 30 seconds have
    // passed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      std::error_code err = last_error();
      ::close(fd);
      return fail(fs_error_text("lock", lock_path, err));
    }
    if (std::chrono::steady_clock::now() > give_up) {
      ::close(fd);
      return fail("文件正被其他程序占用，请稍后再试: " + file.string());
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
  held.emplace(key, 1);
  return FileUpdateLock(std::move(key), fd);
}

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked; the loop resumes where it stopped and retries on
    // EINTR.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void sync_parent_dir(const fs::path& path) {
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Syncing the folder is best effort: failing to open or sync it is ignored.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace orlu
