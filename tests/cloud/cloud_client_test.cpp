/*
 * Exercises cloud_request and HttpClient against a local fake service, self-signed HTTPS servers,
 * services that stall, and a recording proxy. cloud_request sends a method, URL, optional JSON
 * body and bearer token through a shared HttpClient and reads the JSON envelope of any reply
 * (success, message, data, token); transport failures become one fixed network-failure message,
 * with the transport's text in detail. Each request actually sent leaves one log line through the
 * settings' log callback, which the fixture collects under a mutex. Further tests cover checks
 * before sending, trust roots, time limits, the cut and resume of exchanges, multipart forms with
 * streamed parts, proxy choice and query escaping.
 */
#include "cloud/cloud_client.h"

#include <openssl/pem.h>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/http_client.h"
#include "cloud/pinned_roots.h"
#include "support/fake_cloud.h"
#include "support/self_signed.h"
#include "support/stalled_service.h"

namespace orlu::cloud {
namespace {

using testing::FakeCloud;
using testing::FakeReply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A client with the shared client's settings whose log lines the test keeps.
class CloudClientTest : public ::testing::Test {
 protected:
  // Starts from the shared client's settings, so the tests exercise its limits and trust roots.
  HttpClientSettings settings() {
    HttpClientSettings s = cloud_client_settings();
    // Cleared so proxy variables in the environment cannot divert requests meant for the local
    // fake.
    s.proxy = {};
    // Sends may log from several threads at once, as in the concurrency test, so each line is
    // appended under mu_.
    s.log = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      lines_.emplace_back(line);
    };
    return s;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }
  std::string url(std::string_view path) const { return cloud_.base_url() + std::string(path); }

  FakeCloud cloud_;
  std::mutex mu_;
  std::vector<std::string> lines_;
  // Declared after mu_ and lines_, so the log callback built in settings() never outlives what it
  // touches: members are built in declaration order and destroyed in reverse.
  HttpClient client_{settings()};
};

// A pointer to a null Json still counts as a body: it is sent as the text null with a JSON content
// type, unlike a null pointer, which sends no body.
TEST_F(CloudClientTest, PostWithoutValueSendsNullAsJson) {
  Json none;
  auto sent = cloud_request(client_, "POST", url("/api/echo"), &none, "");
  ASSERT_TRUE(sent.has_value());
  auto got = cloud_.last("/api/echo");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->method, "POST");
  EXPECT_EQ(got->body, "null");
  EXPECT_EQ(got->header("Content-Type"), "application/json");
}

// A body goes only where one is passed, with its content type; the Authorization header appears
// only for a non-empty token, as "Bearer " followed by the token.
TEST_F(CloudClientTest, MethodsBodiesAndTheBearerHeader) {
  struct Case {
    const char* method;
    bool with_body;
    const char* token;
  };
  const Case cases[] = {{"GET", false, ""},   {"GET", false, "t-1"},    {"POST", true, ""},   {"POST", true, "t-2"},
                        {"PUT", true, "t-3"}, {"DELETE", false, "t-4"}, {"DELETE", false, ""}};
  Json body = {{"name", "店长"}, {"perms", Json::array()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " token=" + c.token);
    cloud_.clear_received();
    auto resp = cloud_request(client_, c.method, url("/api/x"), c.with_body ? &body : nullptr, c.token);
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    auto got = cloud_.last("/api/x");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->method, c.method);
    if (std::string(c.token).empty()) {
      EXPECT_FALSE(got->has_header("Authorization"));
    } else {
      EXPECT_EQ(got->header("Authorization"), std::string("Bearer ") + c.token);
    }
    if (c.with_body) {
      EXPECT_EQ(Json::parse(got->body), body);
      EXPECT_EQ(got->header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(got->body, "");
      EXPECT_FALSE(got->has_header("Content-Type"));
    }
  }
}

// A reply that arrives is never an error: whatever the status, the envelope is read, and a body
// that is not a JSON object gives success false with empty fields. A field of the wrong type is
// left at its default, as success "yes" and token 5 show, while the well-typed message is kept.
TEST_F(CloudClientTest, TheEnvelopeIsReadWhateverTheStatus) {
  FakeReply plain_text;
  plain_text.body = "";
  struct Case {
    const char* what;
    FakeReply reply;
    bool success;
    std::string message;
    Json data;
    std::string token;
  };
  const Case cases[] = {
      {"500 with a JSON refusal", FakeReply::refuse("余额不足", 500), false, "余额不足", nullptr, ""},
      {"HTML error page", FakeReply::html(502), false, "", nullptr, ""},
      {"HTML with status 200", FakeReply::html(200), false, "", nullptr, ""},
      {"empty body", plain_text, false, "", nullptr, ""},
      {"a list, not an object", FakeReply::json(Json::array({1, 2})), false, "", nullptr, ""},
      {"data kept as it came", FakeReply::json({{"success", true}, {"data", {1, 2}}}), true, "", Json::array({1, 2}),
       ""},
      {"token", FakeReply::ok(nullptr, "注册成功", "abc"), true, "注册成功", nullptr, "abc"},
      {"wrong type stays empty", FakeReply::json({{"success", "yes"}, {"message", "m"}, {"token", 5}}), false, "m",
       nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cloud_.script("/api/x", c.reply);
    auto resp = cloud_request(client_, "GET", url("/api/x"), nullptr, "");
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    EXPECT_EQ(resp->success, c.success);
    EXPECT_EQ(resp->message, c.message);
    EXPECT_EQ(resp->data, c.data);
    EXPECT_EQ(resp->token, c.token);
  }
}

// Each line reads "[HTTP] method URL -> status (" and ends with a duration in seconds; the URL is
// logged as given, its escaped query included, and a 500 is logged like any status.
TEST_F(CloudClientTest, EveryRequestSentLeavesOneLogLine) {
  ASSERT_TRUE(cloud_request(client_, "GET", url("/api/config/banners?position=a%26b"), nullptr, "").has_value());
  cloud_.script("/api/x", FakeReply::refuse("x", 500));
  ASSERT_TRUE(cloud_request(client_, "DELETE", url("/api/x"), nullptr, "t").has_value());
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_THAT(got[0], StartsWith("[HTTP] GET " + url("/api/config/banners?position=a%26b") + " -> 200 ("));
  EXPECT_THAT(got[1], StartsWith("[HTTP] DELETE " + url("/api/x") + " -> 500 ("));
  for (const auto& line : got) EXPECT_TRUE(line.ends_with("s)")) << line;
}

// A TCP socket bound to a free loopback port.
int bind_loopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A port nobody listens on.
int closed_port() {
  // Closing the socket frees the port with nobody listening, so a connection to it is refused.
  int port = 0;
  ::close(bind_loopback(port));
  return port;
}

// The message stays fixed while the transport's own text goes to detail, which the log line also
// carries after the error marker.
TEST_F(CloudClientTest, AClosedPortIsANetworkFailureWithOneErrorLine) {
  std::string address = "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/auth/me";
  auto resp = cloud_request(client_, "GET", address, nullptr, "t");
  ASSERT_FALSE(resp.has_value());
  EXPECT_EQ(resp.error().message, "网络连接失败，请检查网络");
  auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_THAT(got[0], StartsWith("[HTTP] GET " + address + " -> 错误 "));
  EXPECT_THAT(got[0], HasSubstr(resp.error().detail));
  EXPECT_TRUE(got[0].ends_with("s)"));
}

// An HTTPS server on loopback with a throwaway self-signed certificate.
class SelfSignedServer {
 public:
  // The port is bound before listening and the constructor waits until the server runs, so port()
  // is valid and connections succeed once it returns.
  SelfSignedServer() : cert_(testing::make_self_signed()), server_(cert_.cert.get(), cert_.key.get()) {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      // Counted on the server's thread, hence the atomic.
      ++served_;
      res.set_content(R"({"success":true,"message":"ok"})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SelfSignedServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  int served() const { return served_; }
  std::string pem() const { return cert_.cert_pem(); }

 private:
  testing::SelfSigned cert_;
  httplib::SSLServer server_;
  std::atomic<int> served_ = 0;
  int port_ = 0;
  std::thread thread_;
};

// The certificate check fails for the address and the host name alike, so the handler never runs
// and the token never reaches the server; the one log line names the certificate failure.
TEST_F(CloudClientTest, AnHttpsServerOutsideThePinnedRootsIsRefused) {
  SelfSignedServer server;
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    lines_.clear();
    std::string address = fmt::format("https://{}:{}/api/auth/me", host, server.port());
    auto resp = cloud_request(client_, "GET", address, nullptr, "secret");
    ASSERT_FALSE(resp.has_value());
    EXPECT_EQ(resp.error().message, "网络连接失败，请检查网络");
    auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_THAT(got[0], HasSubstr("-> 错误 "));
    EXPECT_THAT(got[0], HasSubstr("certificate"));
  }
  EXPECT_EQ(server.served(), 0);
}

TEST_F(CloudClientTest, TrustComesOnlyFromTheGivenRoots) {
  SelfSignedServer server;
  HttpClientSettings s = settings();
  // Giving the server's own certificate as the trusted roots is enough for the same kind of
  // request to succeed.
  s.trusted_roots_pem = server.pem();
  HttpClient trusting(s);
  auto resp = cloud_request(trusting, "GET", fmt::format("https://127.0.0.1:{}/api/x", server.port()), nullptr, "");
  ASSERT_TRUE(resp.has_value()) << resp.error().detail;
  EXPECT_TRUE(resp->success);
  EXPECT_EQ(server.served(), 1);
}

// The built-in pool parses as PEM and holds exactly two certificates, with the two common names
// listed, in that order.
TEST(PinnedRoots, HoldExactlyTheTwoIsrgRoots) {
  std::string_view pem = pinnedRootPool();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::vector<std::string> subjects;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    char name[256];
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name);
    subjects.emplace_back(name);
    X509_free(cert);
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"ISRG Root X1", "ISRG Root X2"}));
}

// Plain http to a host that is not loopback, other schemes, malformed and empty addresses are
// refused before anything goes out, with a message other than the network failure.
TEST_F(CloudClientTest, AddressesThatAreNotSentLeaveNoLogLine) {
  const char* cases[] = {
      "http://example.com/api/auth/me",  // plain http to another host
      "http://10.0.0.1/api/x",          "ftp://127.0.0.1/api/x", "file:///etc/passwd", "not a url", "",
  };
  for (const char* address : cases) {
    SCOPED_TRACE(address);
    auto resp = cloud_request(client_, "GET", address, nullptr, "secret");
    ASSERT_FALSE(resp.has_value());
    EXPECT_NE(resp.error().message, "网络连接失败，请检查网络");
  }
  Json none;
  // A token holding a line break is refused as well; none of these requests leaves a log line or
  // reaches the fake.
  auto bad_token = cloud_request(client_, "POST", url("/api/x"), &none, "abc\r\nX-Evil: 1");
  ASSERT_FALSE(bad_token.has_value());
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(cloud_.received().empty());
}

// A loopback host given by name may use plain http.
TEST_F(CloudClientTest, LoopbackNamesMayUsePlainHttp) {
  std::string address = fmt::format("http://localhost:{}/api/x", cloud_.port());
  auto resp = cloud_request(client_, "GET", address, nullptr, "");
  ASSERT_TRUE(resp.has_value()) << resp.error().message << " " << resp.error().detail;
  EXPECT_EQ(cloud_.received("/api/x").size(), 1u);
}

// The 300 ms limit ends the exchange long before the fake's 3 s delay, and the detail names the
// timeout.
TEST_F(CloudClientTest, TheExchangeTimeLimitEndsASlowReply) {
  HttpClientSettings s = settings();
  s.exchange_timeout = std::chrono::milliseconds(300);
  HttpClient quick(s);
  cloud_.script("/api/slow", FakeReply::ok().after(std::chrono::seconds(3)));
  auto start = std::chrono::steady_clock::now();
  auto resp = cloud_request(quick, "GET", url("/api/slow"), nullptr, "");
  ASSERT_FALSE(resp.has_value());
  EXPECT_EQ(resp.error().message, "网络连接失败，请检查网络");
  EXPECT_THAT(resp.error().detail, HasSubstr("timed out"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(CloudClientTest, ARequestMayCarryALimitOfItsOwn) {
  HttpClient client(settings());  // 60 s for the client
  cloud_.script("/api/slow", FakeReply::ok().after(std::chrono::seconds(3)));
  // The last field is the request's own time limit, which here overrides the client's.
  HttpRequest request{"GET", url("/api/slow"), {}, std::nullopt, {}, std::chrono::milliseconds(300)};
  auto reply = client.send(request);
  ASSERT_FALSE(reply.has_value());
  EXPECT_THAT(reply.error().detail, HasSubstr("timed out"));
}

// Exchanges stay cut for one test only.
struct ResumedAfterwards {
  // cut_exchanges is not tied to one client, so this guard resumes exchanges even when an
  // assertion ends the test early.
  ~ResumedAfterwards() { resume_exchanges(); }
};

// Every kind of exchange waiting on a service that never answers, or that
// stops in the middle of a reply, ends at the cut as a failed exchange, long
// before its own limit; while the cut lasts nothing more goes out, and after
// it the client goes on, its kept connection included.
TEST_F(CloudClientTest, ACutEndsEveryExchangeUnderWayAsAFailedOne) {
  ResumedAfterwards resumed;
  HttpClient client(settings());
  // A connection kept from before the cut, shut with the others.
  ASSERT_TRUE(cloud_request(client, "GET", url("/api/echo"), nullptr, "").has_value());
  testing::StalledService silent;
  // Sends headers that promise 100000 bytes, then only 500 of them, and stalls: a reply stopped
  // halfway.
  testing::StalledService halfway("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(500, 'x'));
  struct Case {
    const char* what;
    HttpRequest request;
  };
  std::vector<Case> cases = {
      {"json post", {"POST", silent.base_url() + "/api/auth/login", {}, R"({"a":1})"}},
      {"form upload",
       {"POST", silent.base_url() + "/api/backup/upload", {}, std::nullopt, {{"file", "x", "a.vmbk", {}}}}},
      {"reply kept", {"GET", halfway.base_url() + "/api/backup/restore/1"}},
      {"reply to a sink", {"GET", halfway.base_url() + "/api/backup/download/1"}},
  };
  // The last case hands its reply to a sink that accepts every piece instead of keeping it.
  cases.back().request.sink = [](std::string_view) { return true; };
  std::vector<std::future<Result<HttpReply>>> under_way;
  // Each exchange runs on its own thread; c refers into cases, which stays unchanged until the
  // futures are read.
  for (const Case& c : cases)
    under_way.push_back(std::async(std::launch::async, [&] { return client.send(c.request); }));
  // Each stalled service has taken both its requests, so all four exchanges are under way when the
  // cut comes.
  ASSERT_TRUE(silent.wait_requests(2));
  ASSERT_TRUE(halfway.wait_requests(2));

  cut_exchanges();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Far below the client's limit of 60 s, which an exchange the cut
    // missed would wait out.
    ASSERT_EQ(under_way[i].wait_for(std::chrono::seconds(30)), std::future_status::ready) << cases[i].what;
    auto reply = under_way[i].get();
    ASSERT_FALSE(reply.has_value()) << cases[i].what;
    EXPECT_EQ(reply.error().message, kNetworkFailure) << cases[i].what;
    EXPECT_EQ(reply.error().kind, ErrorKind::remote) << cases[i].what;
    EXPECT_THAT(reply.error().detail, HasSubstr("cut")) << cases[i].what;
  }

  // Nothing goes out while the cut lasts; the failure is logged as any is.
  {
    std::lock_guard lock(mu_);
    lines_.clear();
  }
  auto refused = cloud_request(client, "GET", url("/api/echo"), nullptr, "");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, kNetworkFailure);
  // The one echo recorded is the one sent before the cut.
  EXPECT_EQ(cloud_.received("/api/echo").size(), 1u);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_THAT(lines()[0], StartsWith("[HTTP] GET " + url("/api/echo") + " -> 错误 "));

  // After resuming, the same client sends again and the fake records a second echo.
  resume_exchanges();
  EXPECT_TRUE(cloud_request(client, "GET", url("/api/echo"), nullptr, "").has_value());
  EXPECT_EQ(cloud_.received("/api/echo").size(), 2u);
}

// Bytes with NULs, a CR LF and boundary-like text survive both the multipart upload and the raw
// reply, and the status 206 is kept as sent.
TEST_F(CloudClientTest, MultipartFormsAndRawRepliesKeepEveryByte) {
  HttpClient client(settings());
  // The length is given because the literal holds NUL bytes.
  std::string binary("\x00\x01\xff\r\n--boundary?\x00", 17);
  cloud_.script("/api/form", FakeReply::bytes(binary, 206));
  HttpRequest request;
  request.method = "POST";
  request.url = url("/api/form");
  // Each part lists name, content, optional file name and content type; "name" is a plain field
  // and "file" a file part.
  request.form = {{"name", "门店 A", std::nullopt, {}}, {"file", binary, "a b.vmbk", {}}};
  auto reply = client.send(request);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 206);
  EXPECT_EQ(reply->body, binary);
  auto sent = cloud_.last("/api/form");
  ASSERT_TRUE(sent.has_value());
  EXPECT_THAT(sent->header("Content-Type"), StartsWith("multipart/form-data; boundary="));
  ASSERT_NE(sent->part("name"), nullptr);
  EXPECT_EQ(sent->part("name")->content, "门店 A");
  ASSERT_NE(sent->part("file"), nullptr);
  EXPECT_EQ(sent->part("file")->content, binary);
  EXPECT_EQ(sent->part("file")->filename, "a b.vmbk");
}

// A part read from a source as the form is sent arrives byte for byte,
// however the source hands its bytes out; a source that cannot read ends the
// exchange as a failure of its own, not one of the network.
TEST_F(CloudClientTest, FormPartsReadFromASourceArriveWholeOrEndTheExchange) {
  HttpClient client(settings());
  std::string bytes;
  // 300 KiB of varied bytes, large enough to need many reads.
  for (int i = 0; i < 300 * 1024; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  struct Case {
    const char* what;
    std::size_t piece;         // the most a read hands out
    std::uint64_t fails_from;  // the offset from which reads fail
  };
  const Case cases[] = {
      {"in large pieces", std::size_t{1} << 20, bytes.size()},
      {"three bytes a read", 3, bytes.size()},
      {"failing half way", std::size_t{1} << 20, bytes.size() / 2},
  };
  for (const Case& c : cases) {
    cloud_.clear_received();
    // The source copies up to room bytes from offset and returns how many it copied; returning 0
    // before the declared size is reached counts as a failed read.
    FormSource source{bytes.size(), [&](std::uint64_t offset, char* buffer, std::size_t room) -> std::size_t {
                        if (offset >= c.fails_from) return 0;
                        // Never more than the buffer's room, the case's piece size or what
                        // remains.
                        const std::size_t n = std::min({room, c.piece, bytes.size() - offset});
                        std::copy_n(bytes.data() + offset, n, buffer);
                        return n;
                      }};
    HttpRequest request;
    request.method = "POST";
    request.url = url("/api/form");
    request.form = {{"name", "门店 A", std::nullopt, {}}, {"file", {}, "shot.png", "image/png", std::move(source)}};
    auto reply = client.send(request);
    // A failed read gives kind storage and kFormSourceFailure, and the fake records no completed
    // request.
    if (c.fails_from < bytes.size()) {
      ASSERT_FALSE(reply.has_value()) << c.what;
      EXPECT_EQ(reply.error().kind, ErrorKind::storage) << c.what;
      EXPECT_EQ(reply.error().message, kFormSourceFailure) << c.what;
      EXPECT_FALSE(cloud_.last("/api/form").has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(reply.has_value()) << c.what << ": " << reply.error().message;
    auto sent = cloud_.last("/api/form");
    ASSERT_TRUE(sent.has_value()) << c.what;
    ASSERT_NE(sent->part("file"), nullptr) << c.what;
    EXPECT_EQ(sent->part("file")->content, bytes) << c.what;
    EXPECT_EQ(sent->part("file")->filename, "shot.png") << c.what;
    EXPECT_EQ(sent->part("file")->content_type, "image/png") << c.what;
    EXPECT_EQ(sent->part("name")->content, "门店 A") << c.what;
  }
}

// Eight threads send five login attempts each; with no accounts in the fake every one comes back
// with the wrong-credentials refusal, and all 40 envelopes and 40 log lines arrive.
TEST_F(CloudClientTest, ConcurrentRequestsShareOneClient) {
  std::atomic<int> ok = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        Json body = {{"n", t * 10 + i}};
        auto resp = cloud_request(client_, "POST", url("/api/auth/login"), &body, "");
        if (resp.has_value() && !resp->success && resp->message == "账号或密码错误") ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 40);
  EXPECT_EQ(lines().size(), 40u);
}

// A proxy that records the first request it is sent and refuses it.
class RecordingProxy {
 public:
  RecordingProxy() {
    fd_ = bind_loopback(port_);
    ::listen(fd_, 4);
    // Accepts one connection, reads up to the end of its headers, keeps them and answers 403.
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048];
      std::string got;
      while (got.find("\r\n\r\n") == std::string::npos) {
        auto n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mu_);
        head_ = got;
      }
      const char reply[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      (void)!::write(c, reply, sizeof reply - 1);
      ::close(c);
    });
  }
  // Shutting the listening socket down wakes an accept still waiting, so the join returns even if
  // no client came.
  ~RecordingProxy() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string head() {
    std::lock_guard lock(mu_);
    return head_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::string head_;
};

// With https_proxy set, an HTTPS request to a remote host opens a CONNECT tunnel to its port 443
// through the proxy; the proxy's 403 ends it as a network failure.
TEST_F(CloudClientTest, HttpsGoesThroughTheProxyOfTheEnvironment) {
  RecordingProxy proxy;
  HttpClientSettings s = settings();
  s.proxy.https_proxy = fmt::format("http://127.0.0.1:{}", proxy.port());
  HttpClient proxied(s);
  auto resp = cloud_request(proxied, "GET", "https://cloud.velmora.example/api/auth/me", nullptr, "t");
  ASSERT_FALSE(resp.has_value());
  EXPECT_EQ(resp.error().message, "网络连接失败，请检查网络");
  EXPECT_THAT(proxy.head(), StartsWith("CONNECT cloud.velmora.example:443 "));
  // Loopback addresses never go through the proxy.
  ASSERT_TRUE(cloud_request(proxied, "GET", url("/api/x"), nullptr, "").has_value());
  EXPECT_EQ(cloud_.received("/api/x").size(), 1u);
}

// A token issued for an account and member 5 lets the signed-in route see both as its caller, with
// the path's number as a capture; without a token the fake still answers, with success false.
TEST_F(CloudClientTest, TheFakeTellsItsCallers) {
  auto account = cloud_.add_account("138", "", "pw");
  std::string token = cloud_.issue_token(account, 5);
  cloud_.route_signed_in("GET", R"(/api/who/(\d+))", [](const testing::FakeRequest& r, const FakeCloud::Caller& c) {
    return FakeReply::ok({{"account", c.account_id}, {"member", c.member_id}, {"id", r.captures.at(0)}});
  });
  auto signed_in = cloud_request(client_, "GET", url("/api/who/12"), nullptr, token);
  ASSERT_TRUE(signed_in.has_value());
  EXPECT_EQ(signed_in->data, (Json{{"account", account}, {"member", 5}, {"id", "12"}}));
  auto anonymous = cloud_request(client_, "GET", url("/api/who/12"), nullptr, "");
  ASSERT_TRUE(anonymous.has_value());
  EXPECT_FALSE(anonymous->success);
  EXPECT_EQ(cloud_.received("/api/who/12").size(), 2u);
}

// Lower-case https_proxy is read when the upper-case name is unset; where both http names are set
// the upper-case one wins. The variables are cleared before and after, so the test neither sees
// nor leaves any.
TEST(ProxyEnv, UpperCaseNamesComeFirst) {
  for (const char* n : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"})
    ::unsetenv(n);
  ::setenv("https_proxy", "http://lower:1", 1);
  ::setenv("HTTP_PROXY", "http://upper:2", 1);
  ::setenv("http_proxy", "http://lower:2", 1);
  ::setenv("no_proxy", "intranet", 1);
  ProxyEnv env = ProxyEnv::from_environment();
  EXPECT_EQ(env.https_proxy, "http://lower:1");
  EXPECT_EQ(env.http_proxy, "http://upper:2");
  EXPECT_EQ(env.no_proxy, "intranet");
  for (const char* n : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"})
    ::unsetenv(n);
}

// Encoded as a form value: a space becomes '+', reserved characters and each UTF-8 byte become %XX
// in upper-case hex, and letters, digits and . - _ ~ stay.
TEST(QueryEscape, EscapesLikeAFormValue) {
  EXPECT_EQ(query_escape("psi_dashboard"), "psi_dashboard");
  EXPECT_EQ(query_escape("a&b c"), "a%26b+c");
  EXPECT_EQ(query_escape("x=1/2?"), "x%3D1%2F2%3F");
  EXPECT_EQ(query_escape("首页"), "%E9%A6%96%E9%A1%B5");
  EXPECT_EQ(query_escape("a.b-c_d~"), "a.b-c_d~");
}

}  // namespace
}  // namespace orlu::cloud
