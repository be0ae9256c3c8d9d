#include "app/serve_transport.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/serve_page_hook.h"
#include "base/hex.h"
#include "base/json.h"
#include "platform/assets.h"

namespace orlu {

namespace {

constexpr time_t kKeepAliveSeconds = 1;
constexpr std::string_view kCallPrefix = "/api/call/";
constexpr const char* kBodyTooLarge = "调用参数过大";
constexpr const char* kNotJson = "调用参数不是有效的 JSON";

// Set on the accepting thread while it turns away a connection beyond the
// bound of connections served at once.
thread_local bool t_turning_away = false;

// Runs every connection on a worker of its own, up to `limit` at once, so
// that clients that send slowly or not at all hold only their own worker. A
// connection beyond the limit is turned away at once on the accepting thread
// (the server then answers it 503 and closes it) instead of waiting for a
// worker.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  explicit ConnectionWorkers(std::size_t limit) : limit_(limit) {}
  ~ConnectionWorkers() override { shutdown(); }
  ConnectionWorkers(const ConnectionWorkers&) = delete;
  ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu_);
      if (open_ < limit_) {
        ++open_;
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && workers_.size() < limit_) workers_.emplace_back([this] { work(); });
        ready_.notify_one();
        return;
      }
    }
    t_turning_away = true;
    fn();
    t_turning_away = false;
  }
  void shutdown() override {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& w : workers_) {
      if (w.joinable()) w.join();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, nothing left
      auto fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
      --open_;
    }
  }

  const std::size_t limit_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;  // only the accepting thread adds
  std::size_t idle_ = 0;
  std::size_t open_ = 0;  // connections queued or being served
  bool stopping_ = false;
};

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds to_milliseconds(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

// Waits until the socket is ready for `events`, at most `limit`.
bool wait_ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd p{fd, events, 0};
  const int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INT_MAX));
  for (;;) {
    const int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// One accepted connection, read through a buffer: each read waits at most
// the read limit, and all reads of one request end by its deadline, so that
// a client trickling its headers holds its worker for a bounded time.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int sock, std::chrono::milliseconds read_limit, std::chrono::milliseconds write_limit)
      : sock_(sock), read_limit_(read_limit), write_limit_(write_limit) {}

  // Waits up to `limit` for the first bytes of a request while `serving`
  // holds; true when they are there.
  template <typename Serving>
  bool await_request(std::chrono::milliseconds limit, Serving serving) {
    const auto until = Clock::now() + limit;
    while (serving()) {
      if (begin_ < end_) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      if (wait_ready(sock_, POLLIN, std::min(left, std::chrono::milliseconds(100)))) return true;
    }
    return false;
  }
  void start_request(Clock::time_point deadline) { deadline_ = deadline; }

  bool is_readable() const override { return begin_ < end_ || wait_readable(); }
  bool is_writable() const override { return wait_ready(sock_, POLLOUT, write_limit_); }

  ssize_t read(char* ptr, size_t size) override {
    if (begin_ == end_) {
      if (!wait_readable()) return -1;
      if (size >= buffer_.size()) return receive(ptr, size);
      const ssize_t n = receive(buffer_.data(), buffer_.size());
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  bool wait_readable() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return left.count() > 0 && wait_ready(sock_, POLLIN, std::min(left, read_limit_));
  }
  ssize_t receive(char* ptr, std::size_t size) {
    for (;;) {
      const ssize_t n = ::recv(sock_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  void address_of(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size());
      port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size());
      port = ntohs(v6->sin6_port);
    }
    ip = text.data();
  }

  const int sock_;
  const std::chrono::milliseconds read_limit_;
  const std::chrono::milliseconds write_limit_;
  Clock::time_point deadline_ = Clock::now();
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The library's server with connections served by ConnectionStream, and
// those beyond the bound answered 503 and closed unread.
class TransportServer final : public httplib::Server {
 public:
  explicit TransportServer(std::chrono::seconds request_limit) : request_limit_(request_limit) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    if (t_turning_away) {
      static constexpr std::string_view kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      // A fresh connection's send buffer is empty: this never waits.
      (void)::send(sock, kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      ok = serve(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  bool serve(socket_t sock) {
    ConnectionStream strm(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                          to_milliseconds(write_timeout_sec_, write_timeout_usec_));
    auto serving = [this] { return svr_sock_ != INVALID_SOCKET; };
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!strm.await_request(std::chrono::seconds(keep_alive_timeout_sec_), serving)) break;
      strm.start_request(Clock::now() + request_limit_);
      bool closed = false;
      ok = process_request(strm, left == 1, closed, nullptr);
      if (!ok || closed) break;
    }
    return ok;
  }

  const std::chrono::seconds request_limit_;
};

// Whether the body the headers announce is within the limit of a call; one
// sent in chunks is held to the same limit as it is read.
bool body_within_limit(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return true;
  if (req.get_header_value_count("Content-Length") != 1) return false;
  const std::string text = req.get_header_value("Content-Length");
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc() && end == text.data() + text.size() && length <= kServeMaxCallBody;
}

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void answer_error(httplib::Response& res, int status, const std::string& text) {
  Json body = Json::object();
  body["error"] = text;
  res.status = status;
  res.set_content(to_text(body), "application/json; charset=utf-8");
}

}  // namespace

struct ServeTransport::Impl {
  const BindingTable& table;
  std::string token;
  TransportServer server;
  Impl(const BindingTable& t, std::string tok, time_t request_seconds)
      : table(t), token(std::move(tok)), server(std::chrono::seconds(request_seconds)) {}
};

ServeTransport::ServeTransport(const BindingTable& table, std::string token, int port, ServeLimits limits)
    : impl_(std::make_unique<Impl>(table, std::move(token), limits.request_seconds)), port_(port), limits_(limits) {}

ServeTransport::~ServeTransport() { stop(); }

std::string new_serve_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::abort();
  return hex_encode(bytes);
}

Result<int> ServeTransport::bind() {
  auto& svr = impl_->server;
  // Every connection has a worker of its own (a browser keeps up to six per
  // host, and slow calls such as a backup must not starve the page's asset
  // loads); clients that send slowly hold only their own, and only until the
  // time limits of reading a request.
  svr.new_task_queue = [limit = limits_.max_connections] { return new ConnectionWorkers(limit); };
  svr.set_payload_max_length(kServeMaxCallBody);
  svr.set_read_timeout(kServeReadSeconds, 0);
  // Answers go out at once: with Nagle's algorithm a small answer written in
  // two parts waits for the browser's delayed acknowledgement (about 40 ms).
  svr.set_tcp_nodelay(true);
  // An idle kept-alive connection holds a worker until it times out, and a
  // stop waits for every worker: keep the wait short.
  svr.set_keep_alive_timeout(kKeepAliveSeconds);
  // No connection stays open idle after its answer: a stop then has no idle
  // connection to wait for.
  svr.set_keep_alive_max_count(1);

  // Everything is checked from the headers, before any body is read: Host
  // and Origin must name this server (once each; anything else is another
  // site), and a call must carry the token and a body within the limit.
  svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string a = fmt::format("127.0.0.1:{}", port_);
    const std::string b = fmt::format("localhost:{}", port_);
    const std::string host = req.get_header_value("Host");
    if (req.get_header_value_count("Host") != 1 || (host != a && host != b)) {
      answer_error(res, 403, "拒绝访问：Host 不匹配");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (const std::size_t origins = req.get_header_value_count("Origin"); origins > 0) {
      const std::string origin = req.get_header_value("Origin");
      if (origins > 1 || (origin != "http://" + a && origin != "http://" + b)) {
        answer_error(res, 403, "拒绝访问：Origin 不匹配");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    // Only calls carry a body, and only through the handler below, which
    // counts it as it arrives: no other request has its body read.
    const bool call = req.path.starts_with(kCallPrefix);
    if (call ? req.method != "POST" : req.method != "GET" && req.method != "HEAD") {
      answer_error(res, 405, "不支持的请求方法");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (call) {
      if (req.get_header_value_count("X-Psi-Token") != 1 ||
          !same_secret(req.get_header_value("X-Psi-Token"), impl_->token)) {
        answer_error(res, 401, "未授权的调用");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!body_within_limit(req)) {
        answer_error(res, 413, kBodyTooLarge);
        return httplib::Server::HandlerResponse::Handled;
      }
      if (req.is_multipart_form_data()) {
        answer_error(res, 400, kNotJson);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Post(R"(/api/call/([A-Za-z0-9_.]+))",
           [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
             // The body is counted as it arrives, however it is framed: one sent in
             // chunks announces no length for the check above.
             std::string body;
             bool too_large = false;
             const bool read = content([&](const char* data, std::size_t size) {
               if (size > kServeMaxCallBody - body.size()) {
                 too_large = true;
                 return false;
               }
               body.append(data, size);
               return true;
             });
             if (too_large) {
               answer_error(res, 413, kBodyTooLarge);
               return;
             }
             if (!read) {
               answer_error(res, 400, "调用参数读取失败");
               return;
             }
             if (json_nesting_exceeds(body, kServeMaxCallNesting)) {
               answer_error(res, 400, "调用参数嵌套过深");
               return;
             }
             Json args = body.empty() ? Json::array() : Json::parse(body, nullptr, false);
             if (args.is_discarded()) {
               answer_error(res, 400, kNotJson);
               return;
             }
             CallOutcome out = impl_->table.call_text(req.matches[1].str(), args);
             if (!out.ok) {
               answer_error(res, out.bad_arguments ? 400 : 500, out.error);
               return;
             }
             res.set_header("Cache-Control", "no-store");
             // Moved, not copied: a long list's answer is held once.
             res.body = std::move(out.text);
             res.set_header("Content-Type", "application/json; charset=utf-8");
           });

  svr.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    const platform::Asset* asset = platform::find_asset(req.path);
    if (asset == nullptr) {
      res.status = 404;
      res.set_content("not found", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    // Served as they are, from the embedded bytes: the server would otherwise
    // compress every text asset again on every request (seconds for the main
    // script with Brotli), which buys nothing on the loopback interface. The
    // page at "/", the address this server hands out, carries the browser
    // tests' hook (see serve_page_hook.h); "/index.html" is the asset itself.
    std::string_view bytes = asset->bytes();
    if (req.path == "/") {
      static const std::string hooked = page_with_test_hook(bytes);
      bytes = hooked;
    }
    res.set_content_provider(bytes.size(), std::string(asset->mime),
                             [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(bytes.data() + offset, length);
                             });
  });

  // The listening socket takes a queue of waiting connections as long as the
  // system allows (the library asks for five): with many connections coming
  // at once, the interface's own is then never dropped and retried a second later.
  int listening = -1;
  svr.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  int port = port_ > 0 ? (svr.bind_to_port("127.0.0.1", port_) ? port_ : -1) : svr.bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(fmt::format("无法监听 127.0.0.1:{}", port_));
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  port_ = port;
  return port_;
}

void ServeTransport::run() { impl_->server.listen_after_bind(); }

void ServeTransport::stop() {
  if (impl_ && impl_->server.is_running()) impl_->server.stop();
}

std::string ServeTransport::address() const {
  return fmt::format("http://127.0.0.1:{}/?token={}", port_, impl_->token);
}

}  // namespace orlu
