/*
 * File helpers over POSIX calls: private writes that reach the disk before returning, copies,
 * renames followed by a sync of the parent folder, temporary and exclusive creation, two kinds of
 * locks, and piecewise readers and writers. Each failure becomes an Error carrying the step, the
 * path and the errno text. Writes and fsyncs go through faulted(), so a test can use
 * set_file_fault_hook to fail chosen steps with the errno given to set_file_fault_error. FileLock
 * owns one descriptor, and closing it releases either a flock lock from try_lock or an
 * open-file-description lock from try_lock_file.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.h"

namespace orlu::platform {

namespace fs = std::filesystem;

namespace {

Error errno_error(std::string_view what, const fs::path& path, int err) {
  return Error{fs_error_text(what, path, std::error_code(err, std::generic_category())), {}};
}

// Atomics let a test change the hook or the errno while file code runs on other threads. EIO is
// the default errno.
std::atomic<FileFaultHook> fault_hook{nullptr};
std::atomic<int> fault_error{EIO};

// Whether a test's hook fails this step; errno is then set as told.
bool faulted(FileStep step) {
  FileFaultHook hook = fault_hook.load();
  // A null hook, or a hook that returns false, lets the real call run.
  if (hook == nullptr || !hook(step)) return false;
  // Setting errno lets the caller's error path read the fault like a real failure.
  errno = fault_error.load();
  return true;
}

int checked_fsync(int fd) { return faulted(FileStep::kSync) ? -1 : ::fsync(fd); }

}  // namespace

void set_file_fault_hook(FileFaultHook hook) { fault_hook.store(hook); }

void set_file_fault_error(int error_number) { fault_error.store(error_number); }

Status write_private_file_synced(const fs::path& path, std::string_view bytes) {
  // O_TRUNC empties an existing file. Mode 0600 applies only when the file is created, which is
  // why fchmod follows.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_error("open", path, errno));
  auto failed = [&](std::string_view what) {
    // errno is saved first, because close may overwrite it.
    int err = errno;
    ::close(fd);
    return std::unexpected(errno_error(what, path, err));
  };
  // A file that existed before keeps its bits through O_CREAT: set them.
  if (::fchmod(fd, 0600) != 0) return failed("chmod");
  // A faulted step skips the real write, leaving the truncated file empty.
  if (faulted(FileStep::kWrite) || !write_all(fd, bytes)) return failed("write");
  // fsync comes before close, so success means the bytes were on the disk. A failing close is
  // reported as well.
  if (checked_fsync(fd) != 0) return failed("sync");
  if (::close(fd) != 0) return std::unexpected(errno_error("close", path, errno));
  return {};
}

Status copy_file_synced(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(errno_error("open", from, errno));
  // Unlike write_private_file_synced, the copy is created with mode 0644, and an existing target
  // keeps its bits.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return std::unexpected(errno_error("create", to, err));
  }
  auto failed = [&](std::string_view what, const fs::path& path) {
    int err = errno;
    ::close(out);
    ::close(in);
    return std::unexpected(errno_error(what, path, err));
  };
  // One 64 KiB buffer is reused for every read.
  std::string buf(1 << 16, '\0');
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("read", from);
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      // A short write resumes at `done`. A faulted step fails the same way a real write would.
      ssize_t w = faulted(FileStep::kWrite) ? -1 : ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return failed("write", to);
      }
      done += w;
    }
  }
  // The target is synced before it is closed, and only the target's close is checked.
  if (checked_fsync(out) != 0) return failed("sync", to);
  ::close(in);
  if (::close(out) != 0) return std::unexpected(errno_error("close", to, errno));
  return {};
}

Status sync_file(const fs::path& path) {
  // Opening read-only is enough for fsync.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error("open", path, errno));
  if (checked_fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(errno_error("sync", path, err));
  }
  ::close(fd);
  return {};
}

Status replace_file(const fs::path& from, const fs::path& to) {
  // The folder holding `to` is synced after the rename, so the new name is written to the disk as
  // well. The outcome of that sync does not change the result.
  if (rename_file(from, to) != 0) return std::unexpected(errno_error("rename", from, errno));
  sync_parent_dir(to);
  return {};
}

Result<fs::path> make_private_temp_file(std::string_view prefix, std::string_view suffix) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) return fail(fs_error_text("temp", dir, ec));
  // Builds "<temp>/<prefix>XXXXXX<suffix>". mkstemps replaces the six X's in place and leaves
  // suffix.size() trailing characters alone, so prefix "db-" and suffix ".tmp" give something like
  // db-a1B2c3.tmp.
  std::string name = (dir / prefix).string();
  name += "XXXXXX";
  name += suffix;
  int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::unexpected(errno_error("create", name, errno));
  ::fchmod(fd, 0600);
  ::close(fd);
  return fs::path(name);
}

Result<bool> create_new_file(const fs::path& path) {
  // O_EXCL never opens an existing file, so an existing file gives false and is left as it is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return std::unexpected(errno_error("create", path, errno));
  }
  ::close(fd);
  return true;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<FileLock>> FileLock::try_lock(const fs::path& path) {
  // A file replaced by a rename while we locked it is locked again under its
  // new identity, so that two holders never lock two generations of one path.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error("open", path, errno));
    // From here on, lock owns fd, so every early return closes it and releases any lock.
    FileLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::optional<FileLock>();
      return std::unexpected(errno_error("lock", path, errno));
    }
    struct stat held {};
    struct stat now {};
    if (::fstat(fd, &held) != 0) return std::unexpected(errno_error("stat", path, errno));
    if (::stat(path.c_str(), &now) != 0) return std::unexpected(errno_error("stat", path, errno));
    if (held.st_dev == now.st_dev && held.st_ino == now.st_ino) return std::optional<FileLock>(std::move(lock));
  }
  return fail(fs_error_text("lock", path, std::make_error_code(std::errc::resource_unavailable_try_again)));
}

namespace {

// An open-file-description lock over the whole file: it belongs to the open
// file, is kept across the process's other opens and closes of the file and
// is changed between shared and exclusive in one step.
Result<bool> set_ofd_lock(int fd, bool shared, const fs::path& path) {
  struct flock fl {};
  // l_len 0 covers from l_start to the end of the file, including later growth.
  fl.l_type = shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    // EAGAIN and EACCES both mean that another open description holds a conflicting lock.
    if (errno == EAGAIN || errno == EACCES) return false;
    return std::unexpected(errno_error("lock", path, errno));
  }
}

}  // namespace

Result<std::optional<FileLock>> FileLock::try_lock_file(const fs::path& path, bool shared) {
  // Opened read-write and created when missing, because an F_WRLCK lock needs a descriptor open
  // for writing.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(errno_error("open", path, errno));
  FileLock lock(fd);
  auto taken = set_ofd_lock(fd, shared, path);
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return std::optional<FileLock>();
  return std::optional<FileLock>(std::move(lock));
}

Result<bool> FileLock::try_change(bool shared) {
  if (fd_ < 0) return fail("lock: not held");
  // No path is kept in FileLock, so errors name "lock" instead. A failed change leaves the lock
  // held as before.
  return set_ofd_lock(fd_, shared, "lock");
}

PieceReader::PieceReader(PieceReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<PieceReader> PieceReader::open(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error("open", path, errno));
  PieceReader reader(fd, path, 0);
  struct stat st {};
  // fstat on the open descriptor ties the size to the file that will be read. Directories are
  // refused, because a read-only open of one succeeds.
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_error("read", path, errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(errno_error("read", path, EISDIR));
  // The size is taken once, and later growth of the file does not change it.
  reader.size_ = static_cast<std::uint64_t>(st.st_size);
  return reader;
}

Result<std::size_t> PieceReader::read(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  // Loops until `size` bytes are read or the file ends. With 10 bytes left and 4096 asked for, it
  // returns 10.
  while (done < size) {
    ssize_t n = ::read(fd_, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error("read", path_, errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::size_t> PieceReader::read_at(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // pread leaves the file offset alone, so read_at and read can be mixed. Adding `done` to
    // `offset` resumes a short read.
    ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error("read", path_, errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

PieceWriter::PieceWriter(PieceWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PieceWriter::~PieceWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Result<PieceWriter> PieceWriter::create(const fs::path& path) {
  // Truncates like write_private_file_synced, and fchmod then sets 0600 on a file that existed
  // before.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_error("open", path, errno));
  PieceWriter writer(fd, path);
  // A file that existed before keeps its bits through O_CREAT: set them.
  if (::fchmod(fd, 0600) != 0) return std::unexpected(errno_error("chmod", path, errno));
  return writer;
}

Status PieceWriter::write(const std::uint8_t* bytes, std::size_t size) {
  if (faulted(FileStep::kWrite) || !write_all(fd_, std::string_view(reinterpret_cast<const char*>(bytes), size))) {
    // errno comes from the failing write_all or from the fault hook.
    return std::unexpected(errno_error("write", path_, errno));
  }
  return {};
}

Status PieceWriter::finish() {
  // On a failed sync, fd_ stays set and the destructor closes it. fd_ is cleared before the close,
  // so a failing close is not retried by the destructor.
  if (checked_fsync(fd_) != 0) return std::unexpected(errno_error("sync", path_, errno));
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return std::unexpected(errno_error("close", path_, errno));
  return {};
}

}  // namespace orlu::platform
