#pragma once
// A service that has stalled, for tests of what waits on one: it accepts
// every connection on 127.0.0.1 and reads whatever comes, but answers a
// request with `reply_start` at most (nothing, or the head and first bytes
// of a reply whose rest never comes) and then holds the connection open
// until the object goes away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlu::testing {

class StalledService {
 public:
  explicit StalledService(std::string reply_start = "")
      : reply_start_(std::move(reply_start)),
        listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
        wake_(::eventfd(0, EFD_CLOEXEC)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~StalledService() {
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    ::close(wake_);
  }
  StalledService(const StalledService&) = delete;
  StalledService& operator=(const StalledService&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Waits up to a minute until `count` requests have arrived, each on a
  // connection of its own, and each has had its `reply_start`.
  bool wait_requests(std::size_t count) {
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return requests_ >= count; });
  }

 private:
  struct Connection {
    int fd;
    bool answered;
  };

  void run() {
    std::vector<Connection> connections;
    for (;;) {
      std::vector<pollfd> watched = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Connection& c : connections) watched.push_back({c.fd, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), -1) < 0) continue;
      if (watched[0].revents != 0) break;
      if (watched[1].revents != 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) connections.push_back({fd, false});
      }
      for (std::size_t i = 2; i < watched.size(); ++i) {
        if (watched[i].revents == 0) continue;
        Connection& c = connections[i - 2];
        char bytes[4096];
        const ssize_t n = ::recv(c.fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          ::close(c.fd);
          c.fd = -1;
          continue;
        }
        if (n > 0 && !c.answered) {
          c.answered = true;
          if (!reply_start_.empty()) (void)::send(c.fd, reply_start_.data(), reply_start_.size(), MSG_NOSIGNAL);
          std::lock_guard lock(mu_);
          ++requests_;
          arrived_.notify_all();
        }
      }
      std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const Connection& c : connections) ::close(c.fd);
  }

  const std::string reply_start_;
  const int listener_;
  const int wake_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::size_t requests_ = 0;
  std::thread thread_;
};

}  // namespace orlu::testing
