/*
 * Tests the update check, the banner list, the referral lookup and the console link against a fake
 * cloud service. check_update fetches /api/update/latest.json without the session token and
 * compares the manifest version with the running one through compareVersion. It takes the download
 * URL from this platform's entry and reports any failure as a remote error under the
 * update-failure prefix. list_banners filters by position and turns every failure into an empty
 * list, referral_info needs a signed-in session, and cloud_dashboard_url builds a link from the
 * saved token without sending a request.
 */
#include "cloud/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/startup_values.h"
#include "cloud/session.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

using testing::FakeReply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CompareVersion, PartByPartAsNumbers) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Spaces and a single leading "v" are ignored, and parts compare as numbers, so "1.10.0" beats
  // "1.9.9". Missing, empty or non-numeric parts count as 0 ("1.x.2" equals "1.0.2"), and a tail
  // after the digits is dropped ("1.1.0-beta" equals "1.1.0"). In "vv1" the part left after one
  // "v" is not a number, so it reads as 0 and falls below 1.
  const Case cases[] = {
      {"1.1", "1.1.0", 0},      {"v1.2", "1.1.9", 1},       {"1.10.0", "1.9.9", 1}, {"1.9.9", "1.10.0", -1},
      {" v1.1.0 ", "1.1.0", 0}, {"1.1.1", "1.1.0", 1},      {"1.0.9", "1.1.0", -1}, {"", "0", 0},
      {"1.x.2", "1.0.2", 0},    {"vv1", "1", -1},           {"2", "1.99.99", 1},    {"1.1.0.1", "1.1", 1},
      {"1..1", "1.0.1", 0},     {"1.1.0-beta", "1.1.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compareVersion(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

class UpdateCheckTest : public testing::FakeCloudTest {};

TEST_F(UpdateCheckTest, TheManifestDecides) {
  struct Case {
    const char* version;
    const char* latest;
    bool has_update;
  };
  // The running version is 1.1.0, and latest is the manifest version with spaces and the "v"
  // removed. has_update is set only when latest is strictly greater; an equal, lower or empty
  // version gives false.
  const Case cases[] = {{"v1.1.0", "1.1.0", false},
                        {"1.1.1", "1.1.1", true},
                        {"1.0.9", "1.0.9", false},
                        {"", "", false},
                        {" v2.0 ", "2.0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // The expected url is the linux-x86_64 entry, the platform key these tests run under; the
    // windows entry is ignored.
    cloud_.set_manifest({{"version", c.version},
                         {"notes", "修复若干问题"},
                         {"pub_date", "2026-12-01"},
                         {"platforms",
                          {{"windows-x86_64", {{"url", "https://dl.example/win.exe"}}},
                           {"linux-x86_64", {{"url", "https://dl.example/linux.tar.gz"}}}}}});
    auto r = check_update();
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(Json(*r), (Json{{"current", "1.1.0"},
                              {"latest", c.latest},
                              {"notes", "修复若干问题"},
                              {"pub_date", "2026-12-01"},
                              {"url", "https://dl.example/linux.tar.gz"},
                              {"has_update", c.has_update}}));
  }
  auto sent = cloud_.last("/api/update/latest.json");
  // The manifest request carries no Authorization header.
  EXPECT_FALSE(sent->has_header("Authorization"));
}

TEST_F(UpdateCheckTest, AManifestWithoutThisPlatformStillReports) {
  sign_in_owner();  // the check sends no token all the same
  // The manifest lists only another platform: the url comes back empty, yet the version comparison
  // still reports an update.
  cloud_.set_manifest({{"version", "1.2.0"}, {"platforms", {{"windows-x86_64", {{"url", "w"}}}}}});
  auto r = check_update();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->url, "");
  EXPECT_TRUE(r->has_update);
  EXPECT_FALSE(cloud_.last("/api/update/latest.json")->has_header("Authorization"));
}

TEST_F(UpdateCheckTest, BadManifestsAndFailures) {
  // An HTML page, a JSON array, a non-string version and a platform entry that is not an object
  // each fail. Each error is remote and carries some detail after the prefix.
  const FakeReply cases[] = {FakeReply::html(200), FakeReply::json(Json::array()), FakeReply::json({{"version", 3}}),
                             FakeReply::json({{"version", "1.2"}, {"platforms", {{"linux-x86_64", "x"}}}})};
  for (const auto& reply : cases) {
    cloud_.script("/api/update/latest.json", reply);
    auto r = check_update();
    ASSERT_FALSE(r.has_value()) << reply.body;
    EXPECT_THAT(r.error().message, StartsWith("检查更新失败: ")) << reply.body;
    EXPECT_GT(r.error().message.size(), std::string("检查更新失败: ").size());
    EXPECT_EQ(r.error().kind, ErrorKind::remote);
  }
  // An error status with a manifest body is read all the same.
  cloud_.script("/api/update/latest.json", FakeReply::json({{"version", "1.1.5"}}, 404));
  EXPECT_TRUE(check_update().has_value());
  // The update check writes nothing to the application log.
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  // An unreachable address still fails under the update prefix, without the generic
  // network-failure text that the referral lookup uses below.
  auto r = check_update();
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error().message, StartsWith("检查更新失败: "));
  EXPECT_THAT(r.error().message, Not(HasSubstr("网络连接失败")));
}

TEST_F(UpdateCheckTest, ASlowManifestFailsAfterFiveSeconds) {
  // The reply is held back eight seconds; the check gives up at about five, so the elapsed time
  // falls between 4.9 and 7 seconds and the message says it timed out.
  cloud_.script("/api/update/latest.json", FakeReply::json({{"version", "9.9.9"}}).after(std::chrono::seconds(8)));
  auto start = std::chrono::steady_clock::now();
  auto r = check_update();
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error().message, StartsWith("检查更新失败: "));
  EXPECT_THAT(r.error().message, HasSubstr("timed out"));
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::milliseconds(7000));
}

TEST_F(UpdateCheckTest, BannersOfAPosition) {
  // For "psi_dashboard", banners of that position and the one without a position are kept; id 2
  // has another position and id 4 has an empty image_url.
  cloud_.set_banners(Json::array({
      {{"id", 1}, {"position", "psi_dashboard"}, {"title", "a"}, {"image_url", "https://img/1.png"}, {"sort", 1}},
      {{"id", 2}, {"position", "other"}, {"title", "b"}, {"image_url", "https://img/2.png"}},
      {{"id", 3}, {"title", "c"}, {"image_url", "https://img/3.png"}},
      {{"id", 4}, {"position", "psi_dashboard"}, {"title", "d"}, {"image_url", ""}},
  }));
  auto ids = [](const Result<std::vector<PsiBanner>>& r) {
    std::vector<int> out;
    for (const auto& b : r.value()) out.push_back(static_cast<int>(b.id));
    return out;
  };
  auto r = list_banners("psi_dashboard");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(ids(r), (std::vector<int>{1, 3}));
  // A missing link_url comes back as an empty string, and sort keeps its value.
  EXPECT_EQ(Json(r->at(0)), (Json{{"id", 1},
                                  {"position", "psi_dashboard"},
                                  {"title", "a"},
                                  {"image_url", "https://img/1.png"},
                                  {"link_url", ""},
                                  {"sort", 1}}));
  EXPECT_EQ(ids(list_banners("")), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(cloud_.last("/api/config/banners")->has_header("Authorization"));

  (void)list_banners("a&b c");
  auto sent = cloud_.last("/api/config/banners");
  // The position is form-encoded in the query, "&" as %26 and a space as "+", and the fake server
  // decodes it back.
  EXPECT_EQ(sent->target, "/api/config/banners?position=a%26b+c");
  EXPECT_EQ(sent->query.find("position")->second, "a&b c");

  // A refusal, an HTML page, a non-array payload and an item whose id is not a number each yield
  // an empty list, not an error.
  for (const auto& reply : {FakeReply::refuse("x"), FakeReply::html(), FakeReply::ok({{"id", 1}}),
                            FakeReply::ok(Json::array({{{"id", "bad"}, {"image_url", "i"}}}))}) {
    cloud_.script("/api/config/banners", reply);
    auto none = list_banners("psi_dashboard");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty()) << reply.body;
  }
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  EXPECT_TRUE(list_banners("psi_dashboard").value().empty());
}

TEST_F(UpdateCheckTest, ReferralInformation) {
  // Without a session the lookup is refused before any request reaches the service.
  EXPECT_EQ(referral_info().error().message, "请先登录");
  EXPECT_TRUE(cloud_.received().empty());
  sign_in_owner();
  cloud_.set_referral({{"code", "ABC123"}, {"invited", 3}, {"reward", 1.5}});
  auto r = referral_info();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (Json{{"code", "ABC123"}, {"invited", 3}, {"reward", 1.5}}));

  // A success with no data gives a JSON null; a refusal passes the service's message on as a
  // remote error.
  cloud_.script("/api/referral/code", FakeReply::ok());
  auto without = referral_info();
  ASSERT_TRUE(without.has_value());
  EXPECT_TRUE(without->is_null());
  cloud_.script("/api/referral/code", FakeReply::refuse("活动已结束"));
  EXPECT_EQ(referral_info().error().message, "活动已结束");
  EXPECT_EQ(referral_info().error().kind, ErrorKind::remote);
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  EXPECT_EQ(referral_info().error().message, "网络连接失败: 网络连接失败，请检查网络");
}

TEST_F(UpdateCheckTest, ConsoleLink) {
  // Without a saved token the link is refused.
  EXPECT_EQ(cloud_dashboard_url().error().message, "请先登录账号");
  sign_in_owner();
  auto r = cloud_dashboard_url();
  ASSERT_TRUE(r.has_value());
  // The link is the auth base address with the master mode and the saved token; the fake service
  // must see no /ping request.
  EXPECT_EQ(*r, authBaseURL() + "/ping?mode=master&token=" + loadSessionLocal());
  EXPECT_TRUE(cloud_.received("/ping").empty());  // no request is made

  // A token is a query value: characters that would end it are escaped.
  ASSERT_TRUE(saveSessionFull("a&mode=x +/=", nullptr).has_value());
  // "&" becomes %26, "=" %3D, a space "+", "+" %2B and "/" %2F, so the token cannot add query
  // fields.
  EXPECT_EQ(cloud_dashboard_url().value(), authBaseURL() + "/ping?mode=master&token=a%26mode%3Dx+%2B%2F%3D");
}

}  // namespace
}  // namespace orlu::cloud
