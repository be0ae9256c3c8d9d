/*
 * Connects processes of one user over Unix-domain stream sockets. local_socket_path puts a socket
 * under runtime_dir. A server calls LocalListener::listen and loops on accept(), and another
 * thread can end that loop with wake(). A client calls connect_local, which checks the server's
 * user through SO_PEERCRED before handing back the connection. LocalConnection owns one descriptor
 * and reads or writes it either blocking or against a deadline that wait_ready polls. LineReader
 * splits a connection's bytes into bounded lines and keeps leftover bytes between calls.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace orlu::platform {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) { return std::strerror(e); }

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  // sun_path must hold the path plus its terminating NUL. A path that fills it exactly is refused,
  // and so is an empty one.
  if (s.empty() || s.size() >= sizeof(addr.sun_path)) {
    return fail(fmt::format("socket path too long: {}", s));
  }
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

void set_socket_time_limit(int fd, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  // Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

// A connected socket to `path`, or the errno of the failure. A nonzero
// `limit` bounds the wait of a blocking connect (a full queue of a live
// server); it is lifted again once connected.
int connect_fd(const sockaddr_un& addr, int& error, std::chrono::milliseconds limit = {}) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // A blocking connect waits while the server's queue is full, and SO_SNDTIMEO bounds that wait.
  // Once connected, the limit is reset to zero (no limit), so later writes are not cut short.
  if (limit.count() > 0) set_socket_time_limit(fd, SO_SNDTIMEO, limit);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  if (limit.count() > 0) set_socket_time_limit(fd, SO_SNDTIMEO, std::chrono::milliseconds{0});
  return fd;
}

// Waits until `fd` is ready for `events` or `deadline` passes; the error
// names `what` ("read" or "write").
Status wait_ready(int fd, short events, Deadline deadline, const char* what) {
  for (;;) {
    // Rounding up keeps a remainder such as 0.4 ms from becoming a zero-ms poll that returns at
    // once and spins. For example, 1.2 ms left polls 2 ms.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(fmt::format("{}: i/o timeout", what));
    pollfd p{fd, events, 0};
    // The wait is capped at 2^30 ms so that a far deadline still fits poll's int timeout. The loop
    // polls again if the cap runs out first.
    int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    // POLLERR and POLLHUP also count as ready. The recv or send that follows then reports the
    // actual error.
    if (rc > 0) return {};  // ready, or an error the next call reports
    if (rc < 0 && errno != EINTR) return fail(fmt::format("{}: {}", what, errno_text(errno)));
  }
}

// Resetting to -1 makes a second close do nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

unsigned current_uid() { return static_cast<unsigned>(::geteuid()); }

Result<fs::path> runtime_dir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') return fs::path(xdg);
  unsigned uid = current_uid();
  // Without XDG_RUNTIME_DIR, a per-uid folder under /tmp is used. user_socket_dir checks it,
  // because any user can create entries in /tmp.
  return user_socket_dir(fmt::format("/tmp/velmora-{}", uid), uid);
}

Result<fs::path> user_socket_dir(const fs::path& dir, unsigned uid) {
  // EEXIST is not a failure here; the existing entry is examined below.
  if (::mkdir(dir.c_str(), 0700) < 0 && errno != EEXIST) {
    return fail(fmt::format("mkdir {}: {}", dir.string(), errno_text(errno)));
  }
  struct stat st {};
  // lstat does not follow a symbolic link at this path, so a link is refused as not a folder.
  if (::lstat(dir.c_str(), &st) < 0) return fail(fmt::format("stat {}: {}", dir.string(), errno_text(errno)));
  if (!S_ISDIR(st.st_mode)) return fail(fmt::format("{} is not a folder", dir.string()));
  if (st.st_uid != uid) return fail(fmt::format("{} belongs to another user", dir.string()));
  // Only permission bits are compared. A folder at 0755 is narrowed to 0700, and one already at
  // 0700 is not touched.
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) < 0) {
    return fail(fmt::format("chmod {}: {}", dir.string(), errno_text(errno)));
  }
  return dir;
}

Result<fs::path> local_socket_path(std::string_view name) {
  auto dir = runtime_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / (std::string(name) + ".sock");
}

// ---------------------------------------------------------------- connection

LocalConnection::~LocalConnection() { close(); }

// The moved-from connection gets -1, so its destructor closes nothing.
LocalConnection::LocalConnection(LocalConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  if (this != &other) {
    // Closes the socket held so far before taking over the other one.
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

namespace {

// The credentials the kernel took of the peer when it connected.
Result<ucred> peer_credentials(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  // Each call asks the kernel again; nothing is cached.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) < 0) {
    return fail(fmt::format("peer credentials: {}", errno_text(errno)));
  }
  return cred;
}

}  // namespace

Result<unsigned> LocalConnection::peer_uid() const {
  auto cred = peer_credentials(fd_);
  if (!cred) return std::unexpected(cred.error());
  return static_cast<unsigned>(cred->uid);
}

Result<int> LocalConnection::peer_pid() const {
  auto cred = peer_credentials(fd_);
  if (!cred) return std::unexpected(cred.error());
  return static_cast<int>(cred->pid);
}

Result<std::size_t> LocalConnection::read_some(char* buffer, std::size_t size) {
  for (;;) {
    // A blocking recv. After set_timeouts, a read that runs past the limit fails with EAGAIN's
    // text instead of returning 0.
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    return fail(fmt::format("read: {}", errno_text(errno)));
  }
}

Status LocalConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. A short send only shortens
    // the view, and the loop sends the rest.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(fmt::format("write: {}", errno_text(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::size_t> LocalConnection::read_some(char* buffer, std::size_t size, Deadline deadline) {
  for (;;) {
    ORLU_RETURN_IF_ERROR(wait_ready(fd_, POLLIN, deadline, "read"));
    // poll has reported the socket ready, so a non-blocking recv normally finds data. If it finds
    // none (EAGAIN), the loop waits again against the same deadline.
    ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR || errno == EAGAIN) continue;
    return fail(fmt::format("read: {}", errno_text(errno)));
  }
}

Status LocalConnection::write_all(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    ORLU_RETURN_IF_ERROR(wait_ready(fd_, POLLOUT, deadline, "write"));
    // Same pattern as the deadline read: a short or refused send waits again against the same
    // deadline.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return fail(fmt::format("write: {}", errno_text(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status LocalConnection::set_timeouts(std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  // Reads and writes get the same limit, and a zero timeval means none.
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) < 0 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) < 0) {
    return fail(fmt::format("socket time limit: {}", errno_text(errno)));
  }
  return {};
}

void LocalConnection::shutdown() {
  // shutdown, unlike close, keeps the descriptor number owned while another thread is still
  // reading it. That read then returns 0.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void LocalConnection::close() { close_fd(fd_); }

// ---------------------------------------------------------------- listener

Result<std::unique_ptr<LocalListener>> LocalListener::listen(const fs::path& path) {
  auto addr = socket_address(path);
  if (!addr) return std::unexpected(addr.error());

  struct stat st {};
  // The path already exists, so a connection probe decides what to do. A success means a live
  // server, and listen reports EADDRINUSE. ECONNREFUSED means nobody listens, so the stale file is
  // removed. Any other error is returned as it is.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return fail(fmt::format("{} exists and is not a socket", path.string()));
    int error = 0;
    int probe = connect_fd(*addr, error);
    if (probe >= 0) {
      ::close(probe);
      return fail(fmt::format("listen {}: {}", path.string(), errno_text(EADDRINUSE)));
    }
    if (error != ECONNREFUSED) return fail(fmt::format("listen {}: {}", path.string(), errno_text(error)));
    ::unlink(path.c_str());  // left by a process that died
  }

  std::unique_ptr<LocalListener> l(new LocalListener());
  l->path_ = path;
  l->fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l->fd_ < 0) return fail(fmt::format("socket: {}", errno_text(errno)));
  if (::bind(l->fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) < 0) {
    // l's destructor closes the socket. dev_ and ino_ are still zero at this point, so close()
    // leaves whatever file is at the path alone.
    return fail(fmt::format("listen {}: {}", path.string(), errno_text(errno)));
  }
  // The socket file's device and inode are kept, so close() removes the file only while it is
  // still this one and not a later server's.
  if (::lstat(path.c_str(), &st) == 0) {
    l->dev_ = st.st_dev;
    l->ino_ = st.st_ino;
  }
  // Mode 0600 keeps other users from connecting. The chmod comes before listen, so no client is
  // queued while the file is still open to others.
  if (::chmod(path.c_str(), 0600) < 0 || ::listen(l->fd_, SOMAXCONN) < 0) {
    int e = errno;
    l->close();
    return fail(fmt::format("listen {}: {}", path.string(), errno_text(e)));
  }
  int pipe_fds[2];
  // A pipe is the wake channel: wake() writes a byte and accept() polls the read end next to the
  // socket. The pipe is non-blocking, so wake() returns instead of blocking when the pipe is full.
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) < 0) {
    int e = errno;
    l->close();
    return fail(fmt::format("pipe: {}", errno_text(e)));
  }
  l->wake_read_ = pipe_fds[0];
  l->wake_write_ = pipe_fds[1];
  return l;
}

LocalListener::~LocalListener() { close(); }

Result<LocalConnection> LocalListener::accept() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return fail(fmt::format("poll: {}", errno_text(errno)));
    }
    // The wake byte is never read. Once woken, every later accept() fails with "stopped" as well.
    if (fds[1].revents != 0) return fail("stopped");
    if (fds[0].revents & (POLLERR | POLLNVAL)) return fail("listening socket failed");
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return LocalConnection(fd);
    // A client that gave up between poll and accept4 yields ECONNABORTED or EAGAIN, and both cases
    // just wait again.
    if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
    return fail(fmt::format("accept: {}", errno_text(errno)));
  }
}

void LocalListener::wake() {
  // close() closes wake_write_ under the same lock, so wake() never writes to a descriptor that
  // was closed, or one whose number has been reused.
  std::lock_guard lock(wake_mu_);
  if (wake_write_ >= 0) {
    char one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &one, 1);
  }
}

void LocalListener::close() {
  // ino_ is nonzero only after a successful bind. The file is unlinked only when its device and
  // inode still match.
  if (fd_ >= 0 && ino_ != 0) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
  }
  close_fd(fd_);
  close_fd(wake_read_);
  std::lock_guard lock(wake_mu_);
  close_fd(wake_write_);
}

Result<LocalConnection> connect_local(const fs::path& path, unsigned expected_uid, std::chrono::milliseconds limit) {
  auto addr = socket_address(path);
  if (!addr) return std::unexpected(addr.error());
  int error = 0;
  // On failure the errno text names the cause. For example, ENOENT means no file at the path, and
  // ECONNREFUSED means a file with no server.
  int fd = connect_fd(*addr, error, limit);
  if (fd < 0) return fail(fmt::format("connect {}: {}", path.string(), errno_text(error)));
  LocalConnection conn(fd);
  auto uid = conn.peer_uid();
  if (!uid) return std::unexpected(uid.error());
  // The check comes before any write, so a server of another user never receives a byte. On this
  // error, conn's destructor closes the socket.
  if (*uid != expected_uid) return fail(fmt::format("connect {}: the server runs as another user", path.string()));
  return conn;
}

// ---------------------------------------------------------------- lines

Result<LineReader::Outcome> LineReader::next(LocalConnection& conn, std::string& line,
                                             std::optional<Deadline> deadline) {
  std::vector<char> chunk;
  for (;;) {
    // The search stops at max_line_. scanned_ keeps how far earlier rounds already looked, so each
    // byte is searched once. With max_line_ 10 and 4 bytes buffered without a line feed, scanned_
    // becomes 4, and after 6 more bytes only positions 4 to 9 are searched.
    std::size_t limit = std::min(buf_.size(), max_line_);
    if (limit > scanned_) {
      const void* hit = std::memchr(buf_.data() + scanned_, '\n', limit - scanned_);
      if (hit != nullptr) {
        auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.data());
        // The line takes the bytes before the line feed, and one trailing carriage return is
        // dropped: "a\r\n" gives "a". The rest of buf_ stays for the next call.
        line.assign(buf_, 0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        buf_.erase(0, end + 1);
        scanned_ = 0;
        return Outcome::kLine;
      }
      scanned_ = limit;
    }
    // With max_line_ 10, 10 bytes without a line feed give kTooLong. The bytes stay in buf_, so
    // each later call gives kTooLong again.
    if (buf_.size() >= max_line_) return Outcome::kTooLong;
    // After the stream ends, bytes left without a line feed come back as a last line. The next
    // call finds buf_ empty and gives kEnd.
    if (ended_) {
      if (buf_.empty()) return Outcome::kEnd;
      line = std::move(buf_);
      buf_.clear();
      scanned_ = 0;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Outcome::kLine;
    }
    // A read asks for at most first_buffer_ bytes and never more than the room left under
    // max_line_. With max_line_ 100 and 70 bytes buffered, it reads at most 30.
    chunk.resize(std::min(first_buffer_, max_line_ - buf_.size()));
    auto n =
        deadline ? conn.read_some(chunk.data(), chunk.size(), *deadline) : conn.read_some(chunk.data(), chunk.size());
    if (!n) return std::unexpected(n.error());
    // A zero read marks the end. The loop goes round again to hand out what is still buffered.
    if (*n == 0) {
      ended_ = true;
      continue;
    }
    buf_.append(chunk.data(), *n);
  }
}

}  // namespace orlu::platform
