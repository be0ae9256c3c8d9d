// The membership push: what goes up, which pairs of the reply are recorded,
// the member numbers the service gives, and its failures.
#include "sync/vip_sync.h"

#include <gtest/gtest.h>

#include <string>

#include "cloud/session.h"
#include "support/book_cloud_fixture.h"
#include "sync/master_sync.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;

class VipPush : public testing::OpenBookCloudTest {
 protected:
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    exec("DELETE FROM vip_level");
  }
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  std::string token() { return cloud::loadSessionLocal(); }
};

TEST_F(VipPush, SendsEveryLevelAndMemberWithoutTheirMoney) {
  sign_in_owner();
  const std::int64_t level = exec(
      "INSERT INTO vip_level (name, threshold, discount, point_rate, color, sort_order) "
      "VALUES ('金', 5000, 90, 1.5, '#f59e0b', 3)");
  const std::int64_t bare = exec("INSERT INTO vip_level (name) VALUES ('空')");
  exec("UPDATE vip_level SET threshold = NULL, discount = NULL, point_rate = NULL, color = NULL WHERE id = ?", {bare});
  const std::int64_t paired = exec(
      "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, level_id, level_locked, tags, "
      "id_card_no, remark, status, source, balance, points, total_spent, updated_at) VALUES ('M0001', 'C1', '甲', "
      "'13800000001', 2, '1990-01-02', ?, 1, 'vip,老客', '110', '备注', 0, 'pos', 99, 9, 999, '2026-01-01 10:00:00')",
      {level});
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 7001, ?)", {paired});
  const std::int64_t plain = exec("INSERT INTO vip_member (member_no, name) VALUES ('M0002', '乙')");
  exec("UPDATE vip_member SET card_no = NULL, wechat = NULL, source = NULL, updated_at = NULL WHERE id = ?", {plain});

  auto pushed = pushVipMaster(db(), token());
  ASSERT_TRUE(pushed) << pushed.error().message;
  EXPECT_EQ(*pushed, 4);
  ASSERT_EQ(cloud_.received("/api/sync/vip/push").size(), 1u);
  Json body = cloud_.last("/api/sync/vip/push")->json();
  EXPECT_EQ(body["levels"], (Json::array({{{"local_id", level},
                                           {"name", "金"},
                                           {"threshold", 5000.0},
                                           {"discount", 90.0},
                                           {"point_rate", 1.5},
                                           {"color", "#f59e0b"},
                                           {"sort_order", 3}},
                                          {{"local_id", bare},
                                           {"name", "空"},
                                           {"threshold", 0.0},
                                           {"discount", 100.0},
                                           {"point_rate", 1.0},
                                           {"color", ""},
                                           {"sort_order", 0}}})));
  ASSERT_EQ(body["members"].size(), 2u);
  EXPECT_EQ(body["members"][0], (Json{{"local_id", paired},
                                      {"cloud_id", 7001},
                                      {"member_no", "M0001"},
                                      {"card_no", "C1"},
                                      {"name", "甲"},
                                      {"phone", "13800000001"},
                                      {"gender", 2},
                                      {"birthday", "1990-01-02"},
                                      {"wechat", ""},
                                      {"level_local_id", level},
                                      {"level_locked", 1},
                                      {"tags", "vip,老客"},
                                      {"id_card_no", "110"},
                                      {"remark", "备注"},
                                      {"status", 0},
                                      {"source", "pos"},
                                      {"updated_at", "2026-01-01 10:00:00"}}));
  const Json& second = body["members"][1];
  EXPECT_EQ(second["cloud_id"], 0);
  EXPECT_EQ(second["card_no"], "");
  EXPECT_EQ(second["source"], "manual");
  EXPECT_EQ(second["status"], 1);
  EXPECT_EQ(second["updated_at"], "");
  EXPECT_EQ(count("SELECT cloud_id FROM master_map WHERE table_name = 'vip_level' AND local_id = ?", {level}), 5001);
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name = 'vip_member' AND local_id = ?", {paired}), 1);

  // Only members: the levels go up as null.
  exec("DELETE FROM vip_level");
  ASSERT_TRUE(pushVipMaster(db(), token()));
  EXPECT_TRUE(cloud_.last("/api/sync/vip/push")->json()["levels"].is_null());
}

TEST_F(VipPush, PairsAndNumbersOfTheReply) {
  sign_in_owner();
  const std::int64_t first = exec("INSERT INTO vip_member (member_no, name) VALUES ('T1', '甲')");
  const std::int64_t second = exec("INSERT INTO vip_member (member_no, name) VALUES ('T2', '乙')");
  const std::int64_t third = exec("INSERT INTO vip_member (member_no, name) VALUES ('M0003', '丙')");
  Json member_map = {{std::to_string(first), 801}, {std::to_string(second), 802}, {"0", 803}, {"-4", 804}, {"abc", 805},
                     {std::to_string(third), 0}};
  Json numbers = {{std::to_string(first), "V801"},
                  {std::to_string(second), "M0003"},  // already the third member's
                  {std::to_string(third), ""},
                  {"x", "V9"}};
  cloud_.script("/api/sync/vip/push",
                FakeReply::ok({{"level_map", {{"5", 901}}}, {"member_map", member_map}, {"member_no_map", numbers}}));

  auto pushed = pushVipMaster(db(), token());
  ASSERT_TRUE(pushed) << pushed.error().message;
  EXPECT_EQ(*pushed, 3);
  EXPECT_EQ(count("SELECT local_id FROM master_map WHERE table_name = 'vip_level' AND cloud_id = 901"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name = 'vip_member'"), 2);
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {first}).as_text(), "V801");
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {second}).as_text(), "T2");
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {third}).as_text(), "M0003");
  // A number given as a number is no member number.
  cloud_.script("/api/sync/vip/push", FakeReply::ok({{"member_no_map", {{std::to_string(second), 77}}}}));
  EXPECT_EQ(*pushVipMaster(db(), token()), 0);
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {second}).as_text(), "T2");
}

TEST_F(VipPush, NothingToSendAndFailures) {
  sign_in_owner();
  auto nothing = pushVipMaster(db(), token());
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, 0);
  EXPECT_TRUE(cloud_.received("/api/sync/vip/push").empty());

  exec("INSERT INTO vip_member (member_no, name) VALUES ('M1', '甲')");
  cloud_.script("/api/sync/vip/push", FakeReply::refuse("同步服务维护中"));
  auto refused = pushVipMaster(db(), token());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "同步服务维护中");
  cloud_.clear_scripts();

  auto expired = pushVipMaster(db(), "no-such-token");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().message, "登录已过期，请重新登录");

  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  auto unreachable = pushVipMaster(db(), token());
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().message, "网络连接失败，请检查网络");
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name LIKE 'vip%'"), 0);
}

TEST_F(VipPush, TheSynchronisationCountsTheMembersPairs) {
  sign_in_owner();
  for (const char* table : {"product", "product_category", "product_brand", "product_unit", "pay_method"}) {
    exec(std::string("DELETE FROM ") + table);
  }
  exec("INSERT INTO vip_member (member_no, name) VALUES ('M1', '甲')");
  exec("INSERT INTO vip_member (member_no, name) VALUES ('M2', '乙')");
  PsiResult r = PsiSyncMasterData();
  ASSERT_TRUE(r.success) << r.message;
  // The synchronisation brings the default levels back first: three levels and two members.
  EXPECT_EQ(r.data, (Json{{"logged_in", true}, {"pushed", 5}, {"pulled", 0}}));
  EXPECT_EQ(r.message, "商品档案同步完成（上行 5，下行 0）");

  // A refused membership push only lowers the count.
  cloud_.script("/api/sync/vip/push", FakeReply::refuse("x"));
  r = PsiSyncMasterData();
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.data["pushed"], 0);
}

}  // namespace
}  // namespace orlu::sync
