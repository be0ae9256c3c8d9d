#include "pos/pos_shifts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "support/book_fixture.h"

namespace orlu::pos {
namespace {

class PosShifts : public testing::OpenBookTest {
 protected:
  // Opens a shift that must open; answers its id.
  std::int64_t open(double opening_cash, const std::string& cashier = "张三") {
    PsiResult r = PsiPosOpenShift(db(), 7, cashier, opening_cash, "早班");
    EXPECT_TRUE(r.success) << r.message;
    return r.success ? r.data["id"].get<std::int64_t>() : 0;
  }
  // A write that must succeed; answers the current shift it answers.
  Json ok(const PsiResult& r) {
    EXPECT_TRUE(r.success) << r.message;
    return r.data;
  }
  std::int64_t rows(std::int64_t shift, int type) {
    return scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ? AND type = ?", {shift, type}).as_int();
  }
  std::int64_t sales_order(const std::string& no) {
    return exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2026-01-01')", {no});
  }
  // The till's example: cash in 50, cash out 20, cash sales of 30 and 12.5.
  Json work_example(std::int64_t shift) {
    ok(PsiPosCashIn(db(), shift, 50, ""));
    ok(PsiPosCashOut(db(), shift, 20, "找零"));
    ok(PsiPosRecordSale(db(), shift, sales_order("SO" + std::to_string(shift) + "-1"), 30));
    return ok(PsiPosRecordSale(db(), shift, sales_order("SO" + std::to_string(shift) + "-2"), 12.5));
  }
};

TEST_F(PosShifts, LiveTotalsFollowTheLog) {
  struct Case {
    double opening_cash;
    double expected_cash;
    std::int64_t float_rows;
  };
  for (const Case& c : {Case{100, 172.5, 1}, Case{0, 72.5, 0}}) {
    SCOPED_TRACE(c.opening_cash);
    const std::int64_t shift = open(c.opening_cash);
    Json current = work_example(shift);
    EXPECT_EQ(current["id"], shift);
    EXPECT_DOUBLE_EQ(current["expected_cash"].get<double>(), c.expected_cash);
    EXPECT_DOUBLE_EQ(current["total_sales_cash"].get<double>(), 42.5);
    EXPECT_DOUBLE_EQ(current["total_cash_in"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(current["total_cash_out"].get<double>(), 20);
    EXPECT_EQ(current["order_count"], 2);
    EXPECT_EQ(current["closing_time"], "");
    EXPECT_EQ(current["status"], kShiftOpen);
    EXPECT_EQ(rows(shift, kCashFloat), c.float_rows);
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM pos_cash_log WHERE shift_id = ? AND type = 4", {shift}).as_double(),
                     -20);
    // Rows take the shift's cashier; an empty remark becomes the type's label.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ? AND cashier_name <> '张三'", {shift}).as_int(), 0);
    EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE shift_id = ? AND type = 3", {shift}).as_text(), "存款");
    EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE shift_id = ? AND type = 4", {shift}).as_text(), "找零");
    ok(PsiPosCloseShift(db(), shift, c.expected_cash, ""));
  }
  EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE type = 1").as_text(), "开班备用金");
}

TEST_F(PosShifts, ClosingStoresTheCountAndWritesTheVariance) {
  struct Case {
    double counted;
    std::int64_t variance_rows;
    double variance;
    const char* remark;
  };
  for (const Case& c :
       {Case{169, 1, -3.5, "交班短款 ¥-3.50"}, Case{175, 1, 2.5, "交班长款 ¥2.50"}, Case{172.5, 0, 0, nullptr}}) {
    SCOPED_TRACE(c.counted);
    const std::int64_t shift = open(100);
    work_example(shift);
    ok(PsiPosRecordVipSale(db(), shift, 0, 8, 2));
    PsiResult closed = PsiPosCloseShift(db(), shift, c.counted, "交班备注");
    ASSERT_TRUE(closed.success) << closed.message;
    EXPECT_EQ(closed.message, "交班完成");
    const Json& s = closed.data;
    EXPECT_EQ(s["status"], kShiftClosed);
    EXPECT_NE(s["closing_time"], "");
    EXPECT_DOUBLE_EQ(s["expected_cash"].get<double>(), 172.5);
    EXPECT_DOUBLE_EQ(s["actual_cash"].get<double>(), c.counted);
    EXPECT_DOUBLE_EQ(s["variance"].get<double>(), c.variance);
    EXPECT_DOUBLE_EQ(s["total_sales_cash"].get<double>(), 42.5);
    EXPECT_DOUBLE_EQ(s["total_cash_in"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(s["total_cash_out"].get<double>(), 20);
    EXPECT_EQ(s["order_count"], 2);
    EXPECT_EQ(s["total_sales_vip"], 0);
    EXPECT_EQ(s["total_sales_points"], 0);
    EXPECT_EQ(s["close_remark"], "交班备注");
    ASSERT_EQ(rows(shift, kCashVariance), c.variance_rows);
    if (c.remark) {
      auto row = db().QueryRow("SELECT amount, remark, cashier_name FROM pos_cash_log WHERE shift_id = ? AND type = 5",
                               {shift});
      ASSERT_TRUE(row && *row);
      EXPECT_DOUBLE_EQ((*row)->get_double(0), c.variance);
      EXPECT_EQ((*row)->get_text(1), c.remark);
      EXPECT_EQ((*row)->get_text(2), "张三");
    }

    // A closed shift takes no more rows and cannot be closed again.
    const std::int64_t logged = scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ?", {shift}).as_int();
    for (const PsiResult& r :
         {PsiPosCashIn(db(), shift, 1, ""), PsiPosCashOut(db(), shift, 1, ""), PsiPosRecordSale(db(), shift, 0, 1),
          PsiPosRecordVipSale(db(), shift, 0, 1, 1), PsiPosOpenCashDrawer(db(), shift, "")}) {
      EXPECT_FALSE(r.success);
      EXPECT_EQ(r.message, "班次已交班，无法记账");
    }
    PsiResult again = PsiPosCloseShift(db(), shift, c.counted, "");
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.message, "班次已交班");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ?", {shift}).as_int(), logged);
  }
}

TEST_F(PosShifts, AVarianceLeftOverFromAddingIsWrittenToo) {
  const std::int64_t shift = open(0.1);
  ok(PsiPosRecordSale(db(), shift, 0, 0.2));
  PsiResult closed = PsiPosCloseShift(db(), shift, 0.3, "");  // 0.1 + 0.2 is not exactly 0.3
  ASSERT_TRUE(closed.success) << closed.message;
  EXPECT_NE(closed.data["variance"].get<double>(), 0);
  EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE type = 5").as_text(), "交班短款 ¥-0.00");
}

TEST_F(PosShifts, OneOpenShiftAtATime) {
  PsiResult none = PsiPosGetCurrentShift(db());
  EXPECT_TRUE(none.success);
  EXPECT_TRUE(none.data.is_null());

  PsiResult negative = PsiPosOpenShift(db(), 7, "张三", -0.01, "");
  EXPECT_FALSE(negative.success);
  EXPECT_EQ(negative.message, "备用金不能为负数");

  const std::int64_t first = open(100);
  Json current = ok(PsiPosGetCurrentShift(db()));
  EXPECT_EQ(current["id"], first);
  EXPECT_EQ(current["cashier_id"], 7);
  EXPECT_EQ(current["open_remark"], "早班");
  EXPECT_DOUBLE_EQ(current["expected_cash"].get<double>(), 100);

  PsiResult second = PsiPosOpenShift(db(), 8, "李四", 0, "");
  EXPECT_FALSE(second.success);
  EXPECT_EQ(second.message, "已存在开放中的班次，请先交班");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_shift").as_int(), 1);

  ok(PsiPosCloseShift(db(), first, 100, ""));
  EXPECT_TRUE(PsiPosGetCurrentShift(db()).data.is_null());
  const std::int64_t next = open(0, "李四");
  EXPECT_GT(next, first);
  EXPECT_EQ(ok(PsiPosGetCurrentShift(db()))["cashier_name"], "李四");
}

TEST_F(PosShifts, AmountsAreCheckedBeforeTheShift) {
  struct Case {
    PsiResult answer;
    bool success;
    const char* message;
  };
  const std::int64_t missing = 999;  // the amount is refused before the shift is looked at
  for (const Case& c : {Case{PsiPosCashIn(db(), missing, 0, ""), false, "存款金额必须大于 0"},
                        Case{PsiPosCashIn(db(), missing, -5, ""), false, "存款金额必须大于 0"},
                        Case{PsiPosCashOut(db(), missing, 0, ""), false, "取款金额必须大于 0"},
                        Case{PsiPosCashOut(db(), missing, -5, ""), false, "取款金额必须大于 0"},
                        Case{PsiPosRecordSale(db(), missing, 1, 0), true, "金额为 0，无需记账"},
                        Case{PsiPosRecordSale(db(), missing, 1, -3), true, "金额为 0，无需记账"},
                        Case{PsiPosCashIn(db(), missing, 5, ""), false, "班次不存在"},
                        Case{PsiPosOpenCashDrawer(db(), missing, ""), false, "班次不存在"},
                        Case{PsiPosCloseShift(db(), missing, 0, ""), false, "班次不存在"}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.answer.success, c.success);
    EXPECT_EQ(c.answer.message, c.message);
    EXPECT_TRUE(c.answer.data.is_null());
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log").as_int(), 0);
}

TEST_F(PosShifts, MemberSalesAndDrawerOpenings) {
  const std::int64_t shift = open(0);
  const std::int64_t order = sales_order("SO9");

  // Nothing to write still answers the current shift.
  Json nothing = ok(PsiPosRecordVipSale(db(), shift, order, 0, 0));
  EXPECT_EQ(nothing["id"], shift);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log").as_int(), 0);

  ok(PsiPosRecordVipSale(db(), shift, order, 0, 4));
  Json current = ok(PsiPosRecordVipSale(db(), shift, order, 25.5, 1.5));
  EXPECT_DOUBLE_EQ(current["total_sales_vip"].get<double>(), 25.5);
  EXPECT_DOUBLE_EQ(current["total_sales_points"].get<double>(), 5.5);
  EXPECT_DOUBLE_EQ(current["expected_cash"].get<double>(), 0);  // member sales are no cash
  EXPECT_EQ(current["order_count"], 0);

  ok(PsiPosOpenCashDrawer(db(), shift, ""));
  ok(PsiPosOpenCashDrawer(db(), shift, "换零钱"));
  Json logs = ok(PsiPosListCashLogs(db(), shift));
  ASSERT_EQ(logs.size(), 5u);
  EXPECT_EQ(logs[0]["remark"], "换零钱");
  EXPECT_EQ(logs[1]["remark"], "无销售开抽屉");
  EXPECT_EQ(logs[1]["type_label"], "开抽屉");
  EXPECT_EQ(logs[1]["amount"], 0);
  EXPECT_EQ(logs[2]["type"], kCashPoints);
  EXPECT_EQ(logs[2]["remark"], "积分抵现");
  EXPECT_EQ(logs[3]["type"], kCashStoredValue);
  EXPECT_EQ(logs[3]["remark"], "储值支付");
  EXPECT_EQ(logs[3]["order_no"], "SO9");
  EXPECT_EQ(logs[4]["type"], kCashPoints);

  // Both parts of a member's sale are written together or not at all.
  exec(
      "CREATE TRIGGER no_points BEFORE INSERT ON pos_cash_log WHEN NEW.type = 8 BEGIN SELECT RAISE(ABORT, '写入失败'); "
      "END");
  PsiResult failed = PsiPosRecordVipSale(db(), shift, order, 10, 1);
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.message, "数据库操作失败: 写入失败");
  EXPECT_EQ(rows(shift, kCashStoredValue), 1);
}

TEST_F(PosShifts, CashLogListing) {
  const std::int64_t shift = open(100);
  const std::int64_t kept = sales_order("SO-KEPT");
  const std::int64_t gone = sales_order("SO-GONE");
  ok(PsiPosRecordSale(db(), shift, kept, 10));
  ok(PsiPosRecordSale(db(), shift, gone, 20));
  exec("DELETE FROM sales_order WHERE id = ?", {gone});
  exec("INSERT INTO pos_cash_log (shift_id, type, amount, remark) VALUES (?, 42, 1, 'x')", {shift});

  Json logs = ok(PsiPosListCashLogs(db(), shift));
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0]["type_label"], "其他");
  EXPECT_EQ(logs[1]["order_id"], gone);
  EXPECT_EQ(logs[1]["order_no"], "");
  EXPECT_EQ(logs[2]["order_no"], "SO-KEPT");
  EXPECT_EQ(logs[2]["type_label"], "销售收现");
  EXPECT_EQ(logs[2]["cashier_name"], "张三");
  EXPECT_NE(logs[2]["time"], "");
  EXPECT_EQ(logs[3]["type"], kCashFloat);
  EXPECT_EQ(logs[3]["order_no"], "");

  // Newest 200 only; an unknown shift lists nothing.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
      "INSERT INTO pos_cash_log (shift_id, type, amount) SELECT ?, 3, i FROM n",
      {shift});
  logs = ok(PsiPosListCashLogs(db(), shift));
  ASSERT_EQ(logs.size(), 200u);
  EXPECT_EQ(logs[0]["amount"], 250);
  PsiResult unknown = PsiPosListCashLogs(db(), 999);
  EXPECT_TRUE(unknown.success);
  EXPECT_EQ(unknown.data, Json::array());
}

TEST_F(PosShifts, ShiftListing) {
  const std::int64_t closed = open(100);
  work_example(closed);
  ok(PsiPosRecordVipSale(db(), closed, 0, 9, 9));
  ok(PsiPosCloseShift(db(), closed, 170, ""));
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO pos_shift (cashier_name, status) SELECT 'old', 1 FROM n");
  const std::int64_t live = open(10);
  ok(PsiPosCashIn(db(), live, 5, ""));
  ok(PsiPosRecordVipSale(db(), live, 0, 3, 2));

  struct Case {
    std::int64_t limit;
    std::size_t size;
  };
  for (const Case& c : {Case{0, 50}, Case{-3, 50}, Case{2, 2}, Case{100, 62}}) {
    SCOPED_TRACE(c.limit);
    Json list = ok(PsiPosListShifts(db(), c.limit));
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(list[0]["id"], live);
    EXPECT_DOUBLE_EQ(list[0]["expected_cash"].get<double>(), 15);
    EXPECT_DOUBLE_EQ(list[0]["total_cash_in"].get<double>(), 5);
    EXPECT_DOUBLE_EQ(list[0]["total_sales_vip"].get<double>(), 3);
    EXPECT_DOUBLE_EQ(list[0]["total_sales_points"].get<double>(), 2);
  }
  Json all = ok(PsiPosListShifts(db(), 100));
  const Json& stored = all.back();
  EXPECT_EQ(stored["id"], closed);
  EXPECT_DOUBLE_EQ(stored["expected_cash"].get<double>(), 172.5);
  EXPECT_DOUBLE_EQ(stored["variance"].get<double>(), -2.5);
  EXPECT_EQ(stored["order_count"], 2);
  EXPECT_EQ(stored["total_sales_vip"], 0);
  EXPECT_EQ(stored["total_sales_points"], 0);
}

// A failure of the row that explains an opening or a closing undoes it.
TEST_F(PosShifts, OpeningAndClosingKeepTheirRows) {
  exec(
      "CREATE TRIGGER no_float BEFORE INSERT ON pos_cash_log WHEN NEW.type = 1 BEGIN SELECT RAISE(ABORT, "
      "'备用金写入失败'); END");
  PsiResult refused = PsiPosOpenShift(db(), 7, "张三", 100, "");
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "数据库操作失败: 备用金写入失败");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_shift").as_int(), 0);

  const std::int64_t shift = open(0);  // no float row to fail
  ok(PsiPosRecordSale(db(), shift, 0, 30));
  exec(
      "CREATE TRIGGER no_variance BEFORE INSERT ON pos_cash_log WHEN NEW.type = 5 BEGIN SELECT RAISE(ABORT, "
      "'差异写入失败'); END");
  PsiResult failed = PsiPosCloseShift(db(), shift, 29, "");
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.message, "数据库操作失败: 差异写入失败");
  EXPECT_EQ(scalar("SELECT status FROM pos_shift WHERE id = ?", {shift}).as_int(), kShiftOpen);
  EXPECT_EQ(scalar("SELECT actual_cash FROM pos_shift WHERE id = ?", {shift}).as_double(), 0);
  EXPECT_EQ(ok(PsiPosCloseShift(db(), shift, 30, ""))["status"], kShiftClosed);  // no variance, no row needed
}

TEST_F(PosShifts, LoadShiftTellsAMissingShiftApart) {
  const std::int64_t shift = open(5);
  auto loaded = psiPosLoadShiftByID(db(), shift);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->closing_time, "");
  EXPECT_DOUBLE_EQ((*loaded)->opening_cash, 5);
  auto missing = psiPosLoadShiftByID(db(), shift + 1);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
}

// The POS window is a second process on the same book file; two handles with
// pools of their own race like two processes do.
class PosShiftRaces : public PosShifts {
 protected:
  std::shared_ptr<db::Database> second() {
    auto other = db::Database::open(db().path());
    EXPECT_TRUE(other) << other.error().message;
    return other ? *other : nullptr;
  }
};

TEST_F(PosShiftRaces, TwoOpeningsLeaveOneOpenShift) {
  auto other = second();
  ASSERT_TRUE(other);
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::latch start(2);
    std::atomic<int> opened = 0;
    auto opener = [&](db::Database& handle) {
      start.arrive_and_wait();
      PsiResult r = PsiPosOpenShift(handle, round, "收银", 10, "");
      if (r.success) ++opened;
      else EXPECT_EQ(r.message, "已存在开放中的班次，请先交班");
    };
    std::thread a(opener, std::ref(db()));
    std::thread b(opener, std::ref(*other));
    a.join();
    b.join();
    ASSERT_EQ(opened.load(), 1) << "round " << round;
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM pos_shift WHERE status = 0").as_int(), 1);
    const std::int64_t shift = scalar("SELECT id FROM pos_shift WHERE status = 0").as_int();
    ok(PsiPosCloseShift(db(), shift, 10, ""));
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log WHERE type = 1").as_int(), kRounds);
  other->close();
}

TEST_F(PosShiftRaces, StoredTotalsCoverEveryRowOfTheShift) {
  auto other = second();
  ASSERT_TRUE(other);
  const std::int64_t shift = open(0);
  std::latch start(2);
  std::atomic<bool> stopped = false;
  std::thread seller([&] {
    start.arrive_and_wait();
    for (;;) {
      PsiResult r = PsiPosRecordSale(*other, shift, 0, 1.25);
      if (!r.success) {
        EXPECT_EQ(r.message, "班次已交班，无法记账");
        break;
      }
    }
    stopped = true;
  });
  start.arrive_and_wait();
  // Let some sales land first, without depending on how many.
  while (!stopped && rows(shift, kCashSale) < 3) std::this_thread::yield();
  PsiResult closed = PsiPosCloseShift(db(), shift, 0, "");
  seller.join();
  ASSERT_TRUE(closed.success) << closed.message;
  const std::int64_t sales = rows(shift, kCashSale);
  EXPECT_EQ(closed.data["order_count"], sales);
  EXPECT_DOUBLE_EQ(closed.data["total_sales_cash"].get<double>(), 1.25 * static_cast<double>(sales));
  EXPECT_DOUBLE_EQ(closed.data["variance"].get<double>(), -1.25 * static_cast<double>(sales));
  other->close();
}

}  // namespace
}  // namespace orlu::pos
