// The move of the eyewear module's old stored-value cards into the member
// wallet at the local fake of the cloud service.
#include "pos/vip_card_migration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/current_book.h"
#include "support/book_cloud_fixture.h"
#include "support/book_fixture.h"
#include "support/cloud_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::FakeReply;

// Each test gets a new book made by testing::publish_fresh_book at root()/"eyewear.db" with the
// industry "eyewear", beside the fake cloud of WithFakeCloud; db_ is the handle the helpers below
// write and read through.
class EyewearCardsTest : public testing::WithFakeCloud<testing::ConfigFolderTest> {
 protected:
  // The base SetUp runs first because root() and the fake cloud are used right after; the ASSERT
  // ends the test at once if no book was made, since every helper dereferences db_.
  void SetUp() override {
    WithFakeCloud::SetUp();
    db_ = testing::publish_fresh_book(root() / "eyewear.db", "eyewear");
    ASSERT_TRUE(db_);
  }
  // Teardown runs in reverse of SetUp: the published book is closed and the handle dropped before
  // the industry is set back to "general", so a later test does not open in the eyewear industry.
  void TearDown() override {
    testing::close_published_book();
    db_.reset();
    books::set_current_industry("general");
    WithFakeCloud::TearDown();
  }
  // Answers the id of the row just inserted, or 0 when the statement fails; the failure is
  // recorded with the SQL and the message but the test goes on, so a later check shows what went
  // wrong.
  std::int64_t exec(const std::string& sql, const db::Params& params = {}) {
    auto done = db_->Exec(sql, params);
    EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().message);
    return done ? done->last_insert_id : 0;
  }
  // Answers the first column of the first row, or an empty db::Value when the query fails or finds
  // no row, so the as_text/as_double calls after it still get a value to read.
  db::Value scalar(const std::string& sql, const db::Params& params = {}) {
    auto row = db_->QueryRow(sql, params);
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? (*row)->at(0) : db::Value();
  }
  // The member number is "M-" plus the name, so member("甲") stores "M-甲"; the answer is the new
  // member's local id.
  std::int64_t member(const std::string& name) {
    return exec("INSERT INTO vip_member (member_no, name) VALUES (?, ?)", {"M-" + name, name});
  }
  // customer_id is stored as given and is not checked against vip_member, which is how the orphan
  // test makes a card for a member #99 that does not exist yet.
  std::int64_t card(const std::string& no, std::int64_t member_id, double balance,
                    const std::string& status = "active") {
    return exec("INSERT INTO member_card (card_no, customer_id, balance, status) VALUES (?, ?, ?, ?)",
                {no, member_id, balance, status});
  }
  std::string status(std::int64_t card_id) {
    return scalar("SELECT status FROM member_card WHERE id = ?", {card_id}).as_text();
  }
  double balance(std::int64_t card_id) {
    return scalar("SELECT balance FROM member_card WHERE id = ?", {card_id}).as_double();
  }
  // The member's wallet lives in the cloud under the id that master_map records for the local
  // vip_member row; the wallet checks go through this lookup.
  std::int64_t cloud_id(std::int64_t member_id) {
    return scalar("SELECT cloud_id FROM master_map WHERE table_name = 'vip_member' AND local_id = ?", {member_id})
        .as_int();
  }

  // A run that must succeed; answers what it found and did.
  static PsiVipCardMigration ran(const Result<PsiVipCardMigration>& r) {
    // On failure a default-built PsiVipCardMigration is answered, so expect_run fails on its
    // fields instead of the test crashing.
    EXPECT_TRUE(testing::succeeded(r));
    return r ? *r : PsiVipCardMigration{};
  }
  // has_old_cards is expected true here because the eyewear book has the old tables; the
  // general-book test checks the false case on its own.
  static void expect_run(const PsiVipCardMigration& run, int total, int migrated, const std::string& first_failure) {
    EXPECT_TRUE(run.has_old_cards);
    EXPECT_EQ(run.total, total);
    EXPECT_EQ(run.migrated, migrated);
    EXPECT_EQ(run.first_failure, first_failure);
  }

  std::shared_ptr<db::Database> db_;
};

// A zero balance, a negative balance, "migrated" and "frozen" are all left out, so the run counts
// 0 cards and sends nothing.
TEST_F(EyewearCardsTest, OnlyActiveCardsWithABalanceAreLookedAt) {
  const std::int64_t m = member("甲");
  card("C0", m, 0);
  card("C-", m, -5);
  card("CM", m, 50, "migrated");
  card("CF", m, 50, "frozen");
  expect_run(ran(vip_migrate_member_cards()), 0, 0, "");
  EXPECT_TRUE(cloud_.received().empty());
}

// Signed out, the whole run fails as refused; the message counts 0 of 2 and quotes only the first
// card's failure, and no card, balance or log row changes.
TEST_F(EyewearCardsTest, SignedOutEveryCardFailsAndStaysActive) {
  const std::int64_t m = member("甲");
  const std::int64_t first = card("C001", m, 80);
  const std::int64_t second = card("C002", m, 20);
  auto r = vip_migrate_member_cards();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::refused);
  EXPECT_EQ(error_text(r), "已迁移 0/2 张储值卡，失败示例：卡 C001：储值/积分为联网功能，请先登录云端账号");
  for (std::int64_t id : {first, second}) EXPECT_EQ(status(id), "active");
  EXPECT_DOUBLE_EQ(balance(first), 80);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_log").as_int(), 0);
  EXPECT_TRUE(cloud_.received().empty());
}

// C002 points at member #99, which does not exist, so it is counted in the total of 4 but not
// moved; the other three go out in card order.
TEST_F(EyewearCardsTest, SignedInTheCardsMoveAndAMissingMemberIsReported) {
  sign_in_owner();
  const std::int64_t a = member("甲");
  const std::int64_t b = member("乙");
  const std::int64_t first = card("C001", a, 80);
  const std::int64_t orphan = card("C002", 99, 30);
  const std::int64_t third = card("C003", b, 12.5);
  const std::int64_t fourth = card("C004", a, 20);

  expect_run(ran(vip_migrate_member_cards()), 4, 3, "卡 C002 对应会员 #99 不存在");

  // Each request key is "cardmig-" plus the card number and the card's local id, so a repeat for
  // the same card carries the same key.
  const auto sent = cloud_.received("/api/vip/adjust");
  ASSERT_EQ(sent.size(), 3u);
  const std::vector<std::pair<std::string, double>> expected = {
      {"cardmig-C001-" + std::to_string(first), 80},
      {"cardmig-C003-" + std::to_string(third), 12.5},
      {"cardmig-C004-" + std::to_string(fourth), 20},
  };
  for (std::size_t i = 0; i < sent.size(); ++i) {
    Json body = sent[i].json();
    EXPECT_EQ(body["request_id"], expected[i].first);
    EXPECT_EQ(body["balance_delta"], expected[i].second);
    EXPECT_EQ(body["points_delta"], 0);
  }
  EXPECT_EQ(sent[0].json()["remark"], "旧储值卡迁移 C001");
  // Member 甲 owns C001 (80) and C004 (20), so the wallet holds 80 + 20 = 100.
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(cloud_id(a)).balance, 100);
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(cloud_id(b)).balance, 12.5);

  for (std::int64_t id : {first, third, fourth}) {
    EXPECT_EQ(status(id), "migrated");
    EXPECT_DOUBLE_EQ(balance(id), 0);
  }
  // The log row books the whole balance out: amount -80 and balance after 0.
  auto log =
      db_->QueryRow("SELECT log_type, amount, balance_after, remark FROM member_card_log WHERE card_id = ?", {first});
  ASSERT_TRUE(log && *log);
  EXPECT_EQ((*log)->get_text(0), "migrate");
  EXPECT_DOUBLE_EQ((*log)->get_double(1), -80);
  EXPECT_DOUBLE_EQ((*log)->get_double(2), 0);
  EXPECT_EQ((*log)->get_text(3), "余额已迁移到通用会员钱包");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_log").as_int(), 3);
  EXPECT_EQ(status(orphan), "active");
  EXPECT_DOUBLE_EQ(balance(orphan), 30);

  // The member turns up: the next run moves the card left over, then nothing is left.
  exec("INSERT INTO vip_member (id, member_no, name) VALUES (99, 'M-丙', '丙')");
  // Once member #99 exists the leftover card moves (1 of 1), a third run finds nothing, and the
  // fourth request in total shows nothing was sent twice.
  expect_run(ran(vip_migrate_member_cards()), 1, 1, "");
  EXPECT_EQ(status(orphan), "migrated");
  expect_run(ran(vip_migrate_member_cards()), 0, 0, "");
  EXPECT_EQ(cloud_.received("/api/vip/adjust").size(), 4u);
}

// A scripted refusal of the service makes the run fail with ErrorKind::remote and the service's
// own text in the message.
TEST_F(EyewearCardsTest, RefusalsOfTheServiceLeaveTheCardsActive) {
  sign_in_owner();
  const std::int64_t m = member("甲");
  const std::int64_t first = card("C001", m, 80);
  card("C002", m, 20);
  cloud_.script("/api/vip/adjust", FakeReply::refuse("服务维护中"));
  auto r = vip_migrate_member_cards();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::remote);
  EXPECT_EQ(error_text(r), "已迁移 0/2 张储值卡，失败示例：卡 C001：服务维护中");
  EXPECT_EQ(status(first), "active");

  // A card booked before whose mark was lost is recognised by its key.
  cloud_.clear_scripts();
  // C002 is frozen so the next run moves only C001; then C001 is set back to active with 80 to
  // stand for a card booked whose mark was lost.
  exec("UPDATE member_card SET status = 'frozen' WHERE card_no = 'C002'");
  ASSERT_TRUE(testing::succeeded(vip_migrate_member_cards()));
  exec("UPDATE member_card SET status = 'active', balance = 80 WHERE id = ?", {first});
  expect_run(ran(vip_migrate_member_cards()), 1, 1, "");
  // The wallet stays at 80 rather than 160 because the repeat carries the same "cardmig-C001-<id>"
  // key, which the fake treats as already booked.
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(cloud_id(m)).balance, 80);
}

// A book opened by OpenBookCloudTest, whose industry is not set to eyewear here, so it is expected
// to have none of the old card tables.
class GeneralBookCardsTest : public testing::OpenBookCloudTest {};

TEST_F(GeneralBookCardsTest, ABookWithoutTheOldTablesHasNothingToMove) {
  auto r = vip_migrate_member_cards();
  ASSERT_TRUE(testing::succeeded(r));
  EXPECT_FALSE(r->has_old_cards);
  EXPECT_EQ(r->total, 0);
}

}  // namespace
}  // namespace orlu::pos
