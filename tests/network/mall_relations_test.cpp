// Marketplace relations and the local partners of accepted ones.
#include "network/mall_relations.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "books/current_book.h"
#include "db/tx_helpers.h"
#include "network/mall_shop.h"
#include "support/held_writer.h"
#include "support/mall_fixture.h"

namespace orlu {
namespace {

using orlu::testing::FakeCloud;
using orlu::testing::FakeReply;
using orlu::testing::FakeRequest;

// Fixture helpers over MallTest: they answer relation lists with fixed items, count partners by
// code, and read a partner's type codes.
class MallRelations : public orlu::testing::MallTest {
 protected:
  // The relation list the service answers from now on.
  void serve_items(Json items) {
    // items is captured by value, so the route keeps its own copy after serve_items returns.
    cloud_.route_signed_in("GET", "/api/mall/relation/list", [items](const FakeRequest&, const FakeCloud::Caller&) {
      return FakeReply::ok({{"items", items}});
    });
  }
  std::int64_t partners(const std::string& code) {
    return scalar("SELECT COUNT(*) FROM partner WHERE code = ?", {code}).as_int();
  }
  // The types of the partner with that code, by type code.
  std::vector<std::string> type_codes(const std::string& partner_code) {
    // Partners reach their types through partner_type_link; ordering by code makes the result
    // comparable as a vector.
    auto rows = db().Query(
        "SELECT t.code FROM partner p JOIN partner_type_link l ON l.partner_id = p.id "
        "JOIN partner_type t ON t.id = l.type_id WHERE p.code = ? ORDER BY t.code",
        {partner_code});
    std::vector<std::string> out;
    if (rows) {
      for (const auto& row : *rows) out.push_back(row.get_text(0));
    }
    return out;
  }
};

// An accepted relation (status 1) from the friend becomes a partner coded with the friend's
// merchant number and named after the shop. It gets the remark 线上友商 plus the number, status 1, and
// the built-in online_friend type, which is created with sort order 100.
TEST_F(MallRelations, AnAcceptedRelationBecomesAPartner) {
  std::int64_t me = sign_in_owner("13800000000", "我的店");
  std::int64_t friend_id = cloud_.add_account("13700000000", "f@example.com", "pw", "老李");
  cloud_.add_mall_shop(friend_id, "李记五金");
  cloud_.add_mall_relation(friend_id, me, 1);
  const std::string no = mall_merchant_no(friend_id);

  PsiResult r = call("PsiSyncFriendPartners");
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "已同步线上友商：新增 1，已存在 0");
  EXPECT_EQ(r.data, Json({{"added", 1}, {"linked", 0}}));
  auto row = db().QueryRow("SELECT name, remark, status FROM partner WHERE code = ?", {no});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "李记五金");
  EXPECT_EQ((*row)->get_text(1), "线上友商 " + no);
  EXPECT_EQ((*row)->get_int(2), 1);
  EXPECT_EQ(type_codes(no), std::vector<std::string>{"online_friend"});
  auto type = db().QueryRow("SELECT name, sort_order, built_in FROM partner_type WHERE code = 'online_friend'");
  ASSERT_TRUE(type && *type);
  EXPECT_EQ((*type)->get_text(0), "线上友商");
  EXPECT_EQ((*type)->get_int(1), 100);
  EXPECT_EQ((*type)->get_int(2), 1);

  // A second run finds it.
  r = call("PsiSyncFriendPartners");
  EXPECT_EQ(r.message, "已同步线上友商：新增 0，已存在 1");
  EXPECT_EQ(partners(no), 1);
}

TEST_F(MallRelations, WhichRelationsCountAndHowPartnersAreNamed) {
  sign_in_owner();
  // Only status 1 with a non-empty number counts. The name is the shop name, else the account
  // name, else the number itself; a null shop name falls through, so ids 4, 5 and 6 give 老张, the
  // number and 张记.
  serve_items(Json::array({
      {{"id", 1}, {"status", 0}, {"other_no", "M-00000101"}, {"other_name", "等待中"}},      // not accepted
      {{"id", 2}, {"status", 2}, {"other_no", "M-00000102"}, {"other_name", "已拒绝"}},      // rejected
      {{"id", 3}, {"status", 1}, {"other_no", ""}, {"other_name", "无号"}},                  // no number
      {{"id", 4}, {"status", 1}, {"other_no", "M-00000104"}, {"other_name", "老张"}},        // account name
      {{"id", 5}, {"status", 1}, {"other_no", "M-00000105"}, {"other_shop_name", nullptr}},  // the number
      {{"id", 6}, {"status", 1}, {"other_no", "M-00000106"}, {"other_shop_name", "张记"}, {"other_name", "老张"}},
  }));
  PsiResult r = call("PsiSyncFriendPartners");
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.data, Json({{"added", 3}, {"linked", 0}}));
  EXPECT_EQ(partners("M-00000101") + partners("M-00000102") + partners(""), 0);
  EXPECT_EQ(scalar("SELECT name FROM partner WHERE code = 'M-00000104'").as_text(), "老张");
  EXPECT_EQ(scalar("SELECT name FROM partner WHERE code = 'M-00000105'").as_text(), "M-00000105");
  EXPECT_EQ(scalar("SELECT name FROM partner WHERE code = 'M-00000106'").as_text(), "张记");
}

TEST_F(MallRelations, AFriendThatCannotBeSavedIsSkipped) {
  sign_in_owner();
  // The trigger makes the insert of M-00000602 abort. The run skips that friend, still adds the
  // other two, and succeeds.
  exec(
      "CREATE TRIGGER refuse_friend BEFORE INSERT ON partner WHEN NEW.code = 'M-00000602' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  serve_items(Json::array({
      {{"status", 1}, {"other_no", "M-00000601"}, {"other_name", "甲"}},
      {{"status", 1}, {"other_no", "M-00000602"}, {"other_name", "乙"}},
      {{"status", 1}, {"other_no", "M-00000603"}, {"other_name", "丙"}},
  }));
  PsiResult r = call("PsiSyncFriendPartners");
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "已同步线上友商：新增 2，已存在 0");
  EXPECT_EQ(partners("M-00000601") + partners("M-00000603"), 2);
  EXPECT_EQ(partners("M-00000602"), 0);
}

// A partner that already holds the number keeps its name and its supplier type, gains
// online_friend, and is counted as existing.
TEST_F(MallRelations, AnExistingPartnerIsLinkedNotAdded) {
  sign_in_owner();
  std::int64_t supplier_type = scalar("SELECT id FROM partner_type WHERE code = 'supplier'").as_int();
  std::int64_t partner = exec("INSERT INTO partner (code, name) VALUES ('M-00000201', '老供应商')");
  exec("INSERT INTO partner_type_link (partner_id, type_id) VALUES (?, ?)", {partner, supplier_type});
  serve_items(Json::array({{{"status", 1}, {"other_no", "M-00000201"}, {"other_shop_name", "新店名"}}}));

  PsiResult r = call("PsiSyncFriendPartners");
  EXPECT_EQ(r.message, "已同步线上友商：新增 0，已存在 1");
  EXPECT_EQ(partners("M-00000201"), 1);
  EXPECT_EQ(scalar("SELECT name FROM partner WHERE id = ?", {partner}).as_text(), "老供应商");
  EXPECT_EQ(type_codes("M-00000201"), (std::vector<std::string>{"online_friend", "supplier"}));
}

// A type with that name but an empty code is reused and given the code online_friend, so no second
// type is made; ensureOnlineFriendType then returns the same id.
TEST_F(MallRelations, ATypeOfThatNameWithoutCodeIsReused) {
  sign_in_owner();
  std::int64_t type = exec("INSERT INTO partner_type (code, name) VALUES ('', '线上友商')");
  serve_items(Json::array({{{"status", 1}, {"other_no", "M-00000301"}, {"other_name", "甲"}}}));
  ASSERT_TRUE(call("PsiSyncFriendPartners").success);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_type WHERE name = '线上友商' OR code = 'online_friend'").as_int(), 1);
  EXPECT_EQ(scalar("SELECT code FROM partner_type WHERE id = ?", {type}).as_text(), "online_friend");
  EXPECT_EQ(type_codes("M-00000301"), std::vector<std::string>{"online_friend"});
  EXPECT_EQ(ensureOnlineFriendType(db()), type);
}

TEST_F(MallRelations, RefusalsAndUnreadableLists) {
  sign_in_owner();
  // The refusal's message is returned, and the online_friend type is not created.
  cloud_.script("/api/mall/relation/list", FakeReply::refuse("服务维护中", 503));
  PsiResult r = call("PsiSyncFriendPartners");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "服务维护中");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_type WHERE code = 'online_friend'").as_int(), 0);

  // A list that does not read as relations adds nothing.
  cloud_.clear_scripts();
  // A status given as the string "1" does not read as a relation; the run still succeeds and adds
  // nothing.
  serve_items(Json::array({{{"status", "1"}, {"other_no", "M-00000401"}}}));
  r = call("PsiSyncFriendPartners");
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, "已同步线上友商：新增 0，已存在 0");
  EXPECT_EQ(partners("M-00000401"), 0);
}

TEST_F(MallRelations, TwoRunsAtOnceAddAFriendOnce) {
  sign_in_owner();
  // Many friends, and both runs hold the list before either writes a
  // partner, so that runs that did not take turns would meet on some friend.
  constexpr int kFriends = 300;
  Json items = Json::array();
  for (int i = 1; i <= kFriends; ++i) {
    items.push_back({{"status", 1}, {"other_no", fmt::format("M-{:08d}", 500 + i)}, {"other_name", "友商"}});
  }
  std::mutex mu;
  std::condition_variable cv;
  int waiting = 0;
  // Each list request blocks until both runs have asked, so both hold all 300 friends before
  // either writes.
  cloud_.route_signed_in("GET", "/api/mall/relation/list", [&](const FakeRequest&, const FakeCloud::Caller&) {
    std::unique_lock lock(mu);
    ++waiting;
    cv.notify_all();
    cv.wait(lock, [&] { return waiting >= 2; });
    return FakeReply::ok({{"items", items}});
  });
  PsiResult first;
  PsiResult second;
  std::thread a([&] { first = call("PsiSyncFriendPartners"); });
  std::thread b([&] { second = call("PsiSyncFriendPartners"); });
  a.join();
  b.join();
  // Every code ends up exactly once, and the sums show that each friend was added by one run and
  // found as existing by the other.
  ASSERT_TRUE(first.success && second.success) << first.message << second.message;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE code LIKE 'M-%'").as_int(), kFriends);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT code) FROM partner WHERE code LIKE 'M-%'").as_int(), kFriends);
  EXPECT_EQ(first.data["added"].get<int>() + second.data["added"].get<int>(), kFriends);
  EXPECT_EQ(first.data["linked"].get<int>() + second.data["linked"].get<int>(), kFriends);
}

TEST_F(MallRelations, ARunOfAnotherProcessAtOnceAddsAFriendOnce) {
  sign_in_owner();
  ensureOnlineFriendType(db());
  serve_items(Json::array({{{"status", 1}, {"other_no", "M-00000901"}, {"other_name", "甲"}}}));
  // The book's writer is held while a run starts; the friend another
  // process's run adds under it commits only once this run waits to write.
  PsiResult r;
  // The insert runs as the other process's write while the sync call runs meanwhile. The result
  // must count the friend as existing, not add it again, and still give it the online_friend type.
  auto other = testing::while_writer_held(
      db(),
      [&](db::Tx& tx) {
        return db::run(tx, "INSERT INTO partner (code, name, remark, status) VALUES (?, ?, ?, 1)",
                       {"M-00000901", "甲", "线上友商 M-00000901"});
      },
      [&] { r = call("PsiSyncFriendPartners"); });
  ASSERT_TRUE(other) << user_text(other.error());
  EXPECT_EQ(r.message, "已同步线上友商：新增 0，已存在 1");
  EXPECT_EQ(partners("M-00000901"), 1);
  EXPECT_EQ(type_codes("M-00000901"), std::vector<std::string>{"online_friend"});
}

// A lookup by phone gives the other side's merchant number and name. Applying by number succeeds,
// so applying again by shop number fails. The relation is pending (status 0) from me, my own
// accept is refused, the list shows it as outgoing, a sync adds nothing, and delete removes it.
TEST_F(MallRelations, RequestAcceptAndTierThroughTheService) {
  std::int64_t other = cloud_.add_account("13600000000", "o@example.com", "pw", "老周");
  std::string shop = cloud_.add_mall_shop(other, "周记");
  std::int64_t me = sign_in_owner("13800000000", "我的店");

  PsiResult look = call("PsiMallRelationLookup", {"13600000000"});
  ASSERT_TRUE(look.success) << look.message;
  EXPECT_EQ(look.data["no"], mall_merchant_no(other));
  EXPECT_EQ(look.data["name"], "老周");
  ASSERT_TRUE(call("PsiMallRelationApplyByNo", {mall_merchant_no(other), ""}).success);
  EXPECT_FALSE(call("PsiMallRelationApply", {shop, "周"}).success);  // asked already

  auto rels = cloud_.mall_relations();
  ASSERT_EQ(rels.size(), 1u);
  EXPECT_EQ(rels[0].from_account, me);
  EXPECT_EQ(rels[0].status, 0);
  // Only the other side accepts.
  EXPECT_FALSE(call("PsiMallRelationAccept", {rels[0].id}).success);
  PsiResult list = call("PsiMallRelationList");
  ASSERT_TRUE(list.success);
  EXPECT_EQ(list.data["items"][0]["incoming"], false);
  EXPECT_EQ(list.data["items"][0]["other_shop_no"], shop);
  EXPECT_EQ(call("PsiSyncFriendPartners").data, Json({{"added", 0}, {"linked", 0}}));
  EXPECT_TRUE(call("PsiMallRelationDelete", {rels[0].id}).success);
  EXPECT_TRUE(cloud_.mall_relations().empty());
}

}  // namespace
}  // namespace orlu
