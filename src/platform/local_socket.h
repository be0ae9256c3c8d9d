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
#include <string_view>

#include "base/error.h"

namespace orlu::platform {

// The user id this process runs as.
unsigned current_uid();

// $XDG_RUNTIME_DIR when set; else /tmp/velmora-<uid>, made with mode 0700
// when missing and refused when another user owns it.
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
  // Reads what has arrived, at most `size` bytes; 0 at the end of the stream.
  [[nodiscard]] Result<std::size_t> read_some(char* buffer, std::size_t size);
  // Writes all bytes; a closed peer is a failure, never a signal.
  [[nodiscard]] Status write_all(std::string_view bytes);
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
// as `expected_uid`.
[[nodiscard]] Result<LocalConnection> connect_local(const std::filesystem::path& path,
                                                    unsigned expected_uid = current_uid());

}  // namespace orlu::platform
