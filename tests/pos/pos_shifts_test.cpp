/*
 * These tests cover the till's shift ledger. Opening a shift writes its float, and cash in, cash
 * out, cash sales, member sales and drawer openings each append a typed row to pos_cash_log.
 * Closing stores the counted cash, the variance against the expected cash, and a variance row when
 * the two differ. Shift totals are computed from the log rows. The tests check refusals on closed
 * or missing shifts, the one-open-shift rule, rollback when a trigger fails an insert, listing
 * limits and order, and races between two database handles on one file.
 */
#include "pos/pos_shifts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;

// OpenBookTest supplies db(), plus exec and scalar for raw SQL against the same book.
class PosShifts : public testing::OpenBookTest {
 protected:
  // Opens a shift that must open; answers its id.
  std::int64_t open(double opening_cash, const std::string& cashier = "张三") {
    // Cashier id 7 and the remark 早班 are fixed here, and OneOpenShiftAtATime reads them back.
    return ok(pos_open_shift(db(), 7, cashier, opening_cash, "早班")).id;
  }
  // A write that must succeed and answer a shift; answers that shift.
  static PsiPosShift ok(const Result<PsiPosCurrentShift>& r) {
    EXPECT_TRUE(testing::succeeded(r));
    EXPECT_TRUE(r && r->has_value()) << "no shift";
    return r && *r ? **r : PsiPosShift{};
  }
  // recorded is false when a sale of 0 or less was skipped, and then no shift is attached.
  static PsiPosShift ok(const Result<PsiPosSaleRecord>& r) {
    EXPECT_TRUE(testing::succeeded(r));
    EXPECT_TRUE(r && r->recorded) << "nothing recorded";
    return r && r->shift ? *r->shift : PsiPosShift{};
  }
  static PsiPosShift ok(const Result<PsiPosShift>& r) {
    EXPECT_TRUE(testing::succeeded(r));
    return r ? *r : PsiPosShift{};
  }
  template <class T>
  static T ok(const Result<T>& r) {
    EXPECT_TRUE(testing::succeeded(r));
    return r ? *r : T{};
  }
  // The error of a call that must fail.
  template <class T>
  static Error refusal(const Result<T>& r) {
    EXPECT_FALSE(r) << "succeeded";
    return r ? Error{} : r.error();
  }
  std::int64_t rows(std::int64_t shift, int type) {
    return scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ? AND type = ?", {shift, type}).as_int();
  }
  std::int64_t sales_order(const std::string& no) {
    // exec answers the id of the inserted order, which later tests use to join and delete orders.
    return exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2026-01-01')", {no});
  }
  // The till's example: cash in 50, cash out 20, cash sales of 30 and 12.5.
  PsiPosShift work_example(std::int64_t shift) {
    ok(pos_cash_in(db(), shift, 50, ""));
    ok(pos_cash_out(db(), shift, 20, "找零"));
    ok(pos_record_sale(db(), shift, sales_order("SO" + std::to_string(shift) + "-1"), 30));
    return ok(pos_record_sale(db(), shift, sales_order("SO" + std::to_string(shift) + "-2"), 12.5));
  }
};

TEST_F(PosShifts, LiveTotalsFollowTheLog) {
  struct Case {
    double opening_cash;
    double expected_cash;
    std::int64_t float_rows;
  };
  // A zero float gives 72.5 and writes no float row, so only the first case adds a type 1 row.
  for (const Case& c : {Case{100, 172.5, 1}, Case{0, 72.5, 0}}) {
    SCOPED_TRACE(c.opening_cash);
    const std::int64_t shift = open(c.opening_cash);
    const PsiPosShift current = work_example(shift);
    EXPECT_EQ(current.id, shift);
    EXPECT_DOUBLE_EQ(current.expected_cash, c.expected_cash);
    EXPECT_DOUBLE_EQ(current.total_sales_cash, 42.5);
    EXPECT_DOUBLE_EQ(current.total_cash_in, 50);
    EXPECT_DOUBLE_EQ(current.total_cash_out, 20);
    EXPECT_EQ(current.order_count, 2);
    EXPECT_EQ(current.closing_time, "");
    EXPECT_EQ(current.status, kShiftOpen);
    EXPECT_EQ(rows(shift, kCashFloat), c.float_rows);
    // The cash-out row is stored as −20 while total_cash_out reports 20.
    EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM pos_cash_log WHERE shift_id = ? AND type = 4", {shift}).as_double(),
                     -20);
    // Rows take the shift's cashier; an empty remark becomes the type's label.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ? AND cashier_name <> '张三'", {shift}).as_int(), 0);
    // The cash in had an empty remark and gets the label 存款; the cash out keeps its own remark 找零.
    EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE shift_id = ? AND type = 3", {shift}).as_text(), "存款");
    EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE shift_id = ? AND type = 4", {shift}).as_text(), "找零");
    ok(pos_close_shift(db(), shift, c.expected_cash, ""));
  }
  // Only the 100-float case wrote a float row, so this single row carries the default remark.
  EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE type = 1").as_text(), "开班备用金");
}

TEST_F(PosShifts, ClosingStoresTheCountAndWritesTheVariance) {
  struct Case {
    double counted;
    std::int64_t variance_rows;
    double variance;
    const char* remark;
  };
  // Against an expected 172.5: counting 169 is short by 3.5 and counting 175 is long by 2.5, each
  // with one signed, two-decimal variance row. An exact count of 172.5 writes no row.
  for (const Case& c :
       {Case{169, 1, -3.5, "交班短款 ¥-3.50"}, Case{175, 1, 2.5, "交班长款 ¥2.50"}, Case{172.5, 0, 0, nullptr}}) {
    SCOPED_TRACE(c.counted);
    const std::int64_t shift = open(100);
    work_example(shift);
    // The member sale of 8 stored value and 2 points leaves expected_cash at 172.5, and the closed
    // shift reports its member totals as 0.
    ok(pos_record_vip_sale(db(), shift, 0, 8, 2));
    auto closed = pos_close_shift(db(), shift, c.counted, "交班备注");
    ASSERT_TRUE(testing::succeeded(closed));
    const PsiPosShift& s = *closed;
    EXPECT_EQ(s.status, kShiftClosed);
    EXPECT_NE(s.closing_time, "");
    EXPECT_DOUBLE_EQ(s.expected_cash, 172.5);
    EXPECT_DOUBLE_EQ(s.actual_cash, c.counted);
    EXPECT_DOUBLE_EQ(s.variance, c.variance);
    EXPECT_DOUBLE_EQ(s.total_sales_cash, 42.5);
    EXPECT_DOUBLE_EQ(s.total_cash_in, 50);
    EXPECT_DOUBLE_EQ(s.total_cash_out, 20);
    EXPECT_EQ(s.order_count, 2);
    EXPECT_EQ(s.total_sales_vip, 0);
    EXPECT_EQ(s.total_sales_points, 0);
    EXPECT_EQ(s.close_remark, "交班备注");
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
    // Every write on a closed shift is refused with one message, while a second close is a
    // conflict with a different message.
    for (const Error& e :
         {refusal(pos_cash_in(db(), shift, 1, "")), refusal(pos_cash_out(db(), shift, 1, "")),
          refusal(pos_record_sale(db(), shift, 0, 1)), refusal(pos_record_vip_sale(db(), shift, 0, 1, 1)),
          refusal(pos_open_cash_drawer(db(), shift, ""))}) {
      EXPECT_EQ(e.kind, ErrorKind::refused);
      EXPECT_EQ(user_text(e), "班次已交班，无法记账");
    }
    auto again = pos_close_shift(db(), shift, c.counted, "");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ErrorKind::conflict);
    EXPECT_EQ(user_text(again.error()), "班次已交班");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log WHERE shift_id = ?", {shift}).as_int(), logged);
  }
}

TEST_F(PosShifts, AVarianceLeftOverFromAddingIsWrittenToo) {
  const std::int64_t shift = open(0.1);
  ok(pos_record_sale(db(), shift, 0, 0.2));
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so counting 0.3 leaves a tiny negative variance.
  // It is still written, and its remark rounds to ¥-0.00.
  const PsiPosShift closed = ok(pos_close_shift(db(), shift, 0.3, ""));  // 0.1 + 0.2 is not exactly 0.3
  EXPECT_NE(closed.variance, 0);
  EXPECT_EQ(scalar("SELECT remark FROM pos_cash_log WHERE type = 5").as_text(), "交班短款 ¥-0.00");
}

TEST_F(PosShifts, OneOpenShiftAtATime) {
  // With no open shift, the query succeeds and holds no shift.
  auto none = pos_current_shift(db());
  ASSERT_TRUE(testing::succeeded(none));
  EXPECT_FALSE(none->has_value());

  auto negative = pos_open_shift(db(), 7, "张三", -0.01, "");
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().kind, ErrorKind::invalid_input);
  EXPECT_EQ(error_text(negative), "备用金不能为负数");

  const std::int64_t first = open(100);
  const PsiPosShift current = ok(pos_current_shift(db()));
  EXPECT_EQ(current.id, first);
  EXPECT_EQ(current.cashier_id, 7);
  EXPECT_EQ(current.open_remark, "早班");
  EXPECT_DOUBLE_EQ(current.expected_cash, 100);

  // A second cashier cannot open while a shift is open, and no second pos_shift row appears.
  auto second = pos_open_shift(db(), 8, "李四", 0, "");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, ErrorKind::conflict);
  EXPECT_EQ(error_text(second), "已存在开放中的班次，请先交班");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_shift").as_int(), 1);

  ok(pos_close_shift(db(), first, 100, ""));
  auto after_close = pos_current_shift(db());
  ASSERT_TRUE(testing::succeeded(after_close));
  EXPECT_FALSE(after_close->has_value());
  // After closing, a new shift opens with a larger id and becomes the current shift.
  const std::int64_t next = open(0, "李四");
  EXPECT_GT(next, first);
  EXPECT_EQ(ok(pos_current_shift(db())).cashier_name, "李四");
}

TEST_F(PosShifts, AmountsAreCheckedBeforeTheShift) {
  struct Case {
    Error error;
    ErrorKind kind;
    const char* message;
  };
  // For each cash call with a bad amount, the answer is invalid_input rather than not_found, which
  // shows that amounts are checked before the shift lookup.
  const std::int64_t missing = 999;  // the amount is refused before the shift is looked at
  for (const Case& c :
       {Case{refusal(pos_cash_in(db(), missing, 0, "")), ErrorKind::invalid_input, "存款金额必须大于 0"},
        Case{refusal(pos_cash_in(db(), missing, -5, "")), ErrorKind::invalid_input, "存款金额必须大于 0"},
        Case{refusal(pos_cash_out(db(), missing, 0, "")), ErrorKind::invalid_input, "取款金额必须大于 0"},
        Case{refusal(pos_cash_out(db(), missing, -5, "")), ErrorKind::invalid_input, "取款金额必须大于 0"},
        Case{refusal(pos_cash_in(db(), missing, 5, "")), ErrorKind::not_found, "班次不存在"},
        Case{refusal(pos_open_cash_drawer(db(), missing, "")), ErrorKind::not_found, "班次不存在"},
        Case{refusal(pos_close_shift(db(), missing, 0, "")), ErrorKind::not_found, "班次不存在"}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.kind, c.kind);
    EXPECT_EQ(user_text(c.error), c.message);
  }
  // A cash sale of 0 or below records nothing, whatever the shift.
  for (double amount : {0.0, -3.0}) {
    auto sale = pos_record_sale(db(), missing, 1, amount);
    ASSERT_TRUE(testing::succeeded(sale));
    EXPECT_FALSE(sale->recorded);
    EXPECT_FALSE(sale->shift.has_value());
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log").as_int(), 0);
}

TEST_F(PosShifts, MemberSalesAndDrawerOpenings) {
  const std::int64_t shift = open(0);
  const std::int64_t order = sales_order("SO9");

  // Nothing to write still answers the current shift.
  const PsiPosShift nothing = ok(pos_record_vip_sale(db(), shift, order, 0, 0));
  EXPECT_EQ(nothing.id, shift);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log").as_int(), 0);

  // Points 4 then 1.5 sum to 5.5, stored value is 25.5, and neither changes expected cash or
  // order_count.
  ok(pos_record_vip_sale(db(), shift, order, 0, 4));
  const PsiPosShift current = ok(pos_record_vip_sale(db(), shift, order, 25.5, 1.5));
  EXPECT_DOUBLE_EQ(current.total_sales_vip, 25.5);
  EXPECT_DOUBLE_EQ(current.total_sales_points, 5.5);
  EXPECT_DOUBLE_EQ(current.expected_cash, 0);  // member sales are no cash
  EXPECT_EQ(current.order_count, 0);

  ok(pos_open_cash_drawer(db(), shift, ""));
  ok(pos_open_cash_drawer(db(), shift, "换零钱"));
  // The list is newest first: two drawer openings, points 1.5, stored value 25.5, points 4. An
  // empty drawer remark becomes 无销售开抽屉 with amount 0, and order_no is read from the linked sales
  // order.
  const auto logs = ok(pos_list_cash_logs(db(), shift));
  ASSERT_EQ(logs.size(), 5u);
  EXPECT_EQ(logs[0].remark, "换零钱");
  EXPECT_EQ(logs[1].remark, "无销售开抽屉");
  EXPECT_EQ(logs[1].type_label, "开抽屉");
  EXPECT_EQ(logs[1].amount, 0);
  EXPECT_EQ(logs[2].type, kCashPoints);
  EXPECT_EQ(logs[2].remark, "积分抵现");
  EXPECT_EQ(logs[3].type, kCashStoredValue);
  EXPECT_EQ(logs[3].remark, "储值支付");
  EXPECT_EQ(logs[3].order_no, "SO9");
  EXPECT_EQ(logs[4].type, kCashPoints);

  // Both parts of a member's sale are written together or not at all.
  exec(
      "CREATE TRIGGER no_points BEFORE INSERT ON pos_cash_log WHEN NEW.type = 8 BEGIN SELECT RAISE(ABORT, '写入失败'); "
      "END");
  auto failed = pos_record_vip_sale(db(), shift, order, 10, 1);
  EXPECT_EQ(error_text(failed), "数据库操作失败: 写入失败");
  EXPECT_EQ(rows(shift, kCashStoredValue), 1);
}

TEST_F(PosShifts, CashLogListing) {
  const std::int64_t shift = open(100);
  const std::int64_t kept = sales_order("SO-KEPT");
  const std::int64_t gone = sales_order("SO-GONE");
  ok(pos_record_sale(db(), shift, kept, 10));
  ok(pos_record_sale(db(), shift, gone, 20));
  // After the order is deleted, its log row keeps order_id and shows an empty order_no.
  exec("DELETE FROM sales_order WHERE id = ?", {gone});
  // Type 42 has no label of its own and lists as 其他.
  exec("INSERT INTO pos_cash_log (shift_id, type, amount, remark) VALUES (?, 42, 1, 'x')", {shift});

  auto logs = ok(pos_list_cash_logs(db(), shift));
  // Newest first: the type 42 row, the sale of the deleted order, the kept sale, then the float.
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0].type_label, "其他");
  EXPECT_EQ(logs[1].order_id, gone);
  EXPECT_EQ(logs[1].order_no, "");
  EXPECT_EQ(logs[2].order_no, "SO-KEPT");
  EXPECT_EQ(logs[2].type_label, "销售收现");
  EXPECT_EQ(logs[2].cashier_name, "张三");
  EXPECT_NE(logs[2].time, "");
  EXPECT_EQ(logs[3].type, kCashFloat);
  EXPECT_EQ(logs[3].order_no, "");

  // Newest 200 only; an unknown shift lists nothing.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
      "INSERT INTO pos_cash_log (shift_id, type, amount) SELECT ?, 3, i FROM n",
      {shift});
  logs = ok(pos_list_cash_logs(db(), shift));
  ASSERT_EQ(logs.size(), 200u);
  EXPECT_EQ(logs[0].amount, 250);
  auto unknown = pos_list_cash_logs(db(), 999);
  ASSERT_TRUE(testing::succeeded(unknown));
  EXPECT_TRUE(unknown->empty());
}

TEST_F(PosShifts, ShiftListing) {
  const std::int64_t closed = open(100);
  work_example(closed);
  ok(pos_record_vip_sale(db(), closed, 0, 9, 9));
  ok(pos_close_shift(db(), closed, 170, ""));
  // Sixty old closed shifts come after the first shift, so the book holds 62 in all, with live the
  // newest.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO pos_shift (cashier_name, status) SELECT 'old', 1 FROM n");
  const std::int64_t live = open(10);
  ok(pos_cash_in(db(), live, 5, ""));
  ok(pos_record_vip_sale(db(), live, 0, 3, 2));

  struct Case {
    std::int64_t limit;
    std::size_t size;
  };
  // A limit of 0 or below falls back to 50, and 100 returns all 62. The open shift comes first
  // with live totals: 10 + 5 = 15 expected, plus member totals 3 and 2.
  for (const Case& c : {Case{0, 50}, Case{-3, 50}, Case{2, 2}, Case{100, 62}}) {
    SCOPED_TRACE(c.limit);
    const auto list = ok(pos_list_shifts(db(), c.limit));
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(list[0].id, live);
    EXPECT_DOUBLE_EQ(list[0].expected_cash, 15);
    EXPECT_DOUBLE_EQ(list[0].total_cash_in, 5);
    EXPECT_DOUBLE_EQ(list[0].total_sales_vip, 3);
    EXPECT_DOUBLE_EQ(list[0].total_sales_points, 2);
  }
  // The oldest entry is the first shift as stored at closing: expected 172.5, counted 170,
  // variance −2.5, member totals 0.
  const auto all = ok(pos_list_shifts(db(), 100));
  ASSERT_FALSE(all.empty());
  const PsiPosShift& stored = all.back();
  EXPECT_EQ(stored.id, closed);
  EXPECT_DOUBLE_EQ(stored.expected_cash, 172.5);
  EXPECT_DOUBLE_EQ(stored.variance, -2.5);
  EXPECT_EQ(stored.order_count, 2);
  EXPECT_EQ(stored.total_sales_vip, 0);
  EXPECT_EQ(stored.total_sales_points, 0);
}

// A failure of the row that explains an opening or a closing undoes it.
TEST_F(PosShifts, OpeningAndClosingKeepTheirRows) {
  // Failing the float row makes the opening fail, and no pos_shift row is left behind.
  exec(
      "CREATE TRIGGER no_float BEFORE INSERT ON pos_cash_log WHEN NEW.type = 1 BEGIN SELECT RAISE(ABORT, "
      "'备用金写入失败'); END");
  auto refused = pos_open_shift(db(), 7, "张三", 100, "");
  EXPECT_EQ(error_text(refused), "数据库操作失败: 备用金写入失败");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_shift").as_int(), 0);

  const std::int64_t shift = open(0);  // no float row to fail
  ok(pos_record_sale(db(), shift, 0, 30));
  exec(
      "CREATE TRIGGER no_variance BEFORE INSERT ON pos_cash_log WHEN NEW.type = 5 BEGIN SELECT RAISE(ABORT, "
      "'差异写入失败'); END");
  // Counting 29 against 30 needs a variance row of −1; its failure keeps the shift open with
  // actual_cash unchanged.
  auto failed = pos_close_shift(db(), shift, 29, "");
  EXPECT_EQ(error_text(failed), "数据库操作失败: 差异写入失败");
  EXPECT_EQ(scalar("SELECT status FROM pos_shift WHERE id = ?", {shift}).as_int(), kShiftOpen);
  EXPECT_EQ(scalar("SELECT actual_cash FROM pos_shift WHERE id = ?", {shift}).as_double(), 0);
  EXPECT_EQ(ok(pos_close_shift(db(), shift, 30, "")).status, kShiftClosed);  // no variance, no row needed
}

// The totals of a shift read in one statement equal those of the cash and
// the member rows summed apart, to the cent, whichever kinds of rows the
// shift holds (none at all included).
TEST_F(PosShifts, TotalsOfEveryMixOfRows) {
  // Each case inserts its own open shift with a float of 10. Only sales, cash in and cash out move
  // expected cash; float rows, variance, drawer and unknown-type rows count toward no total.
  struct Row {
    int type;
    double amount;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    double sales, in, out;
    std::int64_t orders;
    double vip, points;
  };
  const Case cases[] = {
      {"no rows", {}, 0, 0, 0, 0, 0, 0},
      {"only the float", {{kCashFloat, 100}}, 0, 0, 0, 0, 0, 0},
      {"only cash sales", {{kCashSale, 0.1}, {kCashSale, 0.2}}, 0.1 + 0.2, 0, 0, 2, 0, 0},
      {"only cash out", {{kCashOut, -20.05}}, 0, 0, 20.05, 0, 0, 0},
      {"only stored value", {{kCashStoredValue, 19.99}, {kCashStoredValue, 0.01}}, 0, 0, 0, 0, 19.99 + 0.01, 0},
      {"only points", {{kCashPoints, 3.3}}, 0, 0, 0, 0, 0, 3.3},
      {"every kind",
       {{kCashFloat, 50},
        {kCashSale, 12.34},
        {kCashIn, 5.5},
        {kCashOut, -1.11},
        {kCashVariance, -0.5},
        {kCashDrawerOpen, 0},
        {kCashStoredValue, 8.8},
        {kCashPoints, 0.7},
        {kCashSale, 0.06},
        {42, 9}},
       12.34 + 0.06,
       5.5,
       1.11,
       2,
       8.8,
       0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // exec answers the new shift's id, which the log rows below are tied to.
    const std::int64_t shift =
        exec("INSERT INTO pos_shift (cashier_name, opening_cash, status) VALUES ('张三', 10, 0)");
    for (const Row& row : c.rows) {
      exec("INSERT INTO pos_cash_log (shift_id, type, amount) VALUES (?, ?, ?)", {shift, row.type, row.amount});
    }
    auto loaded = psiPosLoadShiftByID(db(), shift);
    ASSERT_TRUE(loaded && *loaded);
    PsiPosShift totals = **loaded;
    ASSERT_TRUE(testing::succeeded(psiPosComputeShiftTotals(db(), totals)));
    // The comparisons are exact, so 0.1 + 0.2 must come out the same double both ways.
    EXPECT_EQ(totals.total_sales_cash, c.sales);
    EXPECT_EQ(totals.total_cash_in, c.in);
    EXPECT_EQ(totals.total_cash_out, c.out);
    EXPECT_EQ(totals.order_count, c.orders);
    EXPECT_EQ(totals.expected_cash, 10 + c.sales + c.in - c.out);
    EXPECT_EQ(totals.total_sales_vip, c.vip);
    EXPECT_EQ(totals.total_sales_points, c.points);

    // The same figures as the cash rows and the member rows summed apart.
    auto cash = db().QueryRow(
        "SELECT COALESCE(SUM(CASE WHEN type = 2 THEN amount END), 0), "
        "COALESCE(SUM(CASE WHEN type = 3 THEN amount END), 0), "
        "COALESCE(SUM(CASE WHEN type = 4 THEN ABS(amount) END), 0), COUNT(CASE WHEN type = 2 THEN 1 END) "
        "FROM pos_cash_log WHERE shift_id = ?",
        {shift});
    auto member = db().QueryRow(
        "SELECT COALESCE(SUM(CASE WHEN type = 7 THEN amount END), 0), "
        "COALESCE(SUM(CASE WHEN type = 8 THEN amount END), 0) FROM pos_cash_log WHERE shift_id = ?",
        {shift});
    ASSERT_TRUE(cash && *cash && member && *member);
    EXPECT_EQ(totals.total_sales_cash, (*cash)->get_double(0));
    EXPECT_EQ(totals.total_cash_in, (*cash)->get_double(1));
    EXPECT_EQ(totals.total_cash_out, (*cash)->get_double(2));
    EXPECT_EQ(totals.order_count, (*cash)->get_int(3));
    EXPECT_EQ(totals.total_sales_vip, (*member)->get_double(0));
    EXPECT_EQ(totals.total_sales_points, (*member)->get_double(1));
    // The shift is closed before the next case inserts another open one.
    exec("UPDATE pos_shift SET status = 1 WHERE id = ?", {shift});
  }
}

// A missing id is a success holding no shift, not an error.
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
  // This opens a second handle on the same file path and answers null if that fails.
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
  // In each round a latch releases both openers together. Exactly one succeeds, the other gets the
  // conflict message, and the winner is closed so the next round can open.
  for (int round = 0; round < kRounds; ++round) {
    std::latch start(2);
    std::atomic<int> opened = 0;
    auto opener = [&](db::Database& handle) {
      start.arrive_and_wait();
      auto r = pos_open_shift(handle, round, "收银", 10, "");
      if (r) ++opened;
      else EXPECT_EQ(error_text(r), "已存在开放中的班次，请先交班");
    };
    std::thread a(opener, std::ref(db()));
    std::thread b(opener, std::ref(*other));
    a.join();
    b.join();
    ASSERT_EQ(opened.load(), 1) << "round " << round;
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM pos_shift WHERE status = 0").as_int(), 1);
    const std::int64_t shift = scalar("SELECT id FROM pos_shift WHERE status = 0").as_int();
    ok(pos_close_shift(db(), shift, 10, ""));
  }
  // One float row per round shows that the losing opening left no row behind.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pos_cash_log WHERE type = 1").as_int(), kRounds);
  other->close();
}

TEST_F(PosShiftRaces, StoredTotalsCoverEveryRowOfTheShift) {
  auto other = second();
  ASSERT_TRUE(other);
  const std::int64_t shift = open(0);
  std::latch start(2);
  std::atomic<bool> stopped = false;
  // The seller records 1.25 sales on the second handle until the close makes it refuse.
  std::thread seller([&] {
    start.arrive_and_wait();
    for (;;) {
      auto r = pos_record_sale(*other, shift, 0, 1.25);
      if (!r) {
        EXPECT_EQ(error_text(r), "班次已交班，无法记账");
        break;
      }
    }
    stopped = true;
  });
  start.arrive_and_wait();
  // Let some sales land first, without depending on how many.
  while (!stopped && rows(shift, kCashSale) < 3) std::this_thread::yield();
  auto closed = pos_close_shift(db(), shift, 0, "");
  seller.join();
  ASSERT_TRUE(testing::succeeded(closed));
  const std::int64_t sales = rows(shift, kCashSale);
  // The stored totals must include every sale row, so no sale lands after the closing totals are
  // computed; with 0 counted, the variance is −1.25 × sales.
  EXPECT_EQ(closed->order_count, sales);
  EXPECT_DOUBLE_EQ(closed->total_sales_cash, 1.25 * static_cast<double>(sales));
  EXPECT_DOUBLE_EQ(closed->variance, -1.25 * static_cast<double>(sales));
  other->close();
}

}  // namespace
}  // namespace orlu::pos
