// The membership push and pull: what goes up, which pairs of the reply are
// recorded, the member numbers the service gives, its failures, and how the
// service's levels and members are merged into the book.
#include "sync/vip_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cloud/session.h"
#include "db/master_map.h"
#include "db/tx_helpers.h"
#include "support/binding_fixture.h"
#include "support/book_cloud_fixture.h"
#include "support/held_writer.h"
#include "sync/master_sync.h"

namespace orlu::sync {
namespace {

using testing::FakeReply;

// Fixture over an open book wired to the fake cloud with the sync bindings registered, so tests
// can call the push and pull functions directly or through their interface names.
class VipPush : public testing::WithBindings<testing::OpenBookCloudTest, register_sync_bindings> {
 protected:
  void SetUp() override {
    WithBindings::SetUp();
    // Each test starts with no membership levels, so every level it sees is one it inserted; the
    // synchronisation test further down relies on the synchronisation restoring three default
    // levels by itself.
    exec("DELETE FROM vip_level");
  }
  // Serves both COUNT(*) queries and single-id lookups, since either yields one integer cell.
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  // One master-data synchronisation as the interface runs it: its answer.
  Json sync_answer() { return call("PsiSyncMasterData", Json::array()); }
  // The locally stored session token, usable only after sign_in_owner; the failure test passes an
  // unknown token instead to reach the expired-login answer.
  std::string token() { return cloud::loadSessionLocal(); }
};

// The push carries levels and members but no money: the member row holds balance 99, points 9 and
// total_spent 999, and none of these fields appears in the member object that goes up.
TEST_F(VipPush, SendsEveryLevelAndMemberWithoutTheirMoney) {
  sign_in_owner();
  const std::int64_t level = exec(
      "INSERT INTO vip_level (name, threshold, discount, point_rate, color, sort_order) "
      "VALUES ('金', 5000, 90, 1.5, '#f59e0b', 3)");
  const std::int64_t bare = exec("INSERT INTO vip_level (name) VALUES ('空')");
  // Forcing NULL into these columns tests how the push handles NULL, whatever defaults the table
  // declares.
  exec("UPDATE vip_level SET threshold = NULL, discount = NULL, point_rate = NULL, color = NULL WHERE id = ?", {bare});
  const std::int64_t paired = exec(
      "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, level_id, level_locked, tags, "
      "id_card_no, remark, status, source, balance, points, total_spent, updated_at) VALUES ('M0001', 'C1', '甲', "
      "'13800000001', 2, '1990-01-02', ?, 1, 'vip,老客', '110', '备注', 0, 'pos', 99, 9, 999, '2026-01-01 10:00:00')",
      {level});
  // Pairing this member with cloud 7001 beforehand makes it go up with that cloud_id, while the
  // second member stays unpaired.
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 7001, ?)", {paired});
  const std::int64_t plain = exec("INSERT INTO vip_member (member_no, name) VALUES ('M0002', '乙')");
  // On the member side, NULL text columns go up as empty strings and a NULL source goes up as
  // manual.
  exec("UPDATE vip_member SET card_no = NULL, wechat = NULL, source = NULL, updated_at = NULL WHERE id = ?", {plain});

  auto pushed = pushVipMaster(db(), token());
  ASSERT_TRUE(pushed) << pushed.error().message;
  // All four rows go up in one request, and the result equals two levels plus two members.
  EXPECT_EQ(*pushed, 4);
  ASSERT_EQ(cloud_.received("/api/sync/vip/push").size(), 1u);
  Json body = cloud_.last("/api/sync/vip/push")->json();
  // Levels are keyed by their local id, and NULLs become fixed defaults. For the bare level that
  // gives threshold 0.0, discount 100.0, point_rate 1.0, an empty color and sort_order 0.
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
  // The member's level travels as level_local_id, which holds the local level id. Its wechat was
  // never set and goes up as an empty string.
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
  // An unpaired member goes up with cloud_id 0; its status reads 1 because the insert left status
  // unset.
  EXPECT_EQ(second["cloud_id"], 0);
  EXPECT_EQ(second["card_no"], "");
  EXPECT_EQ(second["source"], "manual");
  EXPECT_EQ(second["status"], 1);
  EXPECT_EQ(second["updated_at"], "");
  // The fake's default reply assigns cloud ids, and the level is recorded under 5001 once the push
  // returns.
  EXPECT_EQ(count("SELECT cloud_id FROM master_map WHERE table_name = 'vip_level' AND local_id = ?", {level}), 5001);
  // The member that was already paired keeps exactly one pair; the reply does not add a second.
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name = 'vip_member' AND local_id = ?", {paired}), 1);

  // Only members: the levels go up as null.
  exec("DELETE FROM vip_level");
  // With every level deleted but members still present, the push is still sent, and its levels
  // field is null rather than an empty array.
  ASSERT_TRUE(pushVipMaster(db(), token()));
  EXPECT_TRUE(cloud_.last("/api/sync/vip/push")->json()["levels"].is_null());
}

// The reply's maps are keyed by local id as text. Only usable keys and values are recorded, and a
// member number is taken only when no other member already holds it.
TEST_F(VipPush, PairsAndNumbersOfTheReply) {
  sign_in_owner();
  const std::int64_t first = exec("INSERT INTO vip_member (member_no, name) VALUES ('T1', '甲')");
  const std::int64_t second = exec("INSERT INTO vip_member (member_no, name) VALUES ('T2', '乙')");
  const std::int64_t third = exec("INSERT INTO vip_member (member_no, name) VALUES ('M0003', '丙')");
  // The keys "0", "-4" and "abc" are no local id, and the value 0 for the third member is no cloud
  // id. So only first→801 and second→802 are recorded.
  Json member_map = {{std::to_string(first), 801}, {std::to_string(second), 802}, {"0", 803}, {"-4", 804}, {"abc", 805},
                     {std::to_string(third), 0}};
  // The key "x" is no local id and the empty number for the third member is refused. Second's
  // "M0003" already belongs to the third member, so only the first member is renumbered.
  Json numbers = {{std::to_string(first), "V801"},
                  {std::to_string(second), "M0003"},  // already the third member's
                  {std::to_string(third), ""},
                  {"x", "V9"}};
  // The scripted reply replaces the fake's default, so only these maps reach the book.
  cloud_.script("/api/sync/vip/push",
                FakeReply::ok({{"level_map", {{"5", 901}}}, {"member_map", member_map}, {"member_no_map", numbers}}));

  auto pushed = pushVipMaster(db(), token());
  ASSERT_TRUE(pushed) << pushed.error().message;
  // The 3 matches the pairs recorded from this reply: the level from "5"→901 and the two members.
  // The renumbering adds nothing to it.
  EXPECT_EQ(*pushed, 3);
  // The level pair is recorded from the level_map key exactly as given.
  EXPECT_EQ(count("SELECT local_id FROM master_map WHERE table_name = 'vip_level' AND cloud_id = 901"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name = 'vip_member'"), 2);
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {first}).as_text(), "V801");
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {second}).as_text(), "T2");
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {third}).as_text(), "M0003");
  // A number given as a number is no member number.
  cloud_.script("/api/sync/vip/push", FakeReply::ok({{"member_no_map", {{std::to_string(second), 77}}}}));
  // A reply without pair maps records nothing, so the count is 0 although three members went up.
  EXPECT_EQ(*pushVipMaster(db(), token()), 0);
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {second}).as_text(), "T2");
}

// An empty book sends nothing. Each failure returns its own message, and none of them records a
// pair.
TEST_F(VipPush, NothingToSendAndFailures) {
  sign_in_owner();
  auto nothing = pushVipMaster(db(), token());
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, 0);
  // With no level and no member, the push makes no request at all and reports 0.
  EXPECT_TRUE(cloud_.received("/api/sync/vip/push").empty());

  exec("INSERT INTO vip_member (member_no, name) VALUES ('M1', '甲')");
  cloud_.script("/api/sync/vip/push", FakeReply::refuse("同步服务维护中"));
  auto refused = pushVipMaster(db(), token());
  ASSERT_FALSE(refused);
  // A refusal's words reach the caller unchanged.
  EXPECT_EQ(refused.error().message, "同步服务维护中");
  // Dropping the refusal lets the next push reach the fake's normal handling, so the expired case
  // fails on the token alone.
  cloud_.clear_scripts();

  auto expired = pushVipMaster(db(), "no-such-token");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().message, "登录已过期，请重新登录");

  // For this scope the cloud address points at port 1 on the loopback, where the connection is
  // expected to fail.
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  auto unreachable = pushVipMaster(db(), token());
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().message, "网络连接失败，请检查网络");
  // None of the failed pushes leaves a pair in either membership table.
  EXPECT_EQ(count("SELECT COUNT(*) FROM master_map WHERE table_name LIKE 'vip%'"), 0);
}

TEST_F(VipPush, TheSynchronisationCountsTheMembersPairs) {
  sign_in_owner();
  // Emptying the product-side tables leaves nothing for the product push to count, so the pushed
  // figure comes from the membership push alone.
  for (const char* table : {"product", "product_category", "product_brand", "product_unit", "pay_method"}) {
    exec(std::string("DELETE FROM ") + table);
  }
  exec("INSERT INTO vip_member (member_no, name) VALUES ('M1', '甲')");
  exec("INSERT INTO vip_member (member_no, name) VALUES ('M2', '乙')");
  Json r = sync_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  // The synchronisation brings the default levels back first: three levels and two members.
  EXPECT_EQ(r["data"], (Json{{"logged_in", true}, {"pushed", 5}, {"pulled", 0}}));
  EXPECT_EQ(r["message"], "商品档案同步完成（上行 5，下行 0）");

  // A refused membership push only lowers the count.
  cloud_.script("/api/sync/vip/push", FakeReply::refuse("x"));
  r = sync_answer();
  EXPECT_EQ(r["success"], true);
  // A refused membership push keeps the synchronisation successful and only adds 0 to the pushed
  // count.
  EXPECT_EQ(r["data"]["pushed"], 0);
}

// Pull tests on the same fixture; pull returns the number of rows the membership pull took over.
class VipPull : public VipPush {
 protected:
  int pull() { return pullVipMapped(db(), {token(), "general"}); }
  // mapGetLocal gives no value for an unpaired cloud id, and the assertions read that as 0.
  std::int64_t local_of(const char* table, std::int64_t cloud_id) {
    auto id = db::mapGetLocal(db(), table, cloud_id);
    return id.value_or(0);
  }
  // Reads one member as JSON keyed by column name, so a whole row can be compared or snapshotted
  // before and after a pull.
  Json member(std::int64_t id) {
    auto row = db().QueryRow(
        "SELECT member_no, card_no, name, phone, gender, birthday, wechat, level_id, level_locked, balance, points, "
        "total_spent, tags, id_card_no, remark, status, source, updated_at FROM vip_member WHERE id = ?",
        {id});
    // A failed query or an absent row gives JSON null.
    if (!row || !*row) return nullptr;
    Json out = Json::object();
    const db::Row& r = **row;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const db::Value& v = r.at(i);
      // Text stays text and reals stay doubles; every other variant is read with as_int, so
      // integer columns compare as JSON integers.
      if (std::holds_alternative<std::string>(v.variant())) {
        out[r.columns()[i]] = v.as_text();
      } else if (std::holds_alternative<double>(v.variant())) {
        out[r.columns()[i]] = v.as_double();
      } else {
        out[r.columns()[i]] = v.as_int();
      }
    }
    return out;
  }
};

// A level row is skipped when it is deleted, has id 0 or has a blank name. A discount of 0 or
// below, or none at all, is stored as 100.
TEST_F(VipPull, LevelsAreTakenOverEveryTimeWithADiscountOf100ForNone) {
  sign_in_owner();
  const std::int64_t own = exec("INSERT INTO vip_level (name, discount) VALUES ('普通', 100)");
  cloud_.set_master_rows("vip_level", Json::array({
                                          {{"id", 11}, {"name", " 银卡 "}, {"discount", 0}, {"threshold", "1000"}},
                                          {{"id", 12}, {"name", "金卡"}, {"discount", -5}, {"point_rate", 2}},
                                          {{"id", 13}, {"name", "钻石"}, {"color", " #fff "}, {"sort_order", 4.9}},
                                          {{"id", 14}, {"name", "普通"}, {"discount", 95}},
                                          {{"id", 15}, {"name", "旧卡"}, {"deleted_at", "2026-01-01 00:00:00"}},
                                          {{"id", 0}, {"name", "无号"}},
                                          {{"id", 16}, {"name", "  "}},
                                      }));
  // Rows 11 to 14 are the only ones that are not deleted, not numbered 0 and not blank-named. So
  // the 4 counts the three new levels plus the one paired by name.
  EXPECT_EQ(pull(), 4);
  struct Case {
    std::int64_t cloud_id;
    const char* name;
    double discount;
    double threshold;
    double point_rate;
    const char* color;
    std::int64_t sort_order;
  };
  // Traced values: the name is trimmed to 银卡, the text threshold "1000" is taken as 0, an absent
  // point_rate becomes 0, the colour keeps its spaces, and sort_order 4.9 is cut to 4.
  const Case cases[] = {
      {11, "银卡", 100, 0, 0, "", 0},
      {12, "金卡", 100, 0, 2, "", 0},
      {13, "钻石", 100, 0, 0, " #fff ", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t local = local_of("vip_level", c.cloud_id);
    ASSERT_GT(local, 0);
    EXPECT_EQ(scalar("SELECT name FROM vip_level WHERE id = ?", {local}).as_text(), c.name);
    EXPECT_EQ(scalar("SELECT discount FROM vip_level WHERE id = ?", {local}).as_double(), c.discount);
    EXPECT_EQ(scalar("SELECT threshold FROM vip_level WHERE id = ?", {local}).as_double(), c.threshold);
    EXPECT_EQ(scalar("SELECT point_rate FROM vip_level WHERE id = ?", {local}).as_double(), c.point_rate);
    EXPECT_EQ(scalar("SELECT color FROM vip_level WHERE id = ?", {local}).as_text(), c.color);
    EXPECT_EQ(scalar("SELECT sort_order FROM vip_level WHERE id = ?", {local}).as_int(), c.sort_order);
  }
  // Paired by name, unchanged; then overwritten by every later pull.
  EXPECT_EQ(local_of("vip_level", 14), own);
  EXPECT_EQ(scalar("SELECT discount FROM vip_level WHERE id = ?", {own}).as_double(), 100.0);
  // The deleted row 15 gets no pair, and the table holds the own level plus the levels for 11, 12
  // and 13.
  EXPECT_EQ(local_of("vip_level", 15), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_level"), 4);

  cloud_.set_master_rows("vip_level",
                         Json::array({{{"id", 14}, {"name", "普通会员"}, {"discount", 95}},
                                      {{"id", 11}, {"name", "银卡"}, {"deleted_at", "2026-02-01"}, {"discount", 50}}}));
  // Row 14 is paired now, so its new name and discount 95 apply. Row 11 carries deleted_at and is
  // neither applied nor counted, which gives a count of 1.
  EXPECT_EQ(pull(), 1);
  EXPECT_EQ(scalar("SELECT name FROM vip_level WHERE id = ?", {own}).as_text(), "普通会员");
  EXPECT_EQ(scalar("SELECT discount FROM vip_level WHERE id = ?", {own}).as_double(), 95.0);
  // A level the service deleted leaves the local one as it is.
  EXPECT_EQ(scalar("SELECT discount FROM vip_level WHERE id = ?", {local_of("vip_level", 11)}).as_double(), 100.0);
}

// The pull must look for an existing pair only once it holds the writer. An earlier lookup would
// miss the other process's pair and insert a second 银卡.
TEST_F(VipPull, APullOfAnotherProcessAtOnceTakesALevelOnce) {
  sign_in_owner();
  cloud_.set_master_rows("vip_level", Json::array({{{"id", 11}, {"name", "银卡"}, {"discount", 95}}}));
  // The book's writer is held while a pull starts; the level another
  // process's pull adds and pairs under it commits only once this pull waits
  // to write.
  int pulled = -1;
  std::int64_t added = 0;
  auto other = testing::while_writer_held(
      db(),
      [&](db::Tx& tx) -> Status {
        auto inserted = tx.Exec("INSERT INTO vip_level (name, discount) VALUES ('银卡', 95)");
        if (!inserted) return std::unexpected(inserted.error());
        added = inserted->last_insert_id;
        db::mapRecord(tx, "vip_level", 11, added);
        return {};
      },
      [&] { pulled = pull(); });
  ASSERT_TRUE(other) << user_text(other.error());
  // The one counted row is the other process's level, updated in place rather than inserted again.
  EXPECT_EQ(pulled, 1) << "the level is taken over once";
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_level WHERE name = '银卡'"), 1);
  EXPECT_EQ(local_of("vip_level", 11), added);
}

// Six cloud rows give two inserts. Row 43 is deleted and 44 has a blank number. Row 45 pairs by
// the number V41 with the member just inserted for 41, and 46's insert fails because card C41 is
// already held.
TEST_F(VipPull, NewMembersAreInsertedWithTheirLevelAndWallet) {
  sign_in_owner();
  const std::int64_t gold = exec("INSERT INTO vip_level (name) VALUES ('金卡')");
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_level', 31, ?)", {gold});
  cloud_.set_master_rows(
      "vip_member",
      Json::array({
          {{"id", 41},
           {"name", " 张三 "},
           {"member_no", "V41"},
           {"phone", 13800000009LL},
           {"card_no", " C41 "},
           {"level_id", 31},
           {"gender", 1},
           {"birthday", "1990-01-01"},
           {"wechat", "zs"},
           {"level_locked", 1},
           {"balance", 88.5},
           {"points", 120},
           {"total_spent", 999},
           {"tags", "老客 "},
           {"id_card_no", "110101"},
           {"remark", " 备注 "},
           {"status", 1},
           {"source", " cloud"},
           {"updated_at", "2026-03-01T10:00:00+08:00"}},
          {{"id", 42}, {"name", "李四"}, {"member_no", "V42"}, {"level_id", 77}},
          {{"id", 43}, {"name", "王五"}, {"member_no", "V43"}, {"deleted_at", "2026-03-01 00:00:00"}},
          {{"id", 44}, {"name", "赵六"}, {"member_no", " "}},
          {{"id", 45}, {"name", "孙七"}, {"member_no", "V41"}},                      // paired by number
          {{"id", 46}, {"name", "周八"}, {"member_no", "V46"}, {"card_no", "C41"}},  // card taken: insert fails
      }));
  EXPECT_EQ(pull(), 2);
  const std::int64_t zhang = local_of("vip_member", 41);
  ASSERT_GT(zhang, 0);
  // The name and card number are trimmed and the numeric phone becomes text. Level 31 maps to the
  // local gold level. Tags, remark, source and updated_at keep their spaces and form, and the
  // wallet fields are taken on insert.
  EXPECT_EQ(member(zhang), (Json{{"member_no", "V41"},
                                 {"card_no", "C41"},
                                 {"name", "张三"},
                                 {"phone", "13800000009"},
                                 {"gender", 1},
                                 {"birthday", "1990-01-01"},
                                 {"wechat", "zs"},
                                 {"level_id", gold},
                                 {"level_locked", 1},
                                 {"balance", 88.5},
                                 {"points", 120},
                                 {"total_spent", 999.0},
                                 {"tags", "老客 "},
                                 {"id_card_no", "110101"},
                                 {"remark", " 备注 "},
                                 {"status", 1},
                                 {"source", " cloud"},
                                 {"updated_at", "2026-03-01T10:00:00+08:00"}}));
  const std::int64_t li = local_of("vip_member", 42);
  ASSERT_GT(li, 0);
  // The same goes for updated_at: a row without it is stored with empty text.
  EXPECT_EQ(member(li)["level_id"], 0);  // its level has no local partner
  EXPECT_EQ(member(li)["updated_at"], "");
  EXPECT_EQ(local_of("vip_member", 43), 0);
  // Pairing 45 with zhang changes nothing, so the name stays 张三 and is not 孙七.
  EXPECT_EQ(local_of("vip_member", 45), zhang);
  EXPECT_EQ(member(zhang)["name"], "张三");
  // The failed insert leaves neither a pair nor a row, so the table has two members.
  EXPECT_EQ(local_of("vip_member", 46), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member"), 2);
}

// An unpaired cloud member first looks for a local member with the same phone, then for one with
// the same member number. A match is only paired on this pull.
TEST_F(VipPull, UnpairedMembersArePairedByPhoneThenNumberUnchanged) {
  sign_in_owner();
  const std::int64_t by_phone = exec(
      "INSERT INTO vip_member (member_no, name, phone, balance, updated_at) "
      "VALUES ('M1', '本地甲', '13900000001', 10, '2026-01-01 00:00:00')");
  const std::int64_t by_number =
      exec("INSERT INTO vip_member (member_no, name, balance, updated_at) VALUES ('M2', '本地乙', 20, '')");
  const Json before_phone = member(by_phone);
  const Json before_number = member(by_number);
  cloud_.set_master_rows(
      "vip_member",
      Json::array({{{"id", 51},
                    {"name", "云甲"},
                    {"member_no", "X9"},
                    {"phone", "13900000001"},
                    {"balance", 500},
                    {"updated_at", "2026-06-01 00:00:00"}},
                   {{"id", 52}, {"name", "云乙"}, {"member_no", "M2"}, {"phone", "13900000002"}, {"balance", 600}}}));
  // Pairing is no taking over: nothing counted, nothing changed.
  EXPECT_EQ(pull(), 0);
  // Row 51 matches by phone although its number X9 differs; row 52 matches by the number M2.
  EXPECT_EQ(local_of("vip_member", 51), by_phone);
  EXPECT_EQ(local_of("vip_member", 52), by_number);
  EXPECT_EQ(member(by_phone), before_phone);
  EXPECT_EQ(member(by_number), before_number);

  // The next pull applies the newer cloud row.
  EXPECT_EQ(pull(), 1);
  // Now that 51 is paired, its time 2026-06-01 is later than the local 2026-01-01, so its balance
  // and number are applied.
  EXPECT_EQ(member(by_phone)["balance"], 500.0);
  EXPECT_EQ(member(by_phone)["member_no"], "X9");
  EXPECT_EQ(member(by_number), before_number);  // the cloud row has no time: never newer
}

// A paired member takes a cloud row only when that row's time is strictly later and the row is not
// deleted.
TEST_F(VipPull, PairedMembersTakeOnlyStrictlyNewerRows) {
  sign_in_owner();
  const std::int64_t m = exec(
      "INSERT INTO vip_member (member_no, name, balance, points, total_spent, source, updated_at) "
      "VALUES ('M1', '甲', 10, 1, 100, 'pos', '2026-05-01 10:00:00')");
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 61, ?)", {m});
  auto cloud_row = [](const char* updated_at, double balance, Json deleted = nullptr) {
    return Json::array({{{"id", 61},
                         {"name", "甲"},
                         {"member_no", "M1"},
                         {"balance", balance},
                         {"points", 7},
                         {"total_spent", 700},
                         {"source", "cloud"},
                         {"updated_at", updated_at},
                         {"deleted_at", deleted}}});
  };
  cloud_.set_master_rows("vip_member", cloud_row("2026-05-01T10:00:00", 50));
  // The time "2026-05-01T10:00:00" is the same instant as the local "2026-05-01 10:00:00", even
  // though the text differs at the separator. Equal is not newer, so nothing changes.
  EXPECT_EQ(pull(), 0);
  EXPECT_EQ(member(m)["balance"], 10.0);

  cloud_.set_master_rows("vip_member", cloud_row("2026-05-02 08:00:00", 50, "2026-05-02 08:00:00"));
  // A later row that carries deleted_at is ignored.
  EXPECT_EQ(pull(), 0);
  EXPECT_EQ(member(m)["balance"], 10.0);

  cloud_.set_master_rows("vip_member", cloud_row("2026-05-02 08:00:00", 50));
  // A later live row replaces balance, points, total_spent and updated_at.
  EXPECT_EQ(pull(), 1);
  const Json after = member(m);
  EXPECT_EQ(after["balance"], 50.0);
  EXPECT_EQ(after["points"], 7);
  EXPECT_EQ(after["total_spent"], 700.0);
  EXPECT_EQ(after["updated_at"], "2026-05-02 08:00:00");
  EXPECT_EQ(after["source"], "pos");  // never changed by a pull
}

// After the push the synchronisation pulls, with the two membership tables as the last two of
// seven pulls.
TEST_F(VipPull, TheSynchronisationPullsLevelsAndMembersAfterThePush) {
  sign_in_owner();
  exec("DELETE FROM vip_member");
  cloud_.set_master_rows("vip_member", Json::array({{{"id", 71}, {"name", "云会员"}, {"member_no", "V71"}}}));
  Json r = sync_answer();
  ASSERT_EQ(r["success"], true) << r["message"];
  EXPECT_EQ(r["data"]["pulled"], 1);
  std::vector<std::string> tables;
  // Each pull request names its table in the query, so the order of receipt gives the order of the
  // steps.
  for (const auto& pull : cloud_.received("/api/sync/master/pull")) tables.push_back(pull.query.find("table")->second);
  ASSERT_EQ(tables.size(), 7u);
  // Levels are pulled just before members.
  EXPECT_EQ(tables[5], "vip_level");
  EXPECT_EQ(tables[6], "vip_member");
  EXPECT_GT(local_of("vip_member", 71), 0);
}

}  // namespace
}  // namespace orlu::sync
