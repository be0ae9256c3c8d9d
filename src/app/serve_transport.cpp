#include "app/serve_transport.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

#include <fmt/format.h>

#include "base/hex.h"
#include "platform/assets.h"

namespace orlu {

namespace {

constexpr std::size_t kMaxBody = 64u << 20;
// Workers for connections: a browser keeps up to six per host, and slow calls
// (a backup, a sync) must not starve the page's asset loads.
constexpr std::size_t kServeThreads = 64;
constexpr time_t kKeepAliveSeconds = 1;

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
  svr.new_task_queue = [] { return new httplib::ThreadPool(kServeThreads); };
  svr.set_payload_max_length(kMaxBody);
  // Answers go out at once: with Nagle's algorithm a small answer written in
  // two parts waits for the browser's delayed acknowledgement (about 40 ms).
  svr.set_tcp_nodelay(true);
  // An idle kept-alive connection holds a worker until it times out, and a
  // stop waits for every worker: keep the wait short.
  svr.set_keep_alive_timeout(kKeepAliveSeconds);
  // No connection stays open idle after its answer: a stop then has no idle
  // connection to wait for.
  svr.set_keep_alive_max_count(1);

  // Host and Origin must name this server; anything else is another site.
  svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string a = fmt::format("127.0.0.1:{}", port_);
    const std::string b = fmt::format("localhost:{}", port_);
    if (host != a && host != b) {
      answer_error(res, 403, "拒绝访问：Host 不匹配");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin != "http://" + a && origin != "http://" + b) {
        answer_error(res, 403, "拒绝访问：Origin 不匹配");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Post(R"(/api/call/([A-Za-z0-9_.]+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (!same_secret(req.get_header_value("X-Psi-Token"), impl_->token)) {
      answer_error(res, 401, "未授权的调用");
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

  int port = port_ > 0 ? (svr.bind_to_port("127.0.0.1", port_) ? port_ : -1) : svr.bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(fmt::format("无法监听 127.0.0.1:{}", port_));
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
