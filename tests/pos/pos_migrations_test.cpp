/*
 * These tests run the point-of-sale schema migrations against a fresh book file and check what
 * they leave behind. Migrating twice must not fail. The shift and cash-log tables must take their
 * defaults, constraints and indexes. Members must be unique by phone and card only where those are
 * given. The three seeded membership levels must be written once, even when several handles
 * migrate the same file at the same time. Each test starts from SetUp, which builds the core base
 * schema before any migration runs.
 */
#include "pos/pos_migrations.h"

#include <gtest/gtest.h>

#include <thread>

#include "db/core_schema.h"
#include "db/sql_split.h"
#include "test_support.h"

namespace orlu::pos {
namespace {

class PosMigrationsTest : public ::testing::Test {
 protected:
  // The core schema is applied statement by statement, because the membership migration relies on
  // tables it creates, such as sales_order, which later gains member_id.
  void SetUp() override {
    auto db = db::Database::open(path());
    ASSERT_TRUE(db) << db.error().message;
    db_ = *db;
    for (const auto& statement : db::splitSQLStatements(db::core_base_schema_script()))
      ASSERT_TRUE(db_->Exec(statement));
  }
  std::string path() const { return (dir_.path() / "book.db").string(); }
  // The argument is appended after FROM, so it may carry a WHERE clause, as the index check below
  // does.
  std::int64_t count(const std::string& what) { return (*db_->QueryRow("SELECT COUNT(*) FROM " + what))->get_int(0); }

  orlu::testing::TempDir dir_;
  std::shared_ptr<db::Database> db_;
};

TEST_F(PosMigrationsTest, ShiftTablesTakeTheirDefaults) {
  // Running the migration a second time must succeed and leave one usable table set.
  psiPosShiftMigrate(*db_);
  psiPosShiftMigrate(*db_);
  ASSERT_TRUE(db_->Exec("INSERT INTO pos_shift (cashier_name) VALUES ('张三')"));
  auto shift = *db_->QueryRow("SELECT * FROM pos_shift");
  EXPECT_EQ(shift->get_int("status"), 0);
  EXPECT_TRUE(shift->is_null("closing_time"));
  EXPECT_FALSE(shift->get_text("opening_time").empty());
  // amount has no default, so a log row without it is rejected.
  EXPECT_FALSE(db_->Exec("INSERT INTO pos_cash_log (shift_id, type) VALUES (1, 2)"));  // amount is required
  ASSERT_TRUE(db_->Exec("INSERT INTO pos_cash_log (shift_id, type, amount) VALUES (1, 2, 30)"));
  EXPECT_EQ(count("sqlite_master WHERE name IN ('idx_pos_cash_log_shift', 'idx_pos_shift_status')"), 2);
}

TEST_F(PosMigrationsTest, MembershipSchemaAndLevels) {
  psiVipMigrate(*db_);
  // A fresh migration seeds three levels and writes no settings rows; existing and new sales
  // orders read member_id as 0.
  EXPECT_EQ(count("vip_level"), 3);
  EXPECT_EQ(count("vip_setting"), 0);
  ASSERT_TRUE(db_->Exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO1', '2024-01-01')"));
  EXPECT_EQ((*db_->QueryRow("SELECT member_id FROM sales_order"))->get_int(0), 0);

  // Phone and card numbers are unique only when given.
  ASSERT_TRUE(db_->Exec("INSERT INTO vip_member (member_no, name) VALUES ('M1', '甲')"));
  // Two members with neither phone nor card coexist; once M1 takes a phone and card, M2 cannot
  // take either.
  ASSERT_TRUE(db_->Exec("INSERT INTO vip_member (member_no, name) VALUES ('M2', '乙')"));
  ASSERT_TRUE(db_->Exec("UPDATE vip_member SET phone = '13800000000', card_no = 'C1' WHERE member_no = 'M1'"));
  EXPECT_FALSE(db_->Exec("UPDATE vip_member SET phone = '13800000000' WHERE member_no = 'M2'"));
  EXPECT_FALSE(db_->Exec("UPDATE vip_member SET card_no = 'C1' WHERE member_no = 'M2'"));
  auto member = *db_->QueryRow("SELECT * FROM vip_member WHERE member_no = 'M2'");
  EXPECT_EQ(member->get_text("source"), "manual");
  EXPECT_EQ(member->get_text("id_card_no"), "");
  EXPECT_DOUBLE_EQ(member->get_double("balance"), 0);

  // Levels come back only when every one was deleted.
  ASSERT_TRUE(db_->Exec("DELETE FROM vip_level WHERE name <> '金卡'"));
  // With one level left, migrating does not reseed; only an empty level table brings the three
  // back.
  psiVipMigrate(*db_);
  EXPECT_EQ(count("vip_level"), 1);
  ASSERT_TRUE(db_->Exec("DELETE FROM vip_level"));
  psiVipMigrate(*db_);
  EXPECT_EQ(count("vip_level"), 3);
}

// Six threads each open their own handle and migrate the emptied level table at once; the count
// must still be 3, so the seeding has to hold against concurrent runs. A thread whose open fails
// simply does nothing.
TEST_F(PosMigrationsTest, TwoProcessesSeedTheLevelsOnce) {
  psiVipMigrate(*db_);
  ASSERT_TRUE(db_->Exec("DELETE FROM vip_level"));
  // Each thread opens the book itself, as the POS window's process does.
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([this] {
      auto db = db::Database::open(path());
      if (db) psiVipMigrate(**db);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count("vip_level"), 3);
}

}  // namespace
}  // namespace orlu::pos
