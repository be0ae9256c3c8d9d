#include "app/serve_transport.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/hex.h"
#include "base/json.h"
#include "platform/assets.h"

namespace orlu {

namespace {

constexpr time_t kKeepAliveSeconds = 1;
constexpr std::string_view kCallPrefix = "/api/call/";

// Runs every connection on a worker of its own, up to `limit` at once, so
// that clients that send slowly or not at all hold only their own worker;
// beyond the limit a connection waits for a worker to come free.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  explicit ConnectionWorkers(std::size_t limit) : limit_(limit) {}
  ~ConnectionWorkers() override { shutdown(); }
  ConnectionWorkers(const ConnectionWorkers&) = delete;
  ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(fn));
    if (idle_ < jobs_.size() && workers_.size() < limit_) workers_.emplace_back([this] { work(); });
    ready_.notify_one();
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
    }
  }

  const std::size_t limit_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;  // only the accepting thread adds
  std::size_t idle_ = 0;
  bool stopping_ = false;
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
  httplib::Server server;
  explicit Impl(const BindingTable& t, std::string tok) : table(t), token(std::move(tok)) {}
};

ServeTransport::ServeTransport(const BindingTable& table, std::string token, int port)
    : impl_(std::make_unique<Impl>(table, std::move(token))), port_(port) {}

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
  // loads); clients that send slowly hold only their own.
  svr.new_task_queue = [] { return new ConnectionWorkers(kServeMaxConnections); };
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
    if (req.path.starts_with(kCallPrefix)) {
      if (req.get_header_value_count("X-Psi-Token") != 1 ||
          !same_secret(req.get_header_value("X-Psi-Token"), impl_->token)) {
        answer_error(res, 401, "未授权的调用");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!body_within_limit(req)) {
        answer_error(res, 413, "调用参数过大");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Post(R"(/api/call/([A-Za-z0-9_.]+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (json_nesting_exceeds(req.body, kServeMaxCallNesting)) {
      answer_error(res, 400, "调用参数嵌套过深");
      return;
    }
    Json args = req.body.empty() ? Json::array() : Json::parse(req.body, nullptr, false);
    if (args.is_discarded()) {
      answer_error(res, 400, "调用参数不是有效的 JSON");
      return;
    }
    CallOutcome out = impl_->table.call(req.matches[1].str(), args);
    if (!out.ok) {
      answer_error(res, 500, out.error);
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(to_text(out.value), "application/json; charset=utf-8");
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
    // script with Brotli), which buys nothing on the loopback interface.
    res.set_content_provider(asset->size, std::string(asset->mime),
                             [asset](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(asset->bytes().data() + offset, length);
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
