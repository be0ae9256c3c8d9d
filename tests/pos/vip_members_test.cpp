/*
 * Exercises the VIP member code from two fixtures. VipMembers works on a plain order book: it
 * inserts sales_order rows directly through order() and reads the member's total_spent and level
 * name back. Those tests check how a total is summed from approved active orders, how a level is
 * picked from it, when a level is kept, and how two overlapping recalculations settle.
 * VipMemberOps goes through the member operations instead, covering saving and numbering,
 * temporary numbers while signed in, status and card changes, find, list filters, the detail view
 * and the total's link to sales order approval.
 */
#include "pos/vip_members.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/orders/sales_orders.h"
#include "db/tx_helpers.h"
#include "pos/vip_levels.h"
#include "pos/vip_member_csv.h"
#include "support/held_writer.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::json_of;
using testing::succeeded;

class VipMembers : public testing::OrderBookTest {
 protected:
  // Each call draws a fresh order_no from serial_, so rows never collide on it. An empty db::Value
  // for audit stores NULL, and status 1 is an active order. The tests use the value exec answers
  // as the new order's id.
  std::int64_t order(std::int64_t member, double paid, const db::Value& audit, int status = 1) {
    return exec(
        "INSERT INTO sales_order (order_no, order_date, member_id, paid_amount, audit_status, status) "
        "VALUES (?, '2026-01-01', ?, ?, ?, ?)",
        {"SO-" + std::to_string(++serial_), member, paid, audit, status});
  }
  double total(std::int64_t member) {
    return scalar("SELECT total_spent FROM vip_member WHERE id = ?", {member}).as_double();
  }
  // The LEFT JOIN with COALESCE makes a member whose level_id is 0, or names no level row, read as
  // an empty name instead of no row.
  std::string level(std::int64_t member) {
    return scalar(
               "SELECT COALESCE(l.name, '') FROM vip_member m LEFT JOIN vip_level l ON l.id = m.level_id "
               "WHERE m.id = ?",
               {member})
        .as_text();
  }
  int serial_ = 0;
};

// Only the first two orders count, so 300 + 700.5 = 1000.5. The inactive, unapproved and
// NULL-audit orders add nothing.
TEST_F(VipMembers, TotalIsThePaidAmountOfApprovedActiveOrders) {
  const std::int64_t member = add_member("甲", 77);
  const std::int64_t other = add_member("乙");
  order(member, 300, 1);
  order(member, 700.5, 1);
  order(member, 1000, 1, 0);        // inactive
  order(member, 500, 0);            // not approved
  order(member, 400, db::Value());  // NULL counts as not approved
  order(other, 9000, 1);
  // This zero-paid order adds nothing to the total. It only supplies an order id whose member is
  // `member`.
  const std::int64_t last = order(member, 0, 1);

  // The recalculation is keyed by an order id and reaches only that order's member. That is why
  // `other` stays at 0 despite its approved 9000.
  psiVipRecalcOrderMember(db(), last);
  EXPECT_DOUBLE_EQ(total(member), 1000.5);
  EXPECT_EQ(level(member), "银卡");
  EXPECT_DOUBLE_EQ(total(other), 0);  // untouched

  // A tie on the threshold goes to the lower sort order.
  exec("INSERT INTO vip_level (name, threshold, sort_order) VALUES ('铂金', 1000, 0)");
  // vipRecalcMember takes the member id itself. With the new level tied on threshold, the member
  // moves from 银卡 to 铂金.
  vipRecalcMember(db(), member);
  EXPECT_EQ(level(member), "铂金");

  // A locked level stays; the total still follows.
  exec("UPDATE vip_member SET level_locked = 1, level_id = 0 WHERE id = ?", {member});
  // Level 0 is locked together with the flag, so even "no level" is held. The new total of 1000.5
  // + 5000 = 6000.5 still assigns nothing.
  order(member, 5000, 1);
  vipRecalcMember(db(), member);
  EXPECT_DOUBLE_EQ(total(member), 6000.5);
  EXPECT_EQ(level(member), "");

  // Below every threshold: no level.
  exec("UPDATE vip_level SET threshold = threshold + 1");
  // Raising every threshold by one still leaves 9000 in 金卡. After other's orders are deleted its
  // total is 0, and a threshold that was 0 is now 1, so no level is met.
  vipRecalcMember(db(), other);
  EXPECT_DOUBLE_EQ(total(other), 9000);
  EXPECT_EQ(level(other), "金卡");
  exec("DELETE FROM sales_order WHERE member_id = ?", {other});
  vipRecalcMember(db(), other);
  EXPECT_EQ(level(other), "");

  // No member, or no order: nothing happens.
  psiVipRecalcOrderMember(db(), 9999);
  // Order 9999 above and member 0 here name nothing, and member's total stays at 6000.5.
  vipRecalcMember(db(), 0);
  EXPECT_DOUBLE_EQ(total(member), 6000.5);
}

TEST_F(VipMembers, ALevelThatCannotBeComputedIsKept) {
  const std::int64_t member = add_member("甲");
  order(member, 1500, 1);
  vipRecalcMember(db(), member);
  ASSERT_EQ(level(member), "银卡");
  // silver holds the id assigned while the level table was still readable, for comparison once the
  // table is gone.
  const std::int64_t silver = scalar("SELECT level_id FROM vip_member WHERE id = ?", {member}).as_int();

  // Without a readable level table the total still follows, the level stays.
  exec("ALTER TABLE vip_level RENAME TO vip_level_away");
  order(member, 100, 1);
  vipRecalcMember(db(), member);
  vipReassignLevels(db());
  EXPECT_DOUBLE_EQ(total(member), 1600);
  EXPECT_EQ(scalar("SELECT level_id FROM vip_member WHERE id = ?", {member}).as_int(), silver);
  // With no readable level table, vipAutoLevel answers 0, the same value that means no level. The
  // recalculations above still did not write it over the stored id.
  EXPECT_EQ(vipAutoLevel(db(), 1600), 0);
}

TEST_F(VipMembers, TwoRecalculationsAtOnceKeepTheLaterOrder) {
  const std::int64_t member = add_member("甲");
  order(member, 300, 1);
  // The book's writer is held while the recalculation of the first order
  // starts; the second order and its own recalculation, made under it,
  // commit only once the first waits to write.
  auto second = testing::while_writer_held(
      db(),
      [&](db::Tx& tx) -> Status {
        // The insert and this recalculation both run on the held transaction tx, so this
        // recalculation already sees the 700 order.
        ORLU_RETURN_IF_ERROR(db::run(tx,
                                     "INSERT INTO sales_order (order_no, order_date, member_id, paid_amount, "
                                     "audit_status, status) VALUES ('SO-LATER', '2026-01-01', ?, 700, 1, 1)",
                                     {member}));
        vipRecalcMember(tx, member);
        return {};
      },
      [&] { vipRecalcMember(db(), member); });
  ASSERT_TRUE(second) << user_text(second.error());
  // 300 + 700 = 1000 shows the outcome includes the later order. A total of 300 would mean a
  // recalculation that never saw it was written last.
  EXPECT_DOUBLE_EQ(total(member), 1000);
  EXPECT_EQ(level(member), "银卡");
}

class VipMemberOps : public testing::OrderCloudTest {
 protected:
  Result<PsiVipMember> save(PsiVipMember m) { return vip_member_save(std::move(m)); }
  // A failed save fails the test through EXPECT and answers an empty PsiVipMember. Later checks
  // then fail plainly instead of reading from an error result.
  PsiVipMember saved(PsiVipMember m) {
    auto r = save(std::move(m));
    EXPECT_TRUE(succeeded(r));
    return r ? *r : PsiVipMember{};
  }
  static PsiVipMember person(const std::string& name, const std::string& phone = "", const std::string& card = "") {
    PsiVipMember m;
    m.name = name;
    m.phone = phone;
    m.card_no = card;
    return m;
  }
  // Same pattern as saved: an error result fails the test and yields an empty list.
  std::vector<PsiVipMember> members(const Result<std::vector<PsiVipMember>>& r) {
    EXPECT_TRUE(succeeded(r));
    return r ? *r : std::vector<PsiVipMember>{};
  }
  std::vector<std::string> names(const Result<std::vector<PsiVipMember>>& r) {
    std::vector<std::string> out;
    for (const auto& m : members(r)) out.push_back(m.name);
    return out;
  }
  // Tests refer to levels only by name; this looks up the id they compare against.
  std::int64_t level_id(const std::string& name) {
    return scalar("SELECT id FROM vip_level WHERE name = ?", {name}).as_int();
  }
};

TEST_F(VipMemberOps, LocalNumbersFollowTheLargestMNumber) {
  EXPECT_EQ(saved(person("甲")).member_no, "M0001");
  EXPECT_EQ(saved(person("乙")).member_no, "M0002");
  // Each number sent with a new member is stored unchanged, but only some of them feed the next
  // local number.
  for (const char* number : {"M0007", "M12abc", "VIP3", "m99", "Mx5", "M-40", "M99999999999999999999"}) {
    PsiVipMember m = person(std::string("有号") + number);
    m.member_no = number;
    EXPECT_EQ(saved(m).member_no, number);
  }
  // M0013 is one past 12, which can only come from M12abc. So digits after a leading "M" are read
  // up to the first non-digit. m99 and the twenty-digit number raise nothing, or the answer would
  // be at least M0100.
  EXPECT_EQ(vipNextLocalMemberNo(db()), "M0013");
  EXPECT_EQ(saved(person("丙")).member_no, "M0013");

  // A number sent with a new member is kept exactly, blanks included.
  PsiVipMember given = person("丁");
  given.member_no = " X 1 ";
  EXPECT_EQ(saved(given).member_no, " X 1 ");
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE member_no = ' X 1 '"), 1);

  exec("UPDATE vip_member SET member_no = 'M9999' WHERE member_no = 'M0013'");
  // Four digits are a minimum width, not a cap: 9999 + 1 gives M10000.
  EXPECT_EQ(vipNextLocalMemberNo(db()), "M10000");
}

TEST_F(VipMemberOps, MembersSavedAtOnceDrawDifferentNumbers) {
  constexpr int kSavers = 6;
  std::vector<Result<PsiVipMember>> results(kSavers);
  std::vector<std::thread> threads;
  // Six threads save at the same time, each writing only its own slot of results.
  for (int i = 0; i < kSavers; ++i) {
    threads.emplace_back([&results, i] { results[i] = vip_member_save(person("同时" + std::to_string(i))); });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> numbers;
  for (const auto& r : results) {
    ASSERT_TRUE(succeeded(r));
    numbers.insert(r->member_no);
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kSavers));
  // Six distinct numbers whose largest is M0006 can only be M0001 through M0006. So no number was
  // skipped or drawn twice.
  EXPECT_EQ(*numbers.rbegin(), "M0006");
}

TEST_F(VipMemberOps, SignedInMembersGetATemporaryNumber) {
  sign_in_owner();
  // Once signed in, a new member's number is "T" followed by the clock's nanoseconds. For current
  // times that is 20 characters, 19 of them digits.
  EXPECT_EQ(saved(person("甲")).member_no.substr(0, 1), "T");
  const std::string number = saved(person("乙")).member_no;
  ASSERT_EQ(number.size(), 20u) << number;
  EXPECT_EQ(number.find_first_not_of("0123456789", 1), std::string::npos) << number;

  ScopedClock clock([] { return SystemTime(std::chrono::nanoseconds(1765432109876543210)); });
  // vipTempMemberNo reads the clock installed by ScopedClock. A save under the same clock gets the
  // same number, because no member holds it yet.
  EXPECT_EQ(vipTempMemberNo(), "T1765432109876543210");
  EXPECT_EQ(saved(person("丙")).member_no, "T1765432109876543210");
}

TEST_F(VipMemberOps, TemporaryNumbersStayUniqueUnderAStoppedOrSteppedBackClock) {
  sign_in_owner();
  std::int64_t clock_ns = 1765432109876543210;
  // The clock lambda reads clock_ns by reference, so each case moves the clock by assigning
  // clock_ns.
  ScopedClock clock([&] { return SystemTime(std::chrono::nanoseconds(clock_ns)); });
  struct Case {
    const char* what;
    std::int64_t clock_ns;
    bool by_import;
    std::vector<std::string> numbers;
  };
  // Traced: 210 is free; a second save at 210 gets 211; an import at 210 takes 212 and 213. At 209
  // the number is free and is used, though it lies below numbers already issued. At 211, the
  // numbers 211, 212 and 213 are all taken, so the save lands on 214.
  const std::vector<Case> cases = {
      {"first save", 1765432109876543210, false, {"T1765432109876543210"}},
      {"same nanosecond", 1765432109876543210, false, {"T1765432109876543211"}},
      {"an import of two rows in that nanosecond",
       1765432109876543210,
       true,
       {"T1765432109876543212", "T1765432109876543213"}},
      {"clock stepped back", 1765432109876543209, false, {"T1765432109876543209"}},
      {"stepped back onto taken numbers", 1765432109876543211, false, {"T1765432109876543214"}},
  };
  // row keeps every generated name distinct across saves and imports.
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock_ns = c.clock_ns;
    std::vector<std::string> numbers;
    if (c.by_import) {
      // A header line 姓名 followed by two name rows, so the import creates two members.
      const std::string csv = fmt::format("姓名\n导入{}\n导入{}\n", row, row + 1);
      row += 2;
      auto imported = vip_member_import_csv(csv);
      ASSERT_TRUE(succeeded(imported));
      EXPECT_EQ(imported->created, 2);
      // The two newest imported rows are read by id descending and then walked backwards, giving
      // them in creation order.
      auto rows = db().Query("SELECT member_no FROM vip_member WHERE source = 'import' ORDER BY id DESC LIMIT 2");
      ASSERT_TRUE(rows);
      for (auto it = rows->rbegin(); it != rows->rend(); ++it) numbers.push_back(it->get_text(0));
    } else {
      numbers.push_back(saved(person(fmt::format("临时{}", row++))).member_no);
    }
    EXPECT_EQ(numbers, c.numbers);
  }
  // 1 + 1 + 2 + 1 + 1 = 6 members, all with different numbers.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT member_no) FROM vip_member"), 6);
}

TEST_F(VipMemberOps, SavingANewMember) {
  PsiVipMember m = person(" 张三 ", " 13800000001 ", " C-1 ");
  m.id_card_no = " 110 ";
  m.total_spent = 1200;
  m.level_id = 99;
  m.status = 0;
  m.balance = 500;  // read only: never written by a save
  // Name, phone, card and id card number are trimmed. The sent total of 1200 picks 银卡, though the
  // stored total stays 0. The sent level_id 99 is ignored for an unlocked member, status comes
  // back 1, and source defaults to "manual".
  auto r = save(m);
  ASSERT_TRUE(succeeded(r));
  const PsiVipMember out = *r;
  EXPECT_GT(out.id, 0);
  EXPECT_EQ(out.name, "张三");
  EXPECT_EQ(out.phone, "13800000001");
  EXPECT_EQ(out.card_no, "C-1");
  EXPECT_EQ(out.level_id, level_id("银卡"));
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.source, "manual");

  auto got = vip_member_get(out.id);
  ASSERT_TRUE(succeeded(got));
  const PsiVipMember stored = got->member;
  EXPECT_EQ(stored.id_card_no, "110");
  EXPECT_EQ(stored.level_name, "银卡");
  // The detail view reads the discount, 95 here, from the member's level.
  EXPECT_DOUBLE_EQ(stored.discount, 95);
  EXPECT_DOUBLE_EQ(stored.balance, 0);
  EXPECT_DOUBLE_EQ(stored.total_spent, 0);

  // A locked level stays as sent, checked or not.
  PsiVipMember locked = person("李四");
  locked.level_locked = 1;
  locked.level_id = 77;
  locked.total_spent = 9000;
  locked.source = "pos";
  const auto lee = saved(locked);
  // A locked level is stored as sent, and the sent source "pos" is kept for a new member.
  EXPECT_EQ(lee.level_id, 77);
  EXPECT_EQ(lee.source, "pos");
  const Json lee_row = json_of(vip_member_get(lee.id))["member"];
  EXPECT_EQ(lee_row["level_name"], "");  // a level that does not exist reads as none
  // With no level row for id 77, the detail view answers an empty level name and a discount of
  // 100.
  EXPECT_EQ(lee_row["discount"], 100.0);

  // A name of blanks is empty once trimmed. Phone and card are checked against the first member's
  // trimmed values, so 13800000001 and C-1 conflict.
  EXPECT_EQ(error_text(save(person(" "))), "会员姓名不能为空");
  EXPECT_EQ(error_text(save(person("重号", "13800000001"))), "手机号已被其他会员使用");
  EXPECT_EQ(error_text(save(person("重卡", "", "C-1"))), "卡号已被其他会员使用");
  PsiVipMember twin = person("重编号");
  twin.member_no = out.member_no;
  EXPECT_FALSE(save(twin));  // the unique number refuses it
}

TEST_F(VipMemberOps, UpdatingAMember) {
  auto first = saved(person("甲", "13800000001", "C-1"));
  saved(person("乙", "13800000002"));
  // Values a save must not overwrite are set directly in the table, to be checked after the
  // update.
  exec("UPDATE vip_member SET balance = 8, points = 9, total_spent = 10, source = 'import' WHERE id = ?", {first.id});

  first.phone = "13800000002";
  // The phone belongs to the other member, so the update is refused.
  EXPECT_EQ(error_text(save(first)), "手机号已被其他会员使用");
  first.phone = "13800000001";  // its own phone
  first.name = "甲改";
  first.member_no = "NEW";
  first.status = 0;
  // Of these changes only the name takes effect. member_no, status, balance, points, total_spent
  // and source keep their stored values, yet the sent total of 6000 still picks the level.
  first.total_spent = 6000;
  ASSERT_TRUE(succeeded(save(first)));
  auto got = vip_member_get(first.id);
  ASSERT_TRUE(succeeded(got));
  const PsiVipMember& row = got->member;
  EXPECT_EQ(row.name, "甲改");
  EXPECT_EQ(row.member_no, "M0001");
  EXPECT_EQ(row.status, 1);
  EXPECT_EQ(row.source, "import");
  EXPECT_DOUBLE_EQ(row.balance, 8);
  EXPECT_EQ(row.points, 9);
  EXPECT_DOUBLE_EQ(row.total_spent, 10);
  EXPECT_EQ(row.level_id, level_id("金卡"));  // from the total as sent

  // An id that does not exist changes nothing and still succeeds.
  PsiVipMember ghost = person("无");
  ghost.id = 999;
  // Saving with id 999 succeeds without inserting a row, so the count stays at the two saved
  // members.
  EXPECT_TRUE(succeeded(save(ghost)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member"), 2);
}

TEST_F(VipMemberOps, StatusAndCard) {
  auto a = saved(person("甲", "", "C-1"));
  auto b = saved(person("乙", "", "C-2"));
  // Only 0 and 1 are accepted as a status.
  EXPECT_EQ(error_text(vip_member_set_status(a.id, 2)), "无效状态");
  EXPECT_EQ(error_text(vip_member_set_status(a.id, -1)), "无效状态");
  EXPECT_TRUE(succeeded(vip_member_set_status(a.id, 0)));
  EXPECT_EQ(scalar("SELECT status FROM vip_member WHERE id = ?", {a.id}).as_int(), 0);

  // The new card is trimmed before the conflict check, so " C-2 " collides with b's C-2.
  EXPECT_EQ(error_text(vip_member_rebind_card(a.id, " C-2 ")), "新卡号已被其他会员使用");
  EXPECT_TRUE(succeeded(vip_member_rebind_card(a.id, " C-1 ")));  // its own card
  EXPECT_TRUE(succeeded(vip_member_rebind_card(b.id, " C-9 ")));
  EXPECT_EQ(scalar("SELECT card_no FROM vip_member WHERE id = ?", {b.id}).as_text(), "C-9");
  // A blank card clears card_no to an empty string, which frees C-9 for a below.
  EXPECT_TRUE(succeeded(vip_member_rebind_card(b.id, "  ")));
  EXPECT_EQ(scalar("SELECT card_no FROM vip_member WHERE id = ?", {b.id}).as_text(), "");
  EXPECT_TRUE(succeeded(vip_member_rebind_card(a.id, "C-9")));  // the freed card
}

TEST_F(VipMemberOps, FindListsExactMatchesFirst) {
  auto frozen = saved(person("冻结", "", "13900"));
  ASSERT_TRUE(succeeded(vip_member_set_status(frozen.id, 0)));
  // 25 active members whose phones start with 13900, plus the exact phone match below, make 26
  // active matches.
  for (int i = 0; i < 25; ++i) saved(person("号" + std::to_string(i), "13900" + std::to_string(100 + i)));
  auto exact = saved(person("周一", "13900"));

  // The exact phone first, then partial matches without it again and
  // without the frozen member, whose card number is the same text.
  auto found = members(vip_find(" 13900 "));
  // Bounds of 20 and 21 against 26 active matches show the result is capped.
  ASSERT_GE(found.size(), 20u);
  ASSERT_LE(found.size(), 21u);
  EXPECT_EQ(found[0].id, exact.id);
  std::set<std::int64_t> ids;
  for (const auto& m : found) {
    EXPECT_TRUE(ids.insert(m.id).second) << m.name;
    EXPECT_NE(m.id, frozen.id);
  }
  EXPECT_TRUE(members(vip_find("  ")).empty());
  // The only member named 冻结 is frozen, so a find by that name answers nothing.
  EXPECT_TRUE(members(vip_find("冻结")).empty());
  // A member number finds exactly its own member.
  EXPECT_EQ(names(vip_find(exact.member_no)), std::vector<std::string>{"周一"});

  // One text that is one member's phone and another's card: both exact, oldest first.
  auto by_phone = saved(person("电话", "7700123"));
  auto by_card = saved(person("卡号", "", "7700123"));
  auto both = members(vip_find("7700123"));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].id, by_phone.id);
  EXPECT_EQ(both[1].id, by_card.id);
}

TEST_F(VipMemberOps, ListFilters) {
  auto tagged = person("标签甲");
  tagged.tags = "a,vip,b";
  auto near = person("标签乙");
  near.tags = "vips";
  auto gold = person("金卡会员", "13700000000");
  gold.total_spent = 6000;
  auto a = saved(tagged);
  auto b = saved(near);
  saved(gold);
  // b's level is cleared so that level filter 0 has a member to find.
  exec("UPDATE vip_member SET level_id = 0 WHERE id = ?", {b.id});
  // a is frozen, so status 0 finds only a.
  ASSERT_TRUE(succeeded(vip_member_set_status(a.id, 0)));

  struct Case {
    std::string keyword;
    std::int64_t level;
    int status;
    std::string tag;
    std::vector<std::string> want;
  };
  // Each want list runs newest first. Level -1 and status -1 apply no filter, and level 0 means no
  // level. A tag must equal one whole comma-separated item after trimming, so " vip " matches
  // "a,vip,b" but not "vips". Keywords are trimmed and match parts of phones and member numbers;
  // "M000" covers all three numbers. The quoted SQL is taken as a keyword and finds nobody.
  const Case cases[] = {
      {"", -1, -1, "", {"金卡会员", "标签乙", "标签甲"}},
      {"", -1, -1, " vip ", {"标签甲"}},
      {"", 0, -1, "", {"标签乙"}},
      {"", level_id("金卡"), -1, "", {"金卡会员"}},
      {"", -1, 0, "", {"标签甲"}},
      {"", -1, 1, "", {"金卡会员", "标签乙"}},
      {" 1370 ", -1, -1, "", {"金卡会员"}},
      {"标签", -1, 1, "", {"标签乙"}},
      {"M000", -1, -1, "", {"金卡会员", "标签乙", "标签甲"}},
      {"M000_", -1, -1, "", {}},  // "_" matches itself only
      {"", -1, -1, "v_p", {}},
      {"' OR 1=1 --", -1, -1, "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(vip_member_list(c.keyword, c.level, c.status, c.tag)), c.want) << c.keyword << "|" << c.tag;
  }
}

TEST_F(VipMemberOps, DetailListsTheMembersOrders) {
  auto m = saved(person("甲"));
  EXPECT_EQ(error_text(vip_member_get(m.id + 1)), "会员不存在");
  // SO1 sets only total_amount, leaving paid_amount and audit_status unset.
  exec("INSERT INTO sales_order (order_no, order_date, member_id, total_amount) VALUES ('SO1', '2026-01-01', ?, 80)",
       {m.id});
  exec(
      "INSERT INTO sales_order (order_no, order_date, member_id, total_amount, paid_amount, audit_status, status) "
      "VALUES ('SO2', '2026-01-02', ?, 50, 20, 1, 0)",
      {m.id});
  const Json got = json_of(vip_member_get(m.id));
  EXPECT_EQ(got["member"]["name"], "甲");
  ASSERT_EQ(got["orders"].size(), 2u);
  // Orders come newest first by order_date, so SO2 of 2026-01-02 leads.
  const Json& latest = got["orders"][0];
  EXPECT_EQ(latest["order_no"], "SO2");
  EXPECT_EQ(latest["paid_amount"], 20.0);
  EXPECT_EQ(latest["audit_status"], 1);
  EXPECT_EQ(latest["status"], 0);
  // The columns SO1 left unset read as 0.
  EXPECT_EQ(got["orders"][1]["paid_amount"], 0.0);
  EXPECT_EQ(got["orders"][1]["audit_status"], 0);
}

TEST_F(VipMemberOps, ApprovalAddsThePaidAmount) {
  const std::int64_t warehouse = add_warehouse("门店", 1);
  const std::int64_t product = add_product("X");
  set_stock(product, warehouse, 100, 1);
  auto member = saved(person("甲"));
  auto locked = person("乙");
  locked.level_locked = 1;
  locked.level_id = level_id("普通");
  auto keeper = saved(locked);

  auto sell = [&](std::int64_t who) {
    // 5 × 100 makes a 500 order, of which only 300 is then marked paid.
    auto order = testing::sales_order(warehouse, {testing::sales_line(product, 5, 100)});
    order.vip_member_id = who;
    const std::int64_t id = saved_id(core::save_sales_order(db(), order));
    exec("UPDATE sales_order SET paid_amount = 300 WHERE id = ?", {id});
    EXPECT_TRUE(succeeded(core::approve_sales_order(db(), id)));
    return id;
  };
  auto spent = [&](std::int64_t who) {
    return scalar("SELECT total_spent FROM vip_member WHERE id = ?", {who}).as_double();
  };
  const std::int64_t order = sell(member.id);
  // Approval adds the paid 300, not the order's 500, and unapproving takes it back off.
  EXPECT_DOUBLE_EQ(spent(member.id), 300);
  EXPECT_TRUE(succeeded(core::unapprove_sales_order(db(), order)));
  EXPECT_DOUBLE_EQ(spent(member.id), 0);

  // Four approvals add 4 × 300 = 1200 to the locked member, whose level stays 普通.
  for (int i = 0; i < 4; ++i) sell(keeper.id);
  EXPECT_DOUBLE_EQ(spent(keeper.id), 1200);
  EXPECT_EQ(scalar("SELECT level_id FROM vip_member WHERE id = ?", {keeper.id}).as_int(), level_id("普通"));
}

}  // namespace
}  // namespace orlu::pos
