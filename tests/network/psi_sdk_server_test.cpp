/*
 * Tests the line-based local socket server. Each request is one JSON line with an id, an action
 * and an optional payload, and it is answered by one JSON line that starts with the same id and
 * carries either data or an error. The fixture builds servers on a socket in the test's root
 * folder, with the limits taken from the library's constants unless a test overrides them. It
 * registers only the ping action and collects log lines under a mutex. The tests cover framing,
 * payload passing, limits on line size and nesting, the peer uid check, idle and first-line
 * timeouts, bounds on connections in total and per process, Stop, a taken or stale socket path,
 * and the default server.
 */
#include "network/psi_sdk_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/local_socket.h"
#include "support/child_process.h"
#include "support/sdk_client.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using Client = testing::SdkClient;

class PsiSdk : public testing::ConfigFolderTest {
 protected:
  // With no uid, the server is given no peer uid to require; every client in these tests connects
  // as the current user.
  std::unique_ptr<PsiSDKServer> make_server(std::optional<unsigned> uid = std::nullopt,
                                            std::size_t max_connections = kPsiSdkMaxConnections,
                                            milliseconds idle_limit = kPsiSdkIdleLimit) {
    PsiSDKServer::Options o;
    o.socket_path = path_;
    o.peer_uid = uid;
    o.max_connections = max_connections;
    o.idle_limit = idle_limit;
    // Log lines arrive from the server's threads, so they are appended under mu_, and log() copies
    // the text under the same lock.
    o.log = platform::StderrLog("[psi-sdk] ", [this](const std::string& line) {
      std::lock_guard lock(mu_);
      log_ += line;
    });
    auto s = std::make_unique<PsiSDKServer>(std::move(o));
    s->Register("psi.ping", [](const std::optional<Json>&) -> Result<Json> { return psiSdkPing(); });
    return s;
  }
  std::string log() {
    std::lock_guard lock(mu_);
    return log_;
  }

  fs::path path_ = root() / "sdk.sock";
  std::mutex mu_;
  std::string log_;
};

TEST_F(PsiSdk, PingAnswerAndListeningLine) {
  // Fixed zone and clock: 01:10:17 UTC shows as 09:10:17 in this zone, eight hours ahead, both in
  // the log stamp and in ping's time, which carries the +08:00 offset.
  testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return sys_days{year{2026} / 12 / 14} + hours{1} + minutes{10} + seconds{17}; });
  auto server = make_server();
  ASSERT_TRUE(server->Start());
  // The listening line is already logged when Start returns.
  EXPECT_EQ(log(), "2026/12/14 09:10:17 [psi-sdk] listening on " + path_.string() + "\n");
  Client c(path_);
  c.send("{\"id\":\"a1\",\"action\":\"psi.ping\"}\n");
  EXPECT_EQ(
      c.read_line(),
      R"({"id":"a1","success":true,"data":{"status":"ok","app":"velmora-psi","time":"2026-12-14T09:10:17+08:00"}})");
}

TEST_F(PsiSdk, LineProtocol) {
  auto server = make_server();
  ASSERT_TRUE(server->Start());
  Client c(path_);
  // Blank lines get nothing; CR LF endings and surrounding blanks are fine.
  c.send("\n   \r\n  {\"id\":\"x\",\"action\":\"psi.ping\"}  \r\n");
  Json r = Json::parse(c.read_line());
  EXPECT_EQ(r["id"], "x");
  EXPECT_FALSE(r.contains("error"));

  struct Case {
    const char* line;
    const char* id;
    const char* error_prefix;
  };
  // Text that is not JSON, a numeric id, an array, null and trailing text after the object are all
  // invalid JSON and are answered with an empty id. An unknown action keeps the request's id. A
  // request with no id still succeeds, with an empty id.
  const Case cases[] = {
      {"hello", "", "invalid JSON: "},
      {R"({"id":5,"action":"psi.ping"})", "", "invalid JSON: "},
      {R"([1,2])", "", "invalid JSON: "},
      {"null", "", "invalid JSON: "},
      {R"({"id":"a","action":"psi.ping"} trailing)", "", "invalid JSON: "},
      {R"({"id":"u","action":"nope"})", "u", "unknown action: nope"},
      {R"({"action":"psi.ping"})", "", nullptr},
  };
  for (const auto& cs : cases) {
    Json answer = c.call(cs.line);
    ASSERT_TRUE(answer.is_object()) << cs.line;
    // The id comes first in every answer, errors included.
    EXPECT_EQ(answer.begin().key(), "id");
    EXPECT_EQ(answer["id"], cs.id) << cs.line;
    if (cs.error_prefix == nullptr) {
      EXPECT_TRUE(answer["success"].get<bool>());
    } else {
      EXPECT_FALSE(answer["success"].get<bool>()) << cs.line;
      EXPECT_TRUE(answer["error"].get<std::string>().starts_with(cs.error_prefix)) << answer.dump();
      // Failed answers carry no data field.
      EXPECT_FALSE(answer.contains("data"));
    }
  }

  // Two requests in one write come back in order; one split over two writes is answered once.
  c.send("{\"id\":\"1\",\"action\":\"psi.ping\"}\n{\"id\":\"2\",\"action\":\"nope\"}\n{\"id\":\"3\",");
  EXPECT_EQ(Json::parse(c.read_line())["id"], "1");
  EXPECT_EQ(Json::parse(c.read_line())["id"], "2");
  std::this_thread::sleep_for(milliseconds(20));
  c.send("\"action\":\"psi.ping\"}\n");
  EXPECT_EQ(Json::parse(c.read_line())["id"], "3");
}

// An absent payload reaches the handler as no value, while an explicit null reaches it as a JSON
// null. Object keys keep the order they were sent in (b before a). An exception thrown by a
// handler becomes the error text, and the connection goes on serving.
TEST_F(PsiSdk, HandlersSeeThePayloadAsSentAndFailuresBecomeErrors) {
  auto server = make_server();
  server->Register("echo", [](const std::optional<Json>& payload) -> Result<Json> {
    if (!payload) return fail("no payload");
    return Json{{"payload", *payload}};
  });
  server->Register("throws", [](const std::optional<Json>&) -> Result<Json> { throw std::runtime_error("boom"); });
  ASSERT_TRUE(server->Start());
  Client c(path_);
  EXPECT_EQ(c.call(R"({"id":"1","action":"echo"})"), Json::parse(R"({"id":"1","success":false,"error":"no payload"})"));
  EXPECT_EQ(c.call(R"({"id":"2","action":"echo","payload":null})")["data"], Json::parse(R"({"payload":null})"));
  EXPECT_EQ(c.call(R"({"id":"3","action":"echo","payload":{"b":1,"a":[2]}})")["data"]["payload"].dump(),
            R"({"b":1,"a":[2]})");
  EXPECT_EQ(c.call(R"({"id":"4","action":"throws"})")["error"], "boom");
  EXPECT_TRUE(c.call(R"({"id":"5","action":"psi.ping"})")["success"].get<bool>());
}

TEST_F(PsiSdk, LineLimitIsOneMebibyteWithItsLineFeed) {
  auto server = make_server();
  ASSERT_TRUE(server->Start());
  const std::string request = R"({"id":"big","action":"psi.ping"})";
  {
    Client c(path_);
    // The line-feed counts toward the limit: request + (limit − request − 1) spaces + 1 line-feed
    // is exactly kPsiSdkMaxLine bytes, which is accepted.
    c.send(request + std::string(kPsiSdkMaxLine - request.size() - 1, ' ') + "\n");
    EXPECT_EQ(Json::parse(c.read_line())["id"], "big");
  }
  {
    Client c(path_);
    // One more space makes the line one byte over the limit, and the connection is closed.
    c.send(request + std::string(kPsiSdkMaxLine - request.size(), ' ') + "\n");
    EXPECT_EQ(c.read_line(), "");  // closed without an answer
  }
  // Deeply nested input is refused as a request, not a crash.
  Client c(path_);
  // 400000 nested brackets are refused as invalid JSON, and the same connection then answers a
  // normal request.
  Json answer = c.call(std::string(400000, '[') + std::string(400000, ']'));
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid JSON: "));
  EXPECT_TRUE(c.call(request)["success"].get<bool>());
}

TEST_F(PsiSdk, OtherUsersAreClosedBeforeAnyLineIsRead) {
  // The required uid is one more than the test's own, so the client never matches and is closed
  // without an answer.
  auto server = make_server(platform::current_uid() + 1);
  ASSERT_TRUE(server->Start());
  Client c(path_);
  c.send("{\"id\":\"1\",\"action\":\"psi.ping\"}\n");
  EXPECT_EQ(c.read_line(), "");
}

// Whether the server ends the connection (rather than answering or waiting).
bool ended_by_server(platform::LocalConnection& conn) {
  (void)conn.set_timeouts(minutes(1));
  char byte = 0;
  // A read of zero bytes means the server ended the stream. Data, an error or the one-minute
  // timeout all give false.
  auto n = conn.read_some(&byte, 1);
  return n && *n == 0;
}

TEST_F(PsiSdk, ConnectionsThatStaySilentOrTrickleAreClosed) {
  // With an idle limit of 100 ms, a connection that never writes and one that sends only part of a
  // line are both closed, and a new client is still served afterwards.
  auto server = make_server(std::nullopt, kPsiSdkMaxConnections, milliseconds(100));
  ASSERT_TRUE(server->Start());
  auto silent = platform::connect_local(path_);
  auto trickling = platform::connect_local(path_);
  ASSERT_TRUE(silent && trickling);
  ASSERT_TRUE(trickling->write_all(R"({"id":"1",)"));
  EXPECT_TRUE(ended_by_server(*silent));
  EXPECT_TRUE(ended_by_server(*trickling));
  Client c(path_);
  EXPECT_TRUE(c.call(R"({"id":"2","action":"psi.ping"})")["success"].get<bool>());
}

TEST_F(PsiSdk, ConnectionsBeyondTheBoundAreClosedUnread) {
  constexpr std::size_t kBound = 4;
  auto server = make_server(std::nullopt, kBound);
  ASSERT_TRUE(server->Start());
  std::vector<std::unique_ptr<Client>> held;
  // Each held client has been answered once, so all four places are taken by live connections.
  for (std::size_t i = 0; i < kBound; ++i) {
    held.push_back(std::make_unique<Client>(path_));
    ASSERT_TRUE(held.back()->call(R"({"id":"1","action":"psi.ping"})")["success"].get<bool>());
  }
  auto beyond = platform::connect_local(path_);
  ASSERT_TRUE(beyond);
  // The fifth connection is closed without being read, and the refusal is logged.
  EXPECT_TRUE(ended_by_server(*beyond));
  EXPECT_NE(log().find("too many connections"), std::string::npos);
  // Once one goes, a new client is served again.
  held.pop_back();
  // Retried, because the place comes free only once the server has noticed the dropped client's
  // connection close.
  EXPECT_TRUE(testing::wait_until([&] {
    Client c(path_);
    Json answer = c.call(R"({"id":"3","action":"psi.ping"})");
    return answer.is_object() && answer["success"] == true;
  }));
}

// Another process that connects `count` times to the socket and then sends
// nothing; killed when the object goes away.
class IdlePeer {
 public:
  // Forks a child that opens `count` connections and keeps them open. The parent waits on the pipe
  // until the child reports that its connects are done, so the places are held when the
  // constructor returns. If the pipe fails, pid_ stays -1 and started() is false.
  IdlePeer(const fs::path& path, int count) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The address is zero-initialised and at most size − 1 bytes are copied, so the path stays
      // terminated.
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      }
      (void)!::write(ready[1], "x", 1);
      // The child waits here until it is killed, so its sockets stay open without sending
      // anything.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
  }
  ~IdlePeer() {
    // The child is killed and then reaped, which closes its connections.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Not copyable, so only one object kills and reaps a given child.
  IdlePeer(const IdlePeer&) = delete;
  IdlePeer& operator=(const IdlePeer&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Whether a new client is answered within `limit`.
bool served_within(const fs::path& path, milliseconds limit) {
  // Tries a new client every 20 ms until the deadline, and returns true at the first successful
  // ping.
  const auto give_up = steady_clock::now() + limit;
  while (steady_clock::now() < give_up) {
    Client c(path);
    Json answer = c.call(R"({"id":"p","action":"psi.ping"})");
    if (answer.is_object() && answer["success"] == true) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

TEST_F(PsiSdk, IdlePeersCannotLockOtherClientsOut) {
  // Four places in total, at most two per process, and one second for a connection to send its
  // first line.
  constexpr milliseconds kFirstLineLimit = seconds(1);
  PsiSDKServer::Options o;
  o.socket_path = path_;
  o.max_connections = 4;
  o.max_connections_per_peer = 2;
  o.first_line_limit = kFirstLineLimit;
  o.log = platform::StderrLog("[psi-sdk] ", [this](const std::string& line) {
    std::lock_guard lock(mu_);
    log_ += line;
  });
  PsiSDKServer server(std::move(o));
  server.Register("psi.ping", [](const std::optional<Json>&) -> Result<Json> { return psiSdkPing(); });
  ASSERT_TRUE(server.Start());
  const auto all_places_free = [&] { return server.live_connections() == 0; };

  // Two processes fill every place and send nothing: a client is turned
  // away, then served once they are closed, long before the limit of a
  // connection that has spoken. A client served only after the first-line
  // limit had passed since they connected proves nothing (their places may
  // have come free by then, as they should): on a machine that busy the
  // round starts again.
  bool turned_away = false;
  // Two silent processes take 2 + 2 = 4 places. If the client is still served, the round counts
  // only when at least the first-line limit has passed since connecting; otherwise the places were
  // not full. The round waits for every place to come free and starts again, up to 10 rounds.
  for (int round = 0; round < 10 && !turned_away; ++round) {
    const auto connecting = steady_clock::now();
    IdlePeer first(path_, 2);
    IdlePeer second(path_, 2);
    ASSERT_TRUE(first.started() && second.started());
    // A client that is turned away gets a null answer, not an object.
    turned_away = Client(path_).call(R"({"id":"1","action":"psi.ping"})").is_null();
    if (!turned_away) {
      ASSERT_GE(steady_clock::now() - connecting, kFirstLineLimit) << "the places were not full";
      ASSERT_TRUE(testing::wait_until(all_places_free));
      continue;
    }
    const auto start = steady_clock::now();
    EXPECT_TRUE(served_within(path_, seconds(20)));
    // Being served this soon shows that the silent connections were closed at the first-line limit
    // and not at the much longer idle limit.
    EXPECT_LT(steady_clock::now() - start, kPsiSdkIdleLimit / 10);
  }
  EXPECT_TRUE(turned_away);
  // A place comes free when its connection's worker has seen it end, not
  // when the peer goes.
  ASSERT_TRUE(testing::wait_until(all_places_free));

  // One process gets no more than its share: another client is served at once.
  IdlePeer greedy(path_, 4);
  ASSERT_TRUE(greedy.started());
  EXPECT_TRUE(Client(path_).call(R"({"id":"2","action":"psi.ping"})")["success"] == true);
  EXPECT_NE(log().find("too many connections of process"), std::string::npos);
  server.Stop();
}

// Stop closes a connection that was open and stops the socket from accepting. A second Stop is
// harmless, and Start after Stop fails.
TEST_F(PsiSdk, StopEndsServingAndIsIdempotent) {
  auto server = make_server();
  ASSERT_TRUE(server->Start());
  Client c(path_);
  EXPECT_TRUE(c.call(R"({"id":"1","action":"psi.ping"})")["success"].get<bool>());
  server->Stop();
  server->Stop();
  c.send("{\"id\":\"2\",\"action\":\"psi.ping\"}\n");
  EXPECT_EQ(c.read_line(), "");
  EXPECT_TRUE(testing::wait_until([&] { return !platform::connect_local(path_).has_value(); }));
  EXPECT_FALSE(server->Start());
}

TEST_F(PsiSdk, SecondServerFailsWhileTheFirstServesAndAStaleSocketIsReplaced) {
  auto first = make_server();
  ASSERT_TRUE(first->Start());
  auto second = make_server();
  // The path is taken by a live server, so the second Start fails with a message naming the path,
  // and the first server keeps serving.
  auto started = second->Start();
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().message.find(path_.string()), std::string::npos);
  Client c(path_);
  EXPECT_TRUE(c.call(R"({"id":"1","action":"psi.ping"})")["success"].get<bool>());

  // A socket file left behind by a process that died.
  first->Stop();
  ASSERT_TRUE(testing::wait_until([&] { return !fs::exists(path_); }));
  // Leaves a socket file with nothing listening on it. The third server replaces that file rather
  // than failing the way the second one did.
  testing::make_stale_socket(path_);
  ASSERT_TRUE(fs::is_socket(path_));
  auto third = make_server();
  ASSERT_TRUE(third->Start());
  Client d(path_);
  EXPECT_TRUE(d.call(R"({"id":"1","action":"psi.ping"})")["success"].get<bool>());
}

TEST_F(PsiSdk, DefaultSocketLivesInTheRuntimeFolder) {
  // The default server uses a fixed file name in the fixture's root folder, readable and writable
  // by its owner only (0600). No actions are registered on it, so dispatching ping gives "unknown
  // action".
  auto server = NewPsiSDKServer();
  ASSERT_TRUE(server->Start());
  EXPECT_EQ(server->socket_path(), root() / "velmora-psi-sdk.sock");
  EXPECT_EQ(fs::status(server->socket_path()).permissions(), fs::perms(0600));
  EXPECT_EQ(server->dispatch("7", "psi.ping", std::nullopt).error, "unknown action: psi.ping");
  server->Stop();
}

}  // namespace
}  // namespace orlu
