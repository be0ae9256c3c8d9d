#pragma once
// Local sockets between programs of the same user: Unix-domain stream
// sockets in the user's runtime folder. Both sides learn the peer's user
// from the kernel (SO_PEERCRED), so that a program of another user can be
// refused.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orlu::platform {

// The user id this process runs as.
unsigned current_uid();

// The point in time by which a read or write must be done.
using Deadline = std::chrono::steady_clock::time_point;

// A folder of `uid`'s own sockets: made with mode 0700 when missing, set to
// 0700 when it is not, refused when it is not a folder or another user owns it.
[[nodiscard]] Result<std::filesystem::path> user_socket_dir(const std::filesystem::path& dir, unsigned uid);

// $XDG_RUNTIME_DIR when set; else /tmp/velmora-<uid> (see user_socket_dir).
[[nodiscard]] Result<std::filesystem::path> runtime_dir();

// The socket `name` (e.g. "velmora-psi-sdk") in the runtime folder: "<dir>/<name>.sock".
[[nodiscard]] Result<std::filesystem::path> local_socket_path(std::string_view name);

// One connected socket. Closing is the owner's business; shutdown() may be
// called from any thread to end a read that is waiting on another.
class LocalConnection {
 public:
  LocalConnection() = default;
  explicit LocalConnection(int fd) : fd_(fd) {}
  ~LocalConnection();
  LocalConnection(LocalConnection&& other) noexcept;
  LocalConnection& operator=(LocalConnection&& other) noexcept;
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  bool valid() const { return fd_ >= 0; }
  // The user id of the process at the other end.
  [[nodiscard]] Result<unsigned> peer_uid() const;
  // The process id of the process at the other end, as it was when it connected.
  [[nodiscard]] Result<int> peer_pid() const;
  // Reads what has arrived, at most `size` bytes; 0 at the end of the stream.
  [[nodiscard]] Result<std::size_t> read_some(char* buffer, std::size_t size);
  // The same, failing with "read: i/o timeout" when nothing came by `deadline`.
  [[nodiscard]] Result<std::size_t> read_some(char* buffer, std::size_t size, Deadline deadline);
  // Writes all bytes; a closed peer is a failure, never a signal.
  [[nodiscard]] Status write_all(std::string_view bytes);
  // The same, failing with "write: i/o timeout" when not all went by `deadline`.
  [[nodiscard]] Status write_all(std::string_view bytes, Deadline deadline);
  // Time limit of each read and write; zero means none.
  [[nodiscard]] Status set_timeouts(std::chrono::milliseconds limit);
  // Ends both directions; a blocked read returns the end of the stream.
  void shutdown();
  void close();

 private:
  int fd_ = -1;
};

// A listening socket.
class LocalListener {
 public:
  // Listens at `path` (mode 0600). Fails when a live server answers there;
  // a socket file left by a process that died is removed and made anew.
  [[nodiscard]] static Result<std::unique_ptr<LocalListener>> listen(const std::filesystem::path& path);
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Waits for the next client. After wake() it fails with "stopped".
  [[nodiscard]] Result<LocalConnection> accept();
  // Makes a waiting (or the next) accept() return; safe from any thread.
  void wake();
  // Stops listening and removes the socket file when it is still this one's.
  void close();
  const std::filesystem::path& path() const { return path_; }

 private:
  LocalListener() = default;
  std::mutex wake_mu_;  // wake() may race with close() on the accepting thread
  int fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::filesystem::path path_;
  unsigned long long dev_ = 0;
  unsigned long long ino_ = 0;
};

// Connects to the socket at `path` and admits the server only when it runs
// as `expected_uid`; a refused server has been sent nothing. A nonzero
// `limit` bounds the wait for a server whose queue of connections is full.
[[nodiscard]] Result<LocalConnection> connect_local(const std::filesystem::path& path,
                                                    unsigned expected_uid = current_uid(),
                                                    std::chrono::milliseconds limit = {});

// Reads lines of at most `max_line` bytes (line feed included) from one
// connection, keeping what came after a line for the next one.
class LineReader {
 public:
  enum class Outcome { kLine, kEnd, kTooLong };

  explicit LineReader(std::size_t max_line, std::size_t first_buffer = 64 * 1024)
      : max_line_(max_line), first_buffer_(first_buffer) {}

  // The next line into `line`, without its line feed and a carriage return
  // before it; a last line may end with the stream (kLine, then kEnd).
  // kEnd: the stream ended; kTooLong: no line feed within `max_line` bytes;
  // a failed read (a passed `deadline` too) is an error.
  [[nodiscard]] Result<Outcome> next(LocalConnection& conn, std::string& line,
                                     std::optional<Deadline> deadline = std::nullopt);

 private:
  std::size_t max_line_;
  std::size_t first_buffer_;
  std::string buf_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace orlu::platform
