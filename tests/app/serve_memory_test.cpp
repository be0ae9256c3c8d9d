// The memory of the browser transport program under bodies from many
// clients at once: its resident size stays bounded at the peak and comes
// back near its idle size afterwards. At its start it maps no HTTP client
// library: the first request to the cloud service loads it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/serve_files.h"
#include "app/serve_transport.h"
#include "base/data_dir.h"
#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/tenant_registry.h"
#include "cloud/http_client.h"
#include "db/database.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"
#include "support/fake_cloud.h"
#include "support/memory_use.h"
#include "support/serve_process.h"

namespace orlu {
namespace {

using orlu::testing::BookRegistryTest;
using orlu::testing::ServeProcess;
using orlu::testing::succeeded;

constexpr std::size_t kMegabyte = 1000 * 1000;

// A call on a connection of its own: `head` (the request line and the
// lines of the body's framing), the serve's own headers, then the pieces
// `next` gives until it gives an empty one, sent while the answer is read;
// the sending stops once the server ends the connection. Answers the status
// of the answer, 0 when none came.
int raw_call(const ServeProcess& serve, const std::string& head, const std::function<std::string_view()>& next) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(serve.port()));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  auto send_all = [fd](std::string_view bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  };
  std::thread sender([&] {
    if (!send_all(fmt::format("{}Host: 127.0.0.1:{}\r\nX-Psi-Token: {}\r\nConnection: close\r\n\r\n", head,
                              serve.port(), serve.token()))) {
      return;
    }
    for (std::string_view piece = next(); !piece.empty(); piece = next()) {
      if (!send_all(piece)) return;
    }
  });
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// A call whose body of `total` bytes comes in chunks of 64 KiB.
int chunked_call(const ServeProcess& serve, std::size_t total) {
  const std::string first = fmt::format("{:x}\r\n", 64 * 1024) + "[\"" + std::string(64 * 1024 - 2, 'x') + "\r\n";
  const std::string more = fmt::format("{:x}\r\n", 64 * 1024) + std::string(64 * 1024, 'x') + "\r\n";
  std::size_t sent = 0;
  return raw_call(serve, "POST /api/call/PsiVipFind HTTP/1.1\r\nTransfer-Encoding: chunked\r\n",
                  [&]() -> std::string_view {
                    if (sent >= total) return {};
                    sent += 64 * 1024;
                    return sent == 64 * 1024 ? first : more;
                  });
}

// A call with `body`, its length announced, sent in pieces of 64 KiB.
int sized_call(const ServeProcess& serve, const std::string& body) {
  std::size_t sent = 0;
  return raw_call(serve, fmt::format("POST /api/call/PsiVipFind HTTP/1.1\r\nContent-Length: {}\r\n", body.size()),
                  [&]() -> std::string_view {
                    const std::string_view piece = std::string_view(body).substr(sent, 64 * 1024);
                    sent += piece.size();
                    return piece;
                  });
}

class ServeMemoryTest : public BookRegistryTest {
 protected:
  void SetUp() override {
    BookRegistryTest::SetUp();
    // Started once the test's folders are in place: the serve takes them
    // from the environment it starts with.
    serve_.emplace(tmp_dir());
    ASSERT_TRUE(serve_->ready());
    // One call first: the idle size is that of a serve that has answered.
    ASSERT_TRUE(serve_->call("PsiGetStartupMode", Json::array()).is_object());
    idle_ = testing::resident_bytes(serve_->pid());
    ASSERT_GT(idle_, 0u);
    ASSERT_TRUE(testing::reset_peak_resident(serve_->pid()));
  }

  std::size_t peak() const { return testing::peak_resident_bytes(serve_->pid()); }
  // Whether the serve comes back within `slack` of its idle size.
  bool settles_within(std::size_t slack) const {
    return testing::wait_until([&] { return testing::resident_bytes(serve_->pid()) <= idle_ + slack; });
  }

  std::optional<ServeProcess> serve_;
  std::size_t idle_ = 0;
};

TEST_F(ServeMemoryTest, ManyBodiesOverTheLimitAtOnceAreRefusedWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  std::vector<std::future<int>> calls;
  for (int i = 0; i < 32; ++i) {
    calls.push_back(std::async(std::launch::async, [&] { return chunked_call(*serve_, std::size_t{100} << 20); }));
  }
  for (auto& call : calls) {
    const int status = call.get();
    EXPECT_TRUE(status == 413 || status == 503) << status;
  }
  const std::size_t top = peak();
  EXPECT_LE(top, idle_ + 100 * kMegabyte) << "idle " << idle_ << ", peak " << top;
  EXPECT_TRUE(settles_within(20 * kMegabyte)) << "idle " << idle_ << ", now " << testing::resident_bytes(serve_->pid());
  std::printf("[ memory ] 32 chunked 100 MiB bodies: idle %zu MB, peak %zu MB, after %zu MB\n", idle_ / kMegabyte,
              top / kMegabyte, testing::resident_bytes(serve_->pid()) / kMegabyte);
}

TEST_F(ServeMemoryTest, BodiesWithinTheLimitAtOnceAreAnsweredWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  // Text decodes to about its own size; small numbers to many times theirs.
  const std::size_t size = std::size_t{15} << 20;
  const std::string text = "[\"" + std::string(size - 4, 'x') + "\"]";
  std::string numbers = "[[0";
  numbers.reserve(size);
  while (numbers.size() < size - 2) numbers += ",0";
  numbers += "]]";
  struct Shape {
    const char* what;
    const std::string& body;
    int answered;  // the status of an answer that was not turned away
  };
  for (const Shape& shape : {Shape{"text", text, 200}, Shape{"small numbers", numbers, 413}}) {
    ASSERT_TRUE(testing::reset_peak_resident(serve_->pid()));
    std::vector<std::future<int>> calls;
    for (int i = 0; i < 8; ++i) {
      calls.push_back(std::async(std::launch::async, [&] { return sized_call(*serve_, shape.body); }));
    }
    int answered = 0;
    for (auto& call : calls) {
      const int status = call.get();
      EXPECT_TRUE(status == shape.answered || status == 503) << shape.what << ": " << status;
      answered += status == shape.answered ? 1 : 0;
    }
    EXPECT_GT(answered, 0) << shape.what;
    const std::size_t top = peak();
    // Bodies and decoded arguments stay within the call memory; a bounded
    // rest is the answers and the workers.
    EXPECT_LE(top, idle_ + kServeCallMemory + 60 * kMegabyte) << shape.what << ": idle " << idle_ << ", peak " << top;
    std::printf("[ memory ] 8 bodies of 15 MiB (%s): idle %zu MB, peak %zu MB, %d answered\n", shape.what,
                idle_ / kMegabyte, top / kMegabyte, answered);
    EXPECT_TRUE(settles_within(20 * kMegabyte)) << shape.what;
  }
}

// A long list's answer is written as its rows are read: at its peak the
// serve holds about the answer's text once, not the rows beside it nor the
// text twice, and it comes back near its size before once the answer is out.
TEST_F(ServeMemoryTest, ALongListIsHeldAboutOnceAtItsPeak) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  // A book where the serve looks for its books.
  const std::filesystem::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"应收", ""});
  ASSERT_TRUE(succeeded(made));
  const std::int64_t id = made->id;
  auto cfg = books::psiLoadConfig(data);
  ASSERT_TRUE(cfg && cfg->find(id) != nullptr);
  {
    auto db = db::Database::open(books::book_file_path(data, *cfg->find(id)).string());
    ASSERT_TRUE(db) << db.error().message;
    ASSERT_TRUE((*db)->Exec("INSERT INTO partner (code, name) VALUES ('C1', '客户甲')"));
    auto filled = (*db)->Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO sales_order (order_no, customer_id, warehouse_id, order_date, total_amount, paid_amount, "
        "payment_status) SELECT printf('XS%08d', i), (SELECT MIN(id) FROM partner), "
        "(SELECT MIN(id) FROM warehouse), date('2026-01-01', printf('-%d days', i % 365)), 100 + i % 900 + 0.25, "
        "i % 3, CASE WHEN i % 3 = 0 THEN 0 ELSE 1 END FROM n");
    ASSERT_TRUE(filled) << filled.error().message;
  }
  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  const Json opened = serve.call("PsiOpenTenant", Json::array({id, ""}));
  ASSERT_EQ(opened.value("success", false), true) << opened.dump();
  const std::size_t before = testing::resident_bytes(serve.pid());
  ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
  const Json list = serve.call("PsiListReceivables", Json::array());
  ASSERT_EQ(list.value("success", false), true) << list.dump().substr(0, 200);
  ASSERT_EQ(list["data"].size(), 50000u);
  const std::size_t text = to_text(list).size();
  const std::size_t top = testing::peak_resident_bytes(serve.pid());
  // The text, the database's page cache and a block of text being joined;
  // the rows held beside the text would add most of its size again.
  EXPECT_LE(top, before + text * 9 / 8 + 3 * kMegabyte) << "before " << before << ", text " << text << ", peak " << top;
  EXPECT_TRUE(testing::wait_until([&] { return testing::resident_bytes(serve.pid()) <= before + 4 * kMegabyte; }))
      << "before " << before << ", now " << testing::resident_bytes(serve.pid());
  std::printf("[ memory ] 50,000 unpaid orders, %zu MB of text: before %zu MB, peak %zu MB, after %zu MB\n",
              text / kMegabyte, before / kMegabyte, top / kMegabyte, testing::resident_bytes(serve.pid()) / kMegabyte);
}

// A save of a long order answers the record as saved: at its peak the serve
// holds the call's arguments, the record and the answer's text, the record
// not twice, and once the answer is out it comes back near its size before.
TEST_F(ServeMemoryTest, ALargeSaveHoldsItsRecordOnceAndLetsItGo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  const std::filesystem::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"大单", ""});
  ASSERT_TRUE(succeeded(made));
  auto cfg = books::psiLoadConfig(data);
  ASSERT_TRUE(cfg && cfg->find(made->id) != nullptr);
  {
    auto db = db::Database::open(books::book_file_path(data, *cfg->find(made->id)).string());
    ASSERT_TRUE(db) << db.error().message;
    ASSERT_TRUE((*db)->Exec("INSERT INTO product (id, code, name) VALUES (1, 'P1', '商品甲')"));
  }
  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  ASSERT_EQ(serve.call("PsiOpenTenant", Json::array({made->id, ""})).value("success", false), true);
  // 8 MiB of call: lines of 40 bytes each.
  const std::size_t lines = (std::size_t{8} << 20) / 40;
  std::string body = R"([{"items":[)";
  body.reserve((std::size_t{8} << 20) + 64);
  for (std::size_t i = 0; i < lines; ++i) body += R"({"product_id":1,"quantity":1,"price":1},)";
  body.back() = ']';
  body += "}]";
  const std::size_t before = testing::resident_bytes(serve.pid());
  ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
  std::size_t top = 0;
  std::size_t text = 0;
  {
    httplib::Client client("127.0.0.1", serve.port());
    client.set_read_timeout(600, 0);
    auto res = client.Post("/api/call/PsiSaveSalesOrder", {{"X-Psi-Token", serve.token()}}, body, "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    ASSERT_EQ(res->status, 200) << res->body.substr(0, 200);
    top = testing::peak_resident_bytes(serve.pid());
    text = res->body.size();
    const Json saved = Json::parse(res->body);
    ASSERT_EQ(saved.value("success", false), true) << res->body.substr(0, 200);
    ASSERT_EQ(saved["data"]["items"].size(), lines);
  }
  const bool settled =
      testing::wait_until([&] { return testing::resident_bytes(serve.pid()) <= before + 20 * kMegabyte; });
  const std::size_t after = testing::resident_bytes(serve.pid());
  std::printf(
      "[ memory ] save of %zu lines, %zu MB answered: before %zu MB, peak %zu MB (+%zu MB), after %zu MB (+%zu MB)\n",
      lines, text / kMegabyte, before / kMegabyte, top / kMegabyte, (top - std::min(top, before)) / kMegabyte,
      after / kMegabyte, (after - std::min(after, before)) / kMegabyte);
  // The arguments, the typed record, the record as saved and the answer's
  // text come to about 330 MB; a second copy of the record as saved would
  // add some 150 MB, and leave much of it held afterwards.
  EXPECT_LE(top, before + 370 * kMegabyte) << "before " << before << ", peak " << top;
  EXPECT_TRUE(settled) << "before " << before << ", now " << after;
}

// A reply of the cloud service kept in memory holds at most its limit at any
// moment, also while it grows: a reply of 256 MiB sent in chunks, its length
// not announced, raises the serve's peak by the ordinary limit (64 MiB) and a
// little, not by twice it. An error to a backup's download or restore is cut
// at the limit and answers its status; a success to an ordinary call is
// refused there as too long.
TEST_F(ServeMemoryTest, ALongReplyInChunksRaisesThePeakByItsLimitAtMost) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  testing::FakeCloud cloud;
  testing::ScopedCloudAddress address(cloud.base_url());
  cloud.add_account("13800000000", "shop@example.com", "secret1");
  const std::filesystem::path data = startup_data_dir();
  const auto made = books::create_named_book(data, {"长回复", ""});
  ASSERT_TRUE(succeeded(made));
  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  // Signed in (the HTTP library is loaded by then) and a book open, as a
  // restore needs.
  ASSERT_EQ(serve.call("AuthLogin", Json::array({"13800000000", "secret1"})).value("success", false), true);
  ASSERT_EQ(serve.call("PsiOpenTenant", Json::array({made->id, ""})).value("success", false), true);

  const std::string download_to = (tmp_dir() / "cloud.vmbk").string();
  struct Case {
    const char* what;
    const char* path;
    int status;
    std::function<Json()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"an error to a download", "/api/backup/download/7", 500,
       [&] {
         serve.call("DiagQueueDialogAnswer", Json::array({Json::array({download_to})}));
         return serve.call("PsiCloudBackupDownload", Json::array({7, "cloud.vmbk"}));
       },
       "下载失败: 下载失败 HTTP 500"},
      {"an error to a restore", "/api/backup/restore/7", 500,
       [&] {
         return serve.call("PsiCloudRestore", Json::array({7, "backup-pass"}));
       },
       "下载失败: 下载失败 HTTP 500"},
      {"a success to a list", "/api/backup/list", 200, [&] { return serve.call("PsiCloudBackupList", Json::array()); },
       fmt::format("网络连接失败：{}", cloud::kReplyTooLarge)},
  };
  for (const Case& c : cases) {
    cloud.script(c.path, testing::FakeReply::chunked_filler(std::size_t{256} << 20, c.status));
    const std::size_t before = testing::resident_bytes(serve.pid());
    ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
    const Json answer = c.call();
    const std::size_t top = testing::peak_resident_bytes(serve.pid());
    EXPECT_EQ(answer.value("success", true), false) << c.what;
    EXPECT_EQ(answer.value("message", ""), c.message) << c.what;
    EXPECT_LE(top, before + cloud::kMaxReplyBytes + 12 * kMegabyte)
        << c.what << ": before " << before << ", peak " << top;
    std::printf("[ memory ] 256 MiB in chunks, %s: before %zu MB, peak %zu MB (+%zu MB)\n", c.what, before / kMegabyte,
                top / kMegabyte, (top - std::min(top, before)) / kMegabyte);
  }
  EXPECT_FALSE(std::filesystem::exists(download_to));
}

// A screenshot goes to the service as it is read from its file, never held
// whole: uploading one of 256 MiB or of 1 GiB raises the serve's peak by a
// few MB, whatever its size, and the service receives it whole, as the one
// part "images" named by the file.
TEST_F(ServeMemoryTest, AScreenshotUploadDoesNotHoldTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  testing::FakeCloud cloud;
  testing::ScopedCloudAddress address(cloud.base_url());
  ServeProcess serve(tmp_dir(), {"--test-ops"});
  ASSERT_TRUE(serve.ready());
  auto upload = [&](const std::filesystem::path& file) {
    serve.call("DiagQueueDialogAnswer", Json::array({Json::array({file.string()})}));
    return serve.call("PsiPickAndUploadFeedbackImages", Json::array());
  };
  // A file of `size` bytes that costs the disk nothing.
  auto sparse = [&](const std::string& name, std::uint64_t size) {
    const std::filesystem::path file = tmp_dir() / name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0) ::close(fd);
    return made ? file : std::filesystem::path();
  };
  // The first upload loads the HTTP library: measured from the second on.
  const std::filesystem::path small = sparse("small.png", 1024);
  ASSERT_FALSE(small.empty());
  ASSERT_EQ(upload(small).value("success", false), true);

  for (const std::uint64_t size : {std::uint64_t{256} << 20, std::uint64_t{1} << 30}) {
    const std::string name = fmt::format("shot-{}.png", size >> 20);
    const std::filesystem::path file = sparse(name, size);
    ASSERT_FALSE(file.empty()) << name;
    const std::size_t before = testing::resident_bytes(serve.pid());
    ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
    const Json answer = upload(file);
    const std::size_t top = testing::peak_resident_bytes(serve.pid());
    std::filesystem::remove(file);
    std::printf("[ memory ] screenshot upload of %llu MiB: before %zu MB, peak %zu MB (+%zu MB)\n",
                static_cast<unsigned long long>(size >> 20), before / kMegabyte, top / kMegabyte,
                (top - std::min(top, before)) / kMegabyte);
    ASSERT_EQ(answer.value("success", false), true) << name << ": " << answer.dump();
    EXPECT_EQ(answer["urls"].size(), 1u) << name;
    const auto sent = cloud.last("/api/feedback/upload");
    ASSERT_TRUE(sent.has_value()) << name;
    ASSERT_EQ(sent->form.size(), 1u) << name;
    EXPECT_EQ(sent->form[0].name, "images");
    EXPECT_EQ(sent->form[0].filename, name);
    EXPECT_EQ(sent->form[0].content_type, "application/octet-stream");
    EXPECT_EQ(sent->form[0].size, size);
    // Held whole, the file would raise the peak by its size at least.
    ASSERT_LE(top, before + 8 * kMegabyte) << name << ": before " << before << ", peak " << top;
  }
}

TEST_F(ServeMemoryTest, TheHttpClientLibraryIsLoadedByTheFirstCloudRequest) {
  testing::FakeCloud cloud;
  testing::ScopedCloudAddress address(cloud.base_url());
  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  auto mapped = [&serve] {
    auto maps = read_file(fmt::format("/proc/{}/maps", serve.pid()));
    return maps && maps->find("libcurl") != std::string::npos;
  };
  ASSERT_TRUE(serve.call("PsiGetStartupMode", Json::array()).is_object());
  EXPECT_FALSE(mapped());
  Json login = serve.call("AuthLogin", Json::array({"13800000000", "nope"}));
  ASSERT_TRUE(login.is_object()) << login.dump();
  EXPECT_FALSE(login.value("success", true));
  EXPECT_TRUE(cloud.last("/api/auth/login").has_value());
  EXPECT_TRUE(mapped());
}

// An upload goes to its file a piece at a time: one within the limit is
// kept on disk, not in memory, and one sent in chunks past the limit (a
// backup container's 1 GiB and a little) is refused once over it, its
// partial file removed, without the serve's memory growing with it.
TEST_F(ServeMemoryTest, UploadsGoToDiskAndOneOverTheLimitIsRefusedWithoutTheMemoryGrowing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory are no measure of the program's own";
#endif
  // A serve of its own, on this test's data folder.
  ServeProcess serve(tmp_dir());
  ASSERT_TRUE(serve.ready());
  ASSERT_TRUE(serve.call("PsiGetStartupMode", Json::array()).is_object());
  const std::size_t idle = testing::resident_bytes(serve.pid());
  ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
  const std::filesystem::path transfers = startup_data_dir() / kServeFilesFolder;
  auto uploaded_files = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(transfers, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file()) found.push_back(it->path());
    }
    return found;
  };
  const std::size_t piece_size = std::size_t{1} << 20;
  const std::string piece(piece_size, 'u');

  const std::size_t kept = std::size_t{256} << 20;
  std::size_t sent = 0;
  const int stored = raw_call(serve, fmt::format("POST /api/upload HTTP/1.1\r\nContent-Length: {}\r\n", kept),
                              [&]() -> std::string_view {
                                if (sent >= kept) return {};
                                sent += piece_size;
                                return piece;
                              });
  EXPECT_EQ(stored, 200);
  const auto files = uploaded_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(files.front()), kept);
  const std::size_t kept_peak = testing::peak_resident_bytes(serve.pid());

  ASSERT_TRUE(testing::reset_peak_resident(serve.pid()));
  const std::string chunk = fmt::format("{:x}\r\n", piece_size) + piece + "\r\n";
  const std::size_t total = kServeMaxUpload + 8 * piece_size;
  sent = 0;
  const int refused =
      raw_call(serve, "POST /api/upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", [&]() -> std::string_view {
        if (sent >= total) return {};
        sent += piece_size;
        return chunk;
      });
  EXPECT_EQ(refused, 413);
  const std::size_t refused_peak = testing::peak_resident_bytes(serve.pid());
  // The refused one's partial file is gone; the kept one stays for its call.
  EXPECT_EQ(uploaded_files(), files);
  EXPECT_LE(kept_peak, idle + 30 * kMegabyte) << "idle " << idle << ", peak " << kept_peak;
  EXPECT_LE(refused_peak, idle + 30 * kMegabyte) << "idle " << idle << ", peak " << refused_peak;
  std::printf(
      "[ memory ] upload of 256 MiB stored: idle %zu MB, peak %zu MB; chunked upload refused past %llu MiB: "
      "peak %zu MB\n",
      idle / kMegabyte, kept_peak / kMegabyte, static_cast<unsigned long long>(kServeMaxUpload >> 20),
      refused_peak / kMegabyte);
}

}  // namespace
}  // namespace orlu
