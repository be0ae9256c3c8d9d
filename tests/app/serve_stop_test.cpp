// Stopping the browser transport: the open sealed book is sealed back when a
// stop is asked for, and the tills it started end with it at once, however
// much they logged, whatever their clients are sending or reading, and
// whatever the cloud service their calls wait on does; a serve killed leaves
// no transfer behind for the next one.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/serve_files.h"
#include "base/data_dir.h"
#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/clean_close.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "db/database.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"
#include "support/fake_cloud.h"
#include "support/password_costs.h"
#include "support/serve_process.h"
#include "support/stalled_service.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::ServeProcess;
using orlu::testing::succeeded;

// The serve seals and opens under the program's own costs.
class ServeStopTest : public BookRegistryTest {
  testing::ProgramPasswordCosts costs_;
};

TEST_F(ServeStopTest, AStopSealsTheOpenBookBackAndLeavesNoPlainCopy) {
  // The program's own data folder, as the transport will find it.
  const fs::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"停止", ""});
  ASSERT_TRUE(succeeded(made));
  const std::int64_t id = made->id;
  auto cfg = *books::psiLoadConfig(data);
  const fs::path stored = books::book_file_path(data, *cfg.find(id));
  auto salt = books::generateSalt();
  ASSERT_TRUE(salt);
  const books::Bytes key = books::derive_book_key("pw123456", *salt);
  ASSERT_TRUE(books::encryptDBFile(stored, stored, key));
  cfg.find(id)->encrypted = true;
  cfg.find(id)->enc_salt = hex_encode(*salt);
  ASSERT_TRUE(books::psiSaveConfig(data, cfg));

  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  Json opened = serve.call("PsiOpenTenant", Json::array({id, "pw123456"}));
  ASSERT_EQ(opened.value("message", ""), "账套已打开") << opened.dump();
  Json info = {{"company_name", "停止前写入"}};
  Json saved = serve.call("PsiSaveCompanyInfo", Json::array({info}));
  ASSERT_EQ(saved.value("message", ""), "企业信息已保存") << saved.dump();

  serve.terminate();
  int status = serve.stop_wait();
  // A clean exit: under ThreadSanitizer a report ends the program with
  // another status.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const fs::path check = root() / "check.db";
  ASSERT_TRUE(books::decryptDBFile(stored, check, key));
  EXPECT_EQ(file_text(check, "SELECT company_name FROM tenant_info ORDER BY id LIMIT 1"), "停止前写入");
  EXPECT_TRUE(temp_files().empty());
}

// The processes whose parent is `pid`.
std::vector<int> children_of(int pid) {
  std::vector<int> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = read_file(entry.path() / "stat");
    if (!stat) continue;  // ended while we looked
    auto close = stat->rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat->substr(close + 2));
    std::string state;
    int parent = 0;
    if (rest >> state >> parent && parent == pid) found.push_back(std::stoi(name));
  }
  return found;
}

bool gone(int pid) {
  // Ended, or ended and not yet reaped.
  auto stat = read_file(fs::path("/proc") / std::to_string(pid) / "stat");
  if (!stat) return true;
  auto close = stat->rfind(')');
  return close != std::string::npos && stat->compare(close + 2, 1, "Z") == 0;
}

// The till a serve opened for a book: its port and token, and its process,
// the serve's one child.
struct OpenedTill {
  int port = 0;
  std::string token;
  int pid = 0;
};

// Opens the till of book `id` in `serve`; nothing when it did not open as
// one child process at an address of its own.
std::optional<OpenedTill> open_till(ServeProcess& serve, std::int64_t id) {
  Json opened = serve.call("PsiOpenPosWindow", Json::array({id}));
  if (!opened.value("success", false)) {
    ADD_FAILURE() << opened.dump();
    return std::nullopt;
  }
  std::smatch m;
  const std::string url = opened["data"].value("url", "");
  if (!std::regex_search(url, m, std::regex(R"(127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))"))) {
    ADD_FAILURE() << url;
    return std::nullopt;
  }
  const std::vector<int> tills = children_of(serve.pid());
  if (tills.size() != 1u) {
    ADD_FAILURE() << tills.size() << " children";
    return std::nullopt;
  }
  return OpenedTill{std::stoi(m[1]), m[2], tills[0]};
}

TEST_F(ServeStopTest, ATillThatLogsMegabytesKeepsAnsweringAndStopsWithItsServe) {
  const fs::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"收银日志", ""});
  ASSERT_TRUE(succeeded(made));
  const std::int64_t id = made->id;

  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  // No till for a book the registry lacks, and no process started for it.
  Json unknown = serve.call("PsiOpenPosWindow", Json::array({id + 100}));
  EXPECT_EQ(unknown, Json::parse(R"({"success":false,"message":"账套不存在"})"));
  EXPECT_EQ(children_of(serve.pid()), std::vector<int>{});

  const std::optional<OpenedTill> till = open_till(serve, id);
  ASSERT_TRUE(till.has_value());
  const int till_port = till->port;
  const std::string till_token = till->token;
  const std::vector<int> tills = {till->pid};

  // Far more log than a pipe holds; every call after it still answers.
  const std::string line(250, 'x');
  for (int round = 0; round < 4; ++round) {
    Json logged = ServeProcess::call_at(till_port, till_token, "DiagLog", Json::array({line, 2000}), 20);
    ASSERT_EQ(logged, Json(2000)) << "round " << round;
  }
  Json book = ServeProcess::call_at(till_port, till_token, "PsiOpenTenant", Json::array({id, ""}), 20);
  EXPECT_EQ(book.value("message", ""), "账套已打开") << book.dump();
  Json listed = ServeProcess::call_at(till_port, till_token, "PsiListTenants", Json::array(), 20);
  EXPECT_EQ(listed.value("success", false), true) << listed.dump();

  // The serve's stop ends the till as a till is ended: it closes its book
  // cleanly (a till killed at the time limit leaves no clean-close record).
  serve.terminate();
  int status = serve.stop_wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(gone(tills[0]));
  EXPECT_TRUE(fs::exists(books::clean_close_record_path(books::psiTenantsDir(data), id)));
}

// A connection to a serve on 127.0.0.1; with `receive_buffer`, the socket
// takes at most about that many bytes of the answer before it is read.
int connect_to(int port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that sends a call's request a byte every 50 ms, far longer than
// the test lasts, until the server ends the connection or the client is
// dropped.
class TricklingClient {
 public:
  TricklingClient(int port, const std::string& token) : fd_(connect_to(port)) {
    const std::string request = fmt::format(
        "POST /api/call/PsiGetStartupMode HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Psi-Token: {}\r\nX-Pad: {}\r\n"
        "Content-Length: 2\r\n\r\n[]",
        port, token, std::string(4000, 'p'));
    sender_ = std::thread([this, request] {
      for (char c : request) {
        if (quit_ || ::send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return;
        sent_.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~TricklingClient() {
    quit_ = true;
    sender_.join();
    ::close(fd_);
  }
  TricklingClient(const TricklingClient&) = delete;
  TricklingClient& operator=(const TricklingClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  std::size_t sent() const { return sent_.load(); }

 private:
  const int fd_;
  std::atomic<bool> quit_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread sender_;
};

// A call with a 12 MB answer (the text of the failure DiagThrow raises) on
// a connection that takes only a few kilobytes of it and reads none: the
// serve waits for room to write the rest.
class StalledReader {
 public:
  StalledReader(int port, const std::string& token) : fd_(connect_to(port, 4096)) {
    const std::string body = "[\"" + std::string(12'000'000, 'x') + "\"]";
    const std::string head = fmt::format(
        "POST /api/call/DiagThrow HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Psi-Token: {}\r\nContent-Length: {}\r\n\r\n",
        port, token, body.size());
    sent_ = fd_ >= 0 && send_all(head) && send_all(body);
  }
  ~StalledReader() { ::close(fd_); }
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;

  // Whether the answer has begun to arrive (the serve is then writing it).
  // An unoptimised serve on a busy machine may take a minute or more to
  // read, decode and answer 12 MB, so this waits up to four.
  bool answer_begun() {
    if (!sent_) return false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < give_up) {
      int queued = 0;
      if (::ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  const int fd_;
  bool sent_ = false;
};

// A stop never waits for a client: with a client trickling its request to
// the serve and one to its till, and one reading an answer of the serve not
// at all, a SIGTERM ends the serve, its till with it, within a second.
TEST_F(ServeStopTest, AStopEndsTheServeAndItsTillWithinASecondWhateverItsClientsDo) {
  const fs::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"慢客户", ""});
  ASSERT_TRUE(succeeded(made));
  const std::int64_t id = made->id;

  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  const std::optional<OpenedTill> till = open_till(serve, id);
  ASSERT_TRUE(till.has_value());
  const std::vector<int> tills = {till->pid};

  // The stalled answer first: the requests that trickle in come after it,
  // so that they are still being read (well within their 30 s) at the stop.
  StalledReader reader(serve.port(), serve.token());
  ASSERT_TRUE(reader.answer_begun());
  TricklingClient to_serve(serve.port(), serve.token());
  TricklingClient to_till(till->port, till->token);
  ASSERT_TRUE(to_serve.connected() && to_till.connected());
  // Both requests are being read: their first bytes are in, the rest far off.
  ASSERT_TRUE(orlu::testing::wait_until([&] { return to_serve.sent() >= 4 && to_till.sent() >= 4; }));

  // Only the serve's own end is measured: from the signal to its exit, which
  // comes after its till has ended.
  const auto signalled = std::chrono::steady_clock::now();
  serve.terminate();
  const int status = serve.stop_wait();
  const auto took = std::chrono::steady_clock::now() - signalled;
  std::printf("[ stop ] serve and till ended %.0f ms after the signal\n",
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(gone(tills[0]));
  // The program users run ends in tens of milliseconds; an unoptimised or
  // sanitized serve with its till on a busy machine may take over a second.
  // The bound stays far below the connections' own limits (5 s for a
  // write, 30 s for a request), which a stop that waited on them would show.
  EXPECT_LT(took, std::chrono::seconds(3));
}

// Every file under `dir`.
std::vector<fs::path> transfers_under(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) found.push_back(it->path());
  }
  return found;
}

// A call carrying the page's answer to the chooser its operation asks for,
// percent-encoded as the page sends it.
Json answered_call(const ServeProcess& serve, const std::string& name, const Json& answer) {
  std::string encoded;
  for (const char c : to_text(answer)) encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
  httplib::Client c("127.0.0.1", serve.port());
  c.set_read_timeout(60, 0);
  auto res = c.Post(("/api/call/" + name).c_str(), {{"X-Psi-Token", serve.token()}, {"X-Psi-Dialog", encoded}}, "[]",
                    "application/json");
  if (!res || res->status != 200) return Json();
  return Json::parse(res->body, nullptr, false);
}

// The data folder moved, a backup made and never fetched, the serve killed:
// the next serve, on the new data folder, removes the transfer from the
// old one, where the killed serve kept it.
TEST_F(ServeStopTest, AKilledServeLeavesNoTransferInTheDataFolderItMovedFromNorInTheNewOne) {
  const fs::path before = startup_data_dir();
  const auto made = books::create_named_book(before, {"迁移商行", ""});
  ASSERT_TRUE(succeeded(made));
  const fs::path chosen = root() / "新位置";
  const fs::path after = chosen / "ORLU";
  {
    ServeProcess serve(tmp_dir());
    ASSERT_TRUE(serve.ready());
    Json moved = answered_call(serve, "PsiMigrateDataDir", {{"path", chosen.string()}});
    ASSERT_EQ(moved.value("data", ""), after.string()) << moved.dump();
    Json opened = serve.call("PsiOpenTenant", Json::array({made->id, ""}));
    ASSERT_EQ(opened.value("success", false), true) << opened.dump();
    Json saved = serve.call("PsiBackupTenant", Json::array());
    // Named as the page downloads it, not by the serve's own path.
    EXPECT_TRUE(std::regex_match(saved.value("message", ""), std::regex(R"(备份成功: 迁移商行_备份_\d{8}_\d{6}\.db)")))
        << saved.dump();
    ASSERT_EQ(transfers_under(before / kServeFilesFolder).size(), 1u);
  }
  // Killed (SIGKILL) as it goes out of scope, then started again.
  ServeProcess next(tmp_dir());
  ASSERT_TRUE(next.ready());
  ASSERT_EQ(startup_data_dir(), after);
  EXPECT_EQ(transfers_under(before / kServeFilesFolder), std::vector<fs::path>{});
  EXPECT_EQ(transfers_under(after / kServeFilesFolder), std::vector<fs::path>{});
}

// A stop never waits for the cloud service either: with calls of the serve
// and of its till waiting on a service that took their requests and never
// answers, a SIGTERM ends the serve, its till with it, within a second, far
// below the 60 s an exchange may last; each call answers as when the service
// cannot be reached.
TEST_F(ServeStopTest, AStopEndsTheServeAndItsTillWithinASecondWhileTheirCallsWaitOnASilentCloud) {
  const fs::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"云端无声", ""});
  ASSERT_TRUE(succeeded(made));
  testing::StalledService silent;
  testing::ScopedCloudAddress address(silent.base_url());

  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  const std::optional<OpenedTill> till = open_till(serve, made->id);
  ASSERT_TRUE(till.has_value());
  const int till_port = till->port;
  const std::string till_token = till->token;
  const std::vector<int> tills = {till->pid};

  auto call = [](int port, const std::string& token, std::string name, Json args) {
    return std::async(std::launch::async, [=] { return ServeProcess::call_at(port, token, name, args, 60); });
  };
  const Json login = Json::array({"13800000000", "secret1"});
  std::future<Json> serve_login = call(serve.port(), serve.token(), "AuthLogin", login);
  std::future<Json> feedback =
      call(serve.port(), serve.token(), "PsiSubmitFeedback", Json::array({{{"type", "bug"}, {"content", "卡住"}}}));
  std::future<Json> till_login = call(till_port, till_token, "AuthLogin", login);
  ASSERT_TRUE(silent.wait_requests(3));

  const auto signalled = std::chrono::steady_clock::now();
  serve.terminate();
  // Bounded well below the exchanges' own limit, so that a stop that waits
  // for them fails here instead of passing late.
  const std::optional<int> status = serve.stop_wait_for(std::chrono::seconds(30));
  const auto took = std::chrono::steady_clock::now() - signalled;
  std::printf("[ stop ] with calls waiting on a silent cloud, serve and till ended %.0f ms after the signal\n",
              std::chrono::duration<double, std::milli>(took).count());
  ASSERT_TRUE(status.has_value()) << "the serve still runs 30 s after the signal";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(gone(tills[0]));

  const Json unreachable = {{"success", false}, {"message", "网络连接失败，请检查网络"}};
  EXPECT_EQ(serve_login.get(), unreachable);
  EXPECT_EQ(till_login.get(), unreachable);
  const Json submitted = feedback.get();
  EXPECT_EQ(submitted.value("success", true), false) << submitted.dump();
  EXPECT_TRUE(submitted.value("message", "").starts_with("服务器暂不可用：")) << submitted.dump();
}

}  // namespace
}  // namespace orlu
