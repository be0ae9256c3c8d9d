#include "app/serve_transport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "platform/assets.h"
#include "platform/stand_ins.h"
#include "test_support.h"

namespace orlu {
namespace {

// A raw connection, for requests that no client library sends.
class RawConnection {
 public:
  // `wait_seconds`: how long a read waits for the server before it gives up.
  explicit RawConnection(int port, int wait_seconds = 60) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{wait_seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends until it closes the connection.
  std::string answer() {
    std::string text;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return text;
      text.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Whether the server ends the connection (rather than the wait for it
  // running out), whatever it sends first.
  bool closed_by_server() {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
  // Whether `count` answers holding `mark` arrive before the server ends
  // the connection.
  bool answers_seen(std::size_t count, std::string_view mark) {
    char chunk[4096];
    for (;;) {
      std::size_t seen = 0;
      for (auto at = seen_.find(mark); at != std::string::npos; at = seen_.find(mark, at + 1)) ++seen;
      if (seen >= count) return true;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      seen_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The status of the answer; 0 when the connection ended without one.
  int status() {
    const std::string text = answer();
    return text.starts_with("HTTP/1.1 ") && text.size() >= 12 ? std::stoi(text.substr(9, 3)) : 0;
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string seen_;  // what answers_seen has read
};

// Keeps sending a byte on each connection until destroyed, as a client that
// trickles its headers.
class Trickle {
 public:
  explicit Trickle(std::vector<std::unique_ptr<RawConnection>>& conns)
      : thread_([this, &conns] {
          while (!done_) {
            for (auto& conn : conns) (void)conn->send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  ~Trickle() {
    done_ = true;
    thread_.join();
  }
  Trickle(const Trickle&) = delete;
  Trickle& operator=(const Trickle&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class ServeTransportTest : public testing::ConfigFolderTest {
 protected:
  void SetUp() override {
    ConfigFolderTest::SetUp();
    app_.register_bindings(table_);
    app_.startup({&window_, &dialogs_, &urls_});
    ASSERT_TRUE(transport_.bind().has_value());
    server_ = std::thread([this] { transport_.run(); });
    for (int i = 0; i < 200; ++i) {
      httplib::Client probe("127.0.0.1", transport_.port());
      if (probe.Get("/")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void TearDown() override {
    transport_.stop();
    server_.join();
    app_.shutdown();
    ConfigFolderTest::TearDown();
  }

  httplib::Result post(const std::string& name, const std::string& body, httplib::Headers headers) {
    httplib::Client c("127.0.0.1", transport_.port());
    c.set_read_timeout(10, 0);
    return c.Post(("/api/call/" + name).c_str(), headers, body, "application/json");
  }
  httplib::Headers good() const { return {{"X-Psi-Token", token_}}; }
  std::string self() const { return "127.0.0.1:" + std::to_string(transport_.port()); }

  // A second transport on the same table, with bounds of its own.
  class Narrow {
   public:
    Narrow(const BindingTable& table, const std::string& token, ServeLimits limits)
        : transport_(table, token, 0, limits) {
      bound_ = transport_.bind().has_value();
      if (bound_) server_ = std::thread([this] { transport_.run(); });
    }
    ~Narrow() {
      transport_.stop();
      if (server_.joinable()) server_.join();
    }
    Narrow(const Narrow&) = delete;
    Narrow& operator=(const Narrow&) = delete;
    bool bound() const { return bound_; }
    int port() const { return transport_.port(); }
    void stop() {
      transport_.stop();
      if (server_.joinable()) server_.join();
    }

   private:
    ServeTransport transport_;
    std::thread server_;
    bool bound_ = false;
  };

  App app_{AppOptions{0, true}};
  BindingTable table_;
  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  std::string token_ = new_serve_token();
  ServeTransport transport_{table_, token_};
  std::thread server_;
};

TEST_F(ServeTransportTest, CallsNeedTheTokenAndThisServersHostAndOrigin) {
  const std::string self = "127.0.0.1:" + std::to_string(transport_.port());
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"token", good(), 200},
      {"no token", {}, 401},
      {"wrong token", {{"X-Psi-Token", token_.substr(1) + "0"}}, 401},
      {"own origin", {{"X-Psi-Token", token_}, {"Origin", "http://" + self}}, 200},
      {"foreign origin", {{"X-Psi-Token", token_}, {"Origin", "http://evil.example"}}, 403},
      {"foreign host", {{"X-Psi-Token", token_}, {"Host", "evil.example"}}, 403},
      {"rebound host", {{"X-Psi-Token", token_}, {"Host", "attacker.test:" + std::to_string(transport_.port())}}, 403},
  };
  for (const auto& c : cases) {
    auto res = post("PsiGetStartupMode", "[]", c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
  auto res = post("PsiGetStartupMode", "[]", good());
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"is_pos_standalone":false,"tenant_id":0})"));
}

TEST_F(ServeTransportTest, FailedCallsAnswerTheirTextAndTheServerGoesOn) {
  auto res = post("DiagThrow", R"(["出错了"])", good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(Json::parse(res->body)["error"], "出错了");
  res = post("PsiGetStartupMode", "{not json", good());
  EXPECT_EQ(res->status, 400);
  res = post("PsiGetStartupMode", "[]", good());
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServeTransportTest, RefusalsAnswerTheirStatusWithAText) {
  const std::string long_name(10'000, 'A');
  struct Case {
    const char* what;
    std::string path;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"an unknown operation", "/api/call/NoSuchCall", 404, "未知的调用: NoSuchCall"},
      {"a name no operation can have", "/api/call/No-Such", 404, "请求的地址不存在"},
      {"an over-long operation name", "/api/call/" + long_name, 414, "请求地址过长"},
  };
  for (const Case& c : cases) {
    auto res = post(c.path.substr(std::string("/api/call/").size()), "[]", good());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    Json body = Json::parse(res->body, nullptr, false);
    EXPECT_EQ(body.value("error", ""), c.text) << c.what << ": " << res->body;
  }
  auto res = post("PsiGetStartupMode", "[]", good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServeTransportTest, CallsRunConcurrently) {
  // Each call returns only once the other has arrived too.
  auto a = std::async(std::launch::async, [&] { return post("DiagRendezvous", R"(["pair", 2])", good()); });
  auto b = std::async(std::launch::async, [&] { return post("DiagRendezvous", R"(["pair", 2])", good()); });
  for (auto* call : {&a, &b}) {
    auto res = call->get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
  }
}

TEST_F(ServeTransportTest, AConnectionIsKeptBetweenCallsAndAStopClosesItAtOnce) {
  // Kept far longer than any test runs: only the stop can end it.
  Narrow narrow(table_, token_, ServeLimits{.keep_alive_seconds = 3600});
  ASSERT_TRUE(narrow.bound());
  RawConnection conn(narrow.port());
  ASSERT_TRUE(conn.connected());
  const std::string call =
      "POST /api/call/PsiGetStartupMode HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(narrow.port()) +
      "\r\nX-Psi-Token: " + token_ + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]";
  // Two calls one after the other on the one connection, both answered.
  ASSERT_TRUE(conn.send(call));
  EXPECT_TRUE(conn.answers_seen(1, "\"is_pos_standalone\""));
  ASSERT_TRUE(conn.send(call));
  EXPECT_TRUE(conn.answers_seen(2, "\"is_pos_standalone\""));
  // The connection now idles; the stop ends it rather than waiting for it.
  auto stopped = std::async(std::launch::async, [&] { narrow.stop(); });
  EXPECT_TRUE(conn.closed_by_server());
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// Nothing of a call whose body is still arriving at the stop has run: it is
// answered as a call the stop finds waiting for room in the call memory.
TEST_F(ServeTransportTest, ACallStillSendingItsBodyAtTheStopIsAnsweredBusy) {
  Narrow narrow(table_, token_, ServeLimits{});
  ASSERT_TRUE(narrow.bound());
  RawConnection conn(narrow.port());
  ASSERT_TRUE(conn.connected());
  ASSERT_TRUE(conn.send("POST /api/call/PsiGetStartupMode HTTP/1.1\r\nHost: 127.0.0.1:" +
                        std::to_string(narrow.port()) + "\r\nX-Psi-Token: " + token_ +
                        "\r\nContent-Type: application/json\r\nContent-Length: 100\r\nExpect: 100-continue\r\n\r\n"));
  // The interim answer goes out once the call waits for its body.
  ASSERT_TRUE(conn.answers_seen(1, "HTTP/1.1 100 Continue"));
  ASSERT_TRUE(conn.send("[\"part of it"));
  auto stopped = std::async(std::launch::async, [&] { narrow.stop(); });
  const std::string answer = conn.answer();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
  EXPECT_TRUE(answer.ends_with(R"({"error":"服务器繁忙，请稍后再试"})")) << answer;
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST_F(ServeTransportTest, ACallFindingNoRoomForItsBodyIsAnsweredBusy) {
  Narrow narrow(table_, token_, ServeLimits{.call_memory = 512 * 1024});
  ASSERT_TRUE(narrow.bound());
  const std::string head = "POST /api/call/PsiVipFind HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(narrow.port()) +
                           "\r\nX-Psi-Token: " + token_ + "\r\nContent-Type: application/json\r\n";
  // One call holds the call memory with a body it has not finished.
  RawConnection holder(narrow.port());
  ASSERT_TRUE(holder.send(head + "Transfer-Encoding: chunked\r\n\r\n" + fmt::format("{:x}\r\n", 150 * 1024) + "[\"" +
                          std::string(150 * 1024 - 2, 'x') + "\r\n"));
  const std::string other =
      head + "Connection: close\r\nContent-Length: 102400\r\n\r\n[\"" + std::string(102400 - 4, 'y') + "\"]";
  std::string busy;
  for (int attempt = 0; attempt < 20 && !busy.starts_with("HTTP/1.1 503"); ++attempt) {
    RawConnection conn(narrow.port());
    ASSERT_TRUE(conn.send(other));
    busy = conn.answer();
  }
  ASSERT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy.substr(0, 200);
  EXPECT_NE(busy.find("服务器繁忙，请稍后再试"), std::string::npos);
  // A body larger than the whole call memory is refused at once, not kept waiting.
  RawConnection larger(narrow.port());
  ASSERT_TRUE(larger.send(head + "Connection: close\r\nContent-Length: 600000\r\n\r\n["));
  EXPECT_EQ(larger.status(), 413);
  // Once the first call ends, the other finds room.
  ASSERT_TRUE(holder.send("2\r\n\"]\r\n0\r\n\r\n"));
  EXPECT_TRUE(holder.answers_seen(1, "HTTP/1.1 200"));
  RawConnection after(narrow.port());
  ASSERT_TRUE(after.send(other));
  EXPECT_EQ(after.status(), 200);
}

TEST_F(ServeTransportTest, ServesTheEmbeddedInterface) {
  httplib::Client c("127.0.0.1", transport_.port());
  auto index = c.Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_NE(index->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(index->body.find("Orlu进销存"), std::string::npos);
  EXPECT_EQ(index->body.find("__psiCall"), std::string::npos) << "the tests' hook only with the diagnostic operations";
  auto missing = c.Get("/assets/none.js");
  EXPECT_EQ(missing->status, 404);

  // A serve with the diagnostic operations puts the hook into the page at
  // "/" only; the page's own asset stays as embedded.
  ServeTransport hooked(table_, token_);
  hooked.add_test_hook();
  ASSERT_TRUE(hooked.bind().has_value());
  std::thread serving([&] { hooked.run(); });
  httplib::Client h("127.0.0.1", hooked.port());
  auto page = h.Get("/");
  auto asset = h.Get("/index.html");
  hooked.stop();
  serving.join();
  ASSERT_TRUE(page && asset);
  EXPECT_NE(page->body.find("window.__psiCall = async"), std::string::npos);
  EXPECT_EQ(asset->body.find("__psiCall"), std::string::npos);
}

TEST_F(ServeTransportTest, AssetsAreServedAsEmbeddedWhateverEncodingTheBrowserOffers) {
  httplib::Client c("127.0.0.1", transport_.port());
  c.set_decompress(false);
  int checked = 0;
  for (const auto& asset : platform::embedded_assets()) {
    for (const char* offered : {"gzip, deflate, br", "br", "gzip", ""}) {
      SCOPED_TRACE(fmt::format("{} / {}", asset.path, offered));
      httplib::Headers headers;
      if (*offered != '\0') headers.emplace("Accept-Encoding", offered);
      const std::string url = fmt::format("/{}", asset.path);
      auto res = c.Get(url.c_str(), headers);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200);
      EXPECT_FALSE(res->has_header("Content-Encoding"));
      EXPECT_EQ(res->get_header_value("Content-Type"), asset.mime);
      EXPECT_TRUE(res->body == asset.bytes());
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(ServeTransportTest, DiagShownDialogsListsTheChoosersShown) {
  dialogs_.push_answer({});
  (void)dialogs_.save_file({"选择备份保存位置", "/home/u", "星河_备份_20260301_090500.db", {{"SQLite数据库", "*.db"}}});
  (void)dialogs_.open_files({"选择表格", "", "", {{"Excel", "*.xlsx"}, {"CSV", "*.csv"}}});
  (void)dialogs_.choose_folder({"选择目录", "", "", {}});
  auto res = post("DiagShownDialogs", "[]", good());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"([
    {"kind": "save", "multiple": false, "title": "选择备份保存位置", "default_name": "星河_备份_20260301_090500.db",
     "filters": [{"name": "SQLite数据库", "pattern": "*.db"}]},
    {"kind": "open", "multiple": true, "title": "选择表格", "default_name": "",
     "filters": [{"name": "Excel", "pattern": "*.xlsx"}, {"name": "CSV", "pattern": "*.csv"}]},
    {"kind": "folder", "multiple": false, "title": "选择目录", "default_name": "", "filters": []}
  ])"));
}

TEST_F(ServeTransportTest, WindowRequestsReachTheShell) {
  EXPECT_EQ(post("WindowMinimise", "[]", good())->status, 200);
  EXPECT_EQ(post("BrowserOpenURL", R"(["https://example.com/x"])", good())->status, 200);
  auto refused = post("BrowserOpenURL", R"(["file:///etc/passwd"])", good());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(Json::parse(refused->body)["error"], "只能打开 http 或 https 链接");
  EXPECT_EQ(window_.calls(), std::vector<std::string>{"minimise"});
  EXPECT_EQ(urls_.opened(), std::vector<std::string>{"https://example.com/x"});
}

TEST_F(ServeTransportTest, HeadersAreCheckedBeforeAnyBodyIsRead) {
  // Each request announces a body of a gibibyte and sends none of it: the
  // answer comes from the headers alone.
  const std::string host = "Host: " + self() + "\r\n";
  const std::string token = "X-Psi-Token: " + token_ + "\r\n";
  const std::string origin = "Origin: http://" + self() + "\r\n";
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"no token", host + origin, 401},
      {"two tokens", host + token + token, 401},
      {"no host", token, 403},
      {"two hosts", host + host + token, 403},
      {"a second, foreign host", host + "Host: evil.example\r\n" + token, 403},
      {"two origins", host + origin + origin + token, 403},
      {"a second, foreign origin", host + origin + "Origin: http://evil.example\r\n" + token, 403},
      {"a body over the limit", host + origin + token, 413},
  };
  for (const Case& c : cases) {
    RawConnection conn(transport_.port());
    ASSERT_TRUE(conn.connected());
    ASSERT_TRUE(conn.send("POST /api/call/PsiGetStartupMode HTTP/1.1\r\n" + c.headers +
                          "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n["));
    EXPECT_EQ(conn.status(), c.status) << c.what;
  }
  // An empty Origin names no site: refused or read as none, never as this server's.
  RawConnection empty(transport_.port());
  ASSERT_TRUE(empty.send("POST /api/call/PsiGetStartupMode HTTP/1.1\r\n" + host + "Origin: \r\n" + token +
                         "Content-Length: 2\r\nConnection: close\r\n\r\n[]"));
  const std::string answer = empty.answer();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 403") || answer.starts_with("HTTP/1.1 200")) << answer;
  auto res = post("PsiGetStartupMode", "[]", good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServeTransportTest, ArgumentsNestedTooDeepOrNotUtf8AreRefusedUndecoded) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto res = post("PsiGetStartupMode", nested(kServeMaxCallNesting + 1), good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(Json::parse(res->body)["error"], "调用参数嵌套过深");
  res = post("PsiGetStartupMode", nested(3'000'000), good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  // Within the limit the arguments are decoded and reach the table.
  res = post("PsiGetStartupMode", nested(kServeMaxCallNesting), good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_NE(Json::parse(res->body)["error"].get<std::string>().find("参数过多"), std::string::npos);
  res = post("PsiGetStartupMode", "[\"\xff\xfe\"]", good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  res = post("PsiGetStartupMode", "[1e999]", good());
  ASSERT_TRUE(res);
  EXPECT_NE(res->status, 200);
}

// A call whose body comes in chunks of `chunk` bytes, `total` in all,
// sent on a thread of its own while the answer is read. The answer is
// waited for as long as the server's request time limit in the test below:
// 16 MiB in chunks take an unoptimised or sanitized build on a busy machine
// more than a minute.
int chunked_call_status(int port, const std::string& head, std::size_t total, std::size_t chunk) {
  RawConnection conn(port, 600);
  if (!conn.connected()) return -1;
  std::thread sender([&] {
    if (!conn.send(head + "Transfer-Encoding: chunked\r\n\r\n")) return;
    // A JSON text however long: one string in an array.
    const std::string open = "[\"";
    const std::string close = "\"]";
    std::string piece(chunk, 'x');
    for (std::size_t sent = 0; sent < total;) {
      std::size_t n = std::min(chunk, total - sent);
      std::string body = sent == 0 ? open + std::string(n - open.size(), 'x') : std::string(n, 'x');
      if (sent + n == total) body.replace(body.size() - close.size(), close.size(), close);
      if (!conn.send(fmt::format("{:x}\r\n", body.size()) + body + "\r\n")) return;
      sent += n;
    }
    (void)conn.send("0\r\n\r\n");
  });
  const int status = conn.status();
  sender.join();
  return status;
}

TEST_F(ServeTransportTest, BodiesAreBoundedHoweverTheyAreFramed) {
  // Sizes are the point here, not time: the request's time limit is set far
  // beyond what 16 MiB in chunks takes an unoptimised build on a busy machine.
  Narrow narrow(table_, token_, ServeLimits{.request_seconds = 600});
  ASSERT_TRUE(narrow.bound());
  const std::string head = "Host: 127.0.0.1:" + std::to_string(narrow.port()) + "\r\nX-Psi-Token: " + token_ +
                           "\r\nContent-Type: application/json\r\nConnection: close\r\n";
  struct Case {
    const char* what;
    std::string request_line;
    std::size_t total;
    int status;
  };
  const Case cases[] = {
      {"a small call in chunks", "POST /api/call/PsiVipFind HTTP/1.1\r\n", 64, 200},
      {"a call of just the limit in chunks", "POST /api/call/PsiVipFind HTTP/1.1\r\n", kServeMaxCallBody, 200},
      {"a call over the limit in chunks", "POST /api/call/PsiVipFind HTTP/1.1\r\n", kServeMaxCallBody + (1u << 20),
       413},
      {"a call in chunks by another method", "PUT /api/call/PsiVipFind HTTP/1.1\r\n", 64, 405},
      {"a body in chunks for a page", "POST /index.html HTTP/1.1\r\n", 64, 405},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chunked_call_status(narrow.port(), c.request_line + head, c.total, 64 * 1024), c.status) << c.what;
  }
  // The server goes on serving.
  auto res = post("PsiGetStartupMode", "[]", good());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServeTransportTest, AnswersGoOutWholeAndAnInterimAnswerBeforeTheBodyItAsksFor) {
  const std::string head = "POST /api/call/PsiGetStartupMode HTTP/1.1\r\nHost: " + self() +
                           "\r\nX-Psi-Token: " + token_ + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n";
  RawConnection conn(transport_.port());
  ASSERT_TRUE(conn.connected());
  // A client that waits for "100 Continue" before it sends the body gets
  // it while the server waits for that body, then the answer.
  ASSERT_TRUE(conn.send(head + "Expect: 100-continue\r\n\r\n"));
  ASSERT_TRUE(conn.answers_seen(1, "HTTP/1.1 100 Continue"));
  ASSERT_TRUE(conn.send("[]"));
  ASSERT_TRUE(conn.answers_seen(1, "\"tenant_id\":0"));
  // Answers on a kept connection arrive each whole, in order, however many
  // requests come at once.
  std::string three;
  for (int i = 0; i < 3; ++i) three += head + "\r\n[]";
  ASSERT_TRUE(conn.send(three));
  EXPECT_TRUE(conn.answers_seen(4, "\"tenant_id\":0"));
}

TEST_F(ServeTransportTest, ArgumentsOfTheWrongTypeAreAnsweredAsFailuresNamingThem) {
  struct Case {
    const char* op;
    const char* args;
    int status;
    const char* text;  // the failure's message (200) or error (400)
  };
  const Case cases[] = {
      {"PsiSavePurchaseOrder", R"([{"supplier_id":1,"warehouse_id":1,"items":[{"product_id":1,"quantity":"5"}]}])", 200,
       "调用 PsiSavePurchaseOrder 的第 1 个参数无效: 字段 items.quantity: 应为数字，不能是文本"},
      {"PsiDeleteProduct", R"(["7"])", 200, "调用 PsiDeleteProduct 的第 1 个参数无效: 应为整数，不能是文本"},
      {"PsiVipFind", R"([5])", 200, "调用 PsiVipFind 的第 1 个参数无效: 应为文本，不能是数字"},
      {"PsiSaveUnit", R"([[1]])", 200, "调用 PsiSaveUnit 的第 1 个参数无效: 应为对象，不能是数组"},
      {"PsiSaveUnit", R"([{"name":["箱"]}])", 200,
       "调用 PsiSaveUnit 的第 1 个参数无效: 字段 name: 应为文本，不能是数组"},
      {"PsiSetPartnerTypes", R"([1, {"a":1}])", 200, "调用 PsiSetPartnerTypes 的第 2 个参数无效: 应为数组，不能是对象"},
      {"PsiSetPartnerTypes", R"([1, ["a"]])", 200, "调用 PsiSetPartnerTypes 的第 2 个参数无效: 数组中有类型不对的值"},
      {"WindowSetFullscreen", R"(["yes"])", 400, "调用 WindowSetFullscreen 的第 1 个参数无效: 应为布尔值，不能是文本"},
  };
  for (const Case& c : cases) {
    auto res = post(c.op, c.args, good());
    ASSERT_TRUE(res) << c.op;
    EXPECT_EQ(res->status, c.status) << c.op << " " << c.args << ": " << res->body;
    Json body = Json::parse(res->body, nullptr, false);
    if (c.status == 200) {
      EXPECT_EQ(body["success"], false) << c.args;
      EXPECT_EQ(body["message"], c.text) << c.args;
    } else {
      EXPECT_EQ(body["error"], c.text) << c.args;
    }
  }
}

TEST_F(ServeTransportTest, SlowAndIdleConnectionsDoNotStallTheInterface) {
  // Far more connections than a browser opens: some keep trickling their
  // headers a byte at a time and never finish them, some send nothing.
  constexpr int kTrickling = 100;
  constexpr int kSilent = 50;
  std::vector<std::unique_ptr<RawConnection>> trickling;
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int i = 0; i < kTrickling + kSilent; ++i) {
    auto conn = std::make_unique<RawConnection>(transport_.port());
    ASSERT_TRUE(conn->connected());
    (i < kTrickling ? trickling : silent).push_back(std::move(conn));
  }
  for (auto& conn : trickling) ASSERT_TRUE(conn->send("POST /api/call/PsiGetStartupMode HTTP/1.1\r\nX-Slow: "));
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& conn : trickling) (void)conn->send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  for (int i = 0; i < 5; ++i) {
    auto res = post("PsiGetStartupMode", "[]", good());
    EXPECT_TRUE(res && res->status == 200);
    httplib::Client page("127.0.0.1", transport_.port());
    page.set_read_timeout(10, 0);
    auto index = page.Get("/");
    EXPECT_TRUE(index && index->status == 200);
  }
  done = true;
  trickle.join();
}

TEST_F(ServeTransportTest, ConnectionsBeyondTheBoundAreTurnedAwayAtOnce) {
  constexpr std::size_t kBound = 4;
  Narrow narrow(table_, token_, ServeLimits{.max_connections = kBound});
  ASSERT_TRUE(narrow.bound());
  // Every place is held by a client that trickles its headers.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (std::size_t i = 0; i < kBound; ++i) {
    held.push_back(std::make_unique<RawConnection>(narrow.port()));
    ASSERT_TRUE(held.back()->connected());
    ASSERT_TRUE(held.back()->send("GET / HTTP/1.1\r\nX-Slow: "));
  }
  {
    Trickle trickle(held);
    // The next connection is answered at once, not queued behind them.
    RawConnection beyond(narrow.port());
    ASSERT_TRUE(beyond.connected());
    EXPECT_EQ(beyond.status(), 503);
  }
  held.clear();
  // Once the held connections are gone, the interface answers again.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(narrow.port()) + "\r\n";
  int status = 0;
  for (int attempt = 0; attempt < 2000 && status != 200; ++attempt) {
    RawConnection conn(narrow.port());
    ASSERT_TRUE(conn.send("GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
    status = conn.status();
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(ServeTransportTest, AClientTricklingItsHeadersIsClosedAtTheRequestsTimeLimit) {
  Narrow narrow(table_, token_, ServeLimits{.request_seconds = 1});
  ASSERT_TRUE(narrow.bound());
  std::vector<std::unique_ptr<RawConnection>> slow;
  slow.push_back(std::make_unique<RawConnection>(narrow.port()));
  ASSERT_TRUE(slow.back()->connected());
  ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nX-Slow: "));
  Trickle trickle(slow);
  // Each byte comes well within the limit of a single read, yet the server
  // ends the connection.
  EXPECT_TRUE(slow.back()->closed_by_server());
}

// A stop that comes before the serving begins (a signal right after the
// address is printed) is kept: the serving then ends at once instead of
// running on with nobody to stop it.
TEST(ServeTransportStop, AStopBeforeTheServingBeginsIsKept) {
  BindingTable table;
  ServeTransport transport(table, new_serve_token());
  ASSERT_TRUE(transport.bind().has_value());
  transport.stop();
  std::thread serving([&] { transport.run(); });
  serving.join();
}

}  // namespace
}  // namespace orlu
