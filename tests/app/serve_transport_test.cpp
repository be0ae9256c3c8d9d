#include "app/serve_transport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/app.h"
#include "platform/assets.h"
#include "platform/stand_ins.h"
#include "test_support.h"

namespace orlu {
namespace {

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
  res = post("NoSuchCall", "[]", good());
  EXPECT_EQ(res->status, 500);
  res = post("PsiGetStartupMode", "[]", good());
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

TEST_F(ServeTransportTest, NoConnectionStaysOpenIdleAfterItsAnswer) {
  // Every answer closes its connection, so a stop has no idle one to wait for.
  httplib::Client c("127.0.0.1", transport_.port());
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Connection"), "close");
  auto call = post("PsiGetStartupMode", "[]", good());
  ASSERT_TRUE(call);
  EXPECT_EQ(call->get_header_value("Connection"), "close");
}

TEST_F(ServeTransportTest, ServesTheEmbeddedInterface) {
  httplib::Client c("127.0.0.1", transport_.port());
  auto index = c.Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_NE(index->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(index->body.find("Orlu进销存"), std::string::npos);
  auto missing = c.Get("/assets/none.js");
  EXPECT_EQ(missing->status, 404);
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
  EXPECT_EQ(post("BrowserOpenURL", R"(["file:///etc/passwd"])", good())->status, 500);
  EXPECT_EQ(window_.calls(), std::vector<std::string>{"minimise"});
  EXPECT_EQ(urls_.opened(), std::vector<std::string>{"https://example.com/x"});
}

}  // namespace
}  // namespace orlu
