// Leases and their rent bills: the billing periods with their month
// run-over, generation, receipts as core payments, and the rules of saving,
// deleting and terminating a lease.
#include "industry/warehousing/lease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/location_fixture.h"
#include "support/held_writer.h"

namespace orlu::testing {
namespace {

using industry::warehousing::cycleStep;

// cycleStep takes a start date text and a cycle name. It answers the period's start, its last day
// and the next period's start, or nothing for a date it cannot read or step.
TEST(LeaseCycle, StepsByCalendarMonthsWithRunOver) {
  struct Case {
    const char* start;
    const char* cycle;
    const char* end;  // nullptr: no step
    const char* next;
  };
  // Months are added by their calendar number, and an impossible day runs over into the next
  // month. For example, 2025-01-31 plus one month is "2025-02-31", which becomes 2025-03-03, so
  // the period ends on 2025-03-02. In 2024 February has 29 days, so the run-over is one day
  // shorter. From 2025-11-30 a quarter gives "2026-02-30", which becomes 2026-03-02. "once"
  // answers a single-day period whose end and next start are the start itself.
  const Case cases[] = {
      {"2025-01-01", "monthly", "2025-01-31", "2025-02-01"},
      {"2025-01-31", "monthly", "2025-03-02", "2025-03-03"},  // 31 February runs over
      {"2024-01-31", "monthly", "2024-03-01", "2024-03-02"},  // leap year
      {"2025-03-31", "monthly", "2025-04-30", "2025-05-01"},
      {"2025-12-15", "monthly", "2026-01-14", "2026-01-15"},
      {"2025-12-15", "weekly", "2026-01-14", "2026-01-15"},  // other cycles bill monthly
      {"2025-12-15", "", "2026-01-14", "2026-01-15"},
      {"2025-01-01", "quarterly", "2025-03-31", "2025-04-01"},
      {"2025-11-30", "quarterly", "2026-03-01", "2026-03-02"},  // 30 February 2026
      {"2025-05-05", "once", "2025-05-05", "2025-05-05"},
      {"2025-02-30", "monthly", nullptr, nullptr},
      {"2025-1-01", "monthly", nullptr, nullptr},
      {"9999-12-15", "monthly", nullptr, nullptr},  // beyond the last year
  };
  for (const auto& c : cases) {
    const auto step = cycleStep(c.start, c.cycle);
    // A null end marks a case where no step may be answered at all.
    if (c.end == nullptr) {
      EXPECT_FALSE(step.has_value()) << c.start << " " << c.cycle;
      continue;
    }
    ASSERT_TRUE(step.has_value()) << c.start << " " << c.cycle;
    // period_start echoes the input text unchanged.
    EXPECT_EQ(step->period_start, c.start);
    EXPECT_EQ(step->period_end, c.end) << c.start << " " << c.cycle;
    EXPECT_EQ(step->next_start, c.next) << c.start << " " << c.cycle;
  }
}

class LeaseTest : public LocationTreeTest {
 protected:
  void SetUp() override {
    LocationTreeTest::SetUp();
    // Every lease in these tests belongs to this partner, so its name is what lists and bills show
    // as partner_name.
    tenant_ = exec("INSERT INTO partner (code, name) VALUES ('C001', '鲜果商行')");
  }

  // Saves a new lease with its own number; answers its id.
  std::int64_t lease(Json fields) {
    // By default each lease is by_month in wh1_ at rate 50 for quantity 2, which makes each bill
    // 100 (50 × 2). The number L-n counts up with every lease saved, so the first one is L-1.
    Json lease{{"lease_no", "L-" + std::to_string(++leases_)},
               {"partner_id", tenant_},
               {"warehouse_id", wh1_},
               {"fee_mode", "by_month"},
               {"rate", 50},
               {"bill_qty", 2}};
    // Fields from the caller replace these defaults key by key.
    lease.update(fields);
    auto r = action("SaveLease", lease);
    EXPECT_TRUE(r.success) << r.message;
    // Answers 0 when the save failed and the answer holds no id.
    return r.data.value("id", std::int64_t{0});
  }
  // Every bill of a lease as "start..end amount", oldest first.
  std::vector<std::string> bills(std::int64_t lease_id) {
    auto rows = db().Query(
        "SELECT period_start, period_end, amount, due_date FROM wh_lease_bill WHERE lease_id = ? ORDER BY "
        "period_start",
        {lease_id});
    EXPECT_TRUE(rows.has_value());
    std::vector<std::string> out;
    for (const auto& r : *rows) {
      // Each bill must fall due on its period's last day.
      EXPECT_EQ(r.get_text(3), r.get_text(1)) << "due date";
      // The amount is cast to int for the text, so any fraction is dropped.
      out.push_back(r.get_text(0) + ".." + r.get_text(1) + " " + std::to_string(static_cast<int>(r.get_double(2))));
    }
    return out;
  }
  PsiResult generate(std::int64_t lease_id) { return action("GenerateLeaseBills", Json{{"lease_id", lease_id}}); }
  std::int64_t first_bill(std::int64_t lease_id) {
    // MIN(id) is the earliest bill of the lease, and one test takes MIN + 1 as the one after it.
    return scalar("SELECT MIN(id) FROM wh_lease_bill WHERE lease_id = ?", {lease_id}).as_int();
  }

  std::int64_t tenant_ = 0;
  int leases_ = 0;
};

// Bills are cut at the period ends cycleStep gives, and the last one is cut at the lease's end
// date. Each bill still carries the full amount: the short 2025-04-03..2025-04-30 period is still
// 100.
TEST_F(LeaseTest, GeneratesOneFullBillPerPeriodCutAtTheEnd) {
  using Bills = std::vector<std::string>;
  struct Case {
    const char* start;
    const char* end;
    const char* cycle;
    Bills expected;  // empty: only the count and the ends are checked
    std::size_t count;
  };
  // Trace of the first case, 2025-01-31 to 2025-04-30 monthly. The first period ends 2025-03-02
  // through run-over. From 2025-03-03 one month ends on 2025-04-02. From 2025-04-03 the period
  // would end on 2025-05-02, past the end date, so it is cut at 2025-04-30. That makes 3 bills.
  // The last case shows that a lease where cycleStep answers nothing (year 9999) still gets one
  // bill that ends at its end date.
  const Case cases[] = {
      {"2025-01-31",
       "2025-04-30",
       "monthly",
       {"2025-01-31..2025-03-02 100", "2025-03-03..2025-04-02 100", "2025-04-03..2025-04-30 100"},
       3},
      {"2024-01-31", "2024-03-01", "monthly", {"2024-01-31..2024-03-01 100"}, 1},
      {"2024-01-31", "2024-03-10", "monthly", {"2024-01-31..2024-03-01 100", "2024-03-02..2024-03-10 100"}, 2},
      {"2025-01-01", "2025-12-31", "monthly", {}, 12},
      {"2025-01-01", "2025-12-31", "quarterly", {}, 4},
      {"2025-01-01", "2025-12-31", "once", {"2025-01-01..2025-12-31 100"}, 1},
      {"2025-06-06", "2025-06-06", "monthly", {"2025-06-06..2025-06-06 100"}, 1},
      {"2025-06-06", "2025-06-06", "quarterly", {"2025-06-06..2025-06-06 100"}, 1},
      {"2025-06-06", "2025-06-06", "once", {"2025-06-06..2025-06-06 100"}, 1},
      {"9999-12-15", "9999-12-31", "monthly", {"9999-12-15..9999-12-31 100"}, 1},
  };
  for (const auto& c : cases) {
    const auto id = lease({{"start_date", c.start}, {"end_date", c.end}, {"billing_cycle", c.cycle}});
    auto r = generate(id);
    ASSERT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.message, "已生成 " + std::to_string(c.count) + " 期账单") << c.start << " " << c.cycle;
    EXPECT_EQ(r.data, Json({{"created", c.count}}));
    const auto made = bills(id);
    ASSERT_EQ(made.size(), c.count) << c.start << " " << c.cycle;
    if (!c.expected.empty()) {
      EXPECT_EQ(made, c.expected) << c.start << " " << c.cycle;
    }
    // The first bill must start on the lease's start date and the last must end on its end date;
    // substr(12, 10) skips the leading "YYYY-MM-DD.." (12 characters).
    EXPECT_EQ(made.front().substr(0, 10), c.start);
    EXPECT_EQ(made.back().substr(12, 10), c.end);
    // A second run makes nothing new.
    auto again = generate(id);
    // A second run finds every period already billed and reports 0.
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.message, "已生成 0 期账单");
    EXPECT_EQ(bills(id).size(), c.count);
  }
}

TEST_F(LeaseTest, GenerationRefusals) {
  // This lease is terminated first, so the refusal for a terminated lease can be checked.
  const auto terminated = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-03-31"}});
  ASSERT_EQ(action("TerminateLease", Json{{"id", terminated}}).message, "租约已终止");
  struct Case {
    Json params;
    const char* message;
  };
  // A missing start or end date gets one message. A date without zero padding, the impossible
  // 2025-02-29 and slashes all get the format message. An end before the start is its own refusal.
  const Case cases[] = {
      {Json::object(), "缺少 lease_id"},
      {Json{{"lease_id", 999}}, "租约不存在"},
      {Json{{"lease_id", terminated}}, "租约已终止，不再生成账单"},
      {Json{{"lease_id", lease({{"start_date", "2025-01-01"}})}}, "请先填写租约起止日期再生成账单"},
      {Json{{"lease_id", lease({{"end_date", "2025-01-01"}})}}, "请先填写租约起止日期再生成账单"},
      {Json{{"lease_id", lease({{"start_date", "2025-1-1"}, {"end_date", "2025-03-01"}})}}, "日期格式应为 YYYY-MM-DD"},
      {Json{{"lease_id", lease({{"start_date", "2025-02-29"}, {"end_date", "2025-03-01"}})}},
       "日期格式应为 YYYY-MM-DD"},
      {Json{{"lease_id", lease({{"start_date", "2025-01-01"}, {"end_date", "2025/03/01"}})}},
       "日期格式应为 YYYY-MM-DD"},
      {Json{{"lease_id", lease({{"start_date", "2025-03-02"}, {"end_date", "2025-03-01"}})}}, "结束日期早于开始日期"},
  };
  for (const auto& c : cases) {
    auto r = action("GenerateLeaseBills", c.params);
    EXPECT_FALSE(r.success) << c.params;
    EXPECT_EQ(r.message, c.message) << c.params;
  }
  // None of the refused calls may have inserted a bill.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_lease_bill").as_int(), 0);
  // Text that is not JSON counts as no lease id.
  EXPECT_EQ(action("GenerateLeaseBills", std::string("{oops")).message, "缺少 lease_id");
}

// Each generation must answer with the refusal that matches the changed lease. So it judges the
// lease by what is committed when it writes, not by what it saw when it began.
TEST_F(LeaseTest, AGenerationDuringATerminationOrDeletionBillsNothing) {
  // The book's writer is held while a generation starts; the termination or
  // deletion made under it commits only once the generation waits to write.
  struct Case {
    const char* change;
    const char* message;
  };
  const Case cases[] = {
      {"UPDATE wh_lease SET status = 'terminated' WHERE id = ?", "租约已终止，不再生成账单"},
      {"DELETE FROM wh_lease WHERE id = ?", "租约不存在"},
  };
  for (const auto& c : cases) {
    const auto id = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-03-31"}});
    PsiResult generated;
    // while_writer_held runs the change in a transaction that holds the writer, and calls the
    // generation meanwhile; it answers the change's own result.
    auto changed = testing::while_writer_held(
        db(), [&](db::Tx& tx) { return db::run(tx, c.change, {id}); }, [&] { generated = generate(id); });
    ASSERT_TRUE(changed) << user_text(changed.error());
    EXPECT_FALSE(generated.success) << c.change;
    EXPECT_EQ(generated.message, c.message) << c.change;
    EXPECT_TRUE(bills(id).empty()) << c.change;
  }
}

// The trigger refuses the fourth monthly bill, April's. The three earlier bills of the same run
// must be undone with it.
TEST_F(LeaseTest, BillInsertFailureLeavesNothing) {
  const auto id = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-06-30"}});
  exec(
      "CREATE TRIGGER refuse_april BEFORE INSERT ON wh_lease_bill WHEN NEW.period_start = '2025-04-01' "
      "BEGIN SELECT RAISE(ABORT, 'april refused'); END");
  auto r = generate(id);
  EXPECT_FALSE(r.success);
  // The trigger's abort text comes through after the storage prefix.
  EXPECT_EQ(r.message, "数据库操作失败: april refused");
  EXPECT_TRUE(bills(id).empty());
}

// Two receipts of 60 and 40 are made against a 100 bill. pay_status becomes 1 when part is paid
// and 2 when it is paid in full. A further 0.01 is over what is owed and is refused with both
// figures to two decimals.
TEST_F(LeaseTest, ReceiptsRaiseThePaidAmountAndStatus) {
  const auto id = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-01-31"}});
  ASSERT_TRUE(generate(id).success);
  const auto bill = first_bill(id);
  // Each call is a new receipt against the same bill, paid in cash by default on a fixed pay date.
  auto settle = [&](double amount, const char* method = "cash") {
    return action("SettleLeaseBill",
                  Json{{"id", bill}, {"amount", amount}, {"pay_method", method}, {"pay_date", "2025-02-01"}});
  };
  auto first = settle(60);
  ASSERT_TRUE(first.success) << first.message;
  EXPECT_EQ(first.message, "收款已登记");
  EXPECT_EQ(first.data, Json({{"paid_amount", 60.0}, {"pay_status", 1}}));
  auto second = settle(40, "bank");
  ASSERT_TRUE(second.success) << second.message;
  EXPECT_EQ(second.data, Json({{"paid_amount", 100.0}, {"pay_status", 2}}));
  auto over = settle(0.01);
  EXPECT_FALSE(over.success);
  EXPECT_EQ(over.message, "收款超过应收(应收 100.00,已收 100.00)");

  // Each accepted receipt is one payment_record row tagged wh_lease_bill with the bill id; the
  // refused receipt adds none.
  auto rows = db().Query(
      "SELECT biz_type, order_id, amount, pay_method, pay_date, operator_id, operator_name FROM payment_record "
      "ORDER BY id");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  for (const auto& r : *rows) {
    EXPECT_EQ(r.get_text(0), "wh_lease_bill");
    EXPECT_EQ(r.get_int(1), bill);
    EXPECT_EQ(r.get_text(4), "2025-02-01");
    // Without an operator the record stores id 0 and an empty name.
    EXPECT_EQ(r.get_int(5), 0);
    EXPECT_EQ(r.get_text(6), "");
  }
  EXPECT_EQ((*rows)[0].get_double(2), 60);
  EXPECT_EQ((*rows)[1].get_text(3), "bank");

  // The bills list shows the new state; only_unpaid leaves it out.
  auto listed = action("ListLeaseBills", Json{{"lease_id", id}});
  ASSERT_EQ(listed.data.size(), 1u);
  EXPECT_EQ(listed.data[0]["pay_status"], 2);
  EXPECT_EQ(listed.data[0]["paid_amount"], 100.0);
  EXPECT_EQ(listed.data[0]["partner_name"], "鲜果商行");
  EXPECT_EQ(listed.data[0]["lease_no"], "L-1");
  // only_unpaid leaves out a bill once its pay_status is 2.
  EXPECT_EQ(action("ListLeaseBills", Json{{"lease_id", id}, {"only_unpaid", true}}).data, Json::array());
}

TEST_F(LeaseTest, ReceiptChecks) {
  ScopedTimeZone tz{"CST-8"};
  // The fixed clock reads 2026-06-10 04:00 UTC, which is 12:00 the same day in CST-8 (UTC+8). That
  // moment is the "today" used for a pay date that is left out.
  ScopedClock clock{[] { return std::chrono::sys_days{std::chrono::year{2026} / 6 / 10} + std::chrono::hours{4}; }};
  const auto id = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-02-28"}});
  ASSERT_TRUE(generate(id).success);
  const auto bill = first_bill(id);
  struct Case {
    Json params;
    const char* message;
  };
  // A missing amount counts as not above 0. The last case is matched on the parse prefix only.
  const Case cases[] = {
      {Json{{"amount", 10}}, "缺少账单 ID"},
      {Json{{"id", bill}}, "收款金额必须大于 0"},
      {Json{{"id", bill}, {"amount", -5}}, "收款金额必须大于 0"},
      {Json{{"id", bill}, {"amount", 10}, {"pay_method", "bitcoin"}}, "无效的支付方式，请在基础数据→支付方式中维护"},
      {Json{{"id", 999}, {"amount", 10}}, "账单不存在"},
      {Json{{"id", "x"}}, "参数解析失败: "},
  };
  for (const auto& c : cases) {
    auto r = action("SettleLeaseBill", c.params);
    EXPECT_FALSE(r.success) << c.params;
    // Only the leading part each case gives is compared.
    EXPECT_EQ(r.message.substr(0, std::string(c.message).size()), c.message) << c.params;
  }
  // None of the refused receipts may have been recorded.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payment_record").as_int(), 0);

  // Without a method or date: the book's first active method and today.
  exec("UPDATE pay_method SET status = 0 WHERE code = 'cash'");
  auto r = action("SettleLeaseBill", Json{{"id", bill}, {"amount", 99.9995}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.data["pay_status"], 2);  // short by no more than 0.001: paid
  // The single record holds the defaulted method and the date of the fixed clock.
  EXPECT_EQ(scalar("SELECT pay_method || ' ' || pay_date FROM payment_record").as_text(), "bank 2026-06-10");

  // A book without active pay methods takes any code.
  const auto other = first_bill(id) + 1;
  // With no method active at all, any method code is accepted.
  exec("UPDATE pay_method SET status = 0");
  auto any = action("SettleLeaseBill", Json{{"id", other}, {"amount", 1}, {"pay_method", "anything"}});
  EXPECT_TRUE(any.success) << any.message;
}

// A save fills defaults: a flat lease stores bill_qty 1 whatever was sent (5 here), and scope,
// cycle and status take location, monthly and active.
TEST_F(LeaseTest, SavingListingAndLookup) {
  // Flat leases bill one unit.
  auto flat = action("SaveLease", Json{{"partner_id", tenant_}, {"fee_mode", "flat"}, {"bill_qty", 5}, {"rate", 800}});
  ASSERT_TRUE(flat.success) << flat.message;
  EXPECT_EQ(flat.message, "保存成功");
  EXPECT_EQ(flat.data["bill_qty"], 1.0);
  EXPECT_EQ(flat.data["scope_type"], "location");
  EXPECT_EQ(flat.data["billing_cycle"], "monthly");
  EXPECT_EQ(flat.data["status"], "active");
  const auto flat_id = flat.data["id"].get<std::int64_t>();
  // The row stores the same quantity of 1 that the answer shows.
  EXPECT_EQ(scalar("SELECT bill_qty FROM wh_lease WHERE id = ?", {flat_id}).as_double(), 1.0);

  struct Case {
    Json lease;
    const char* message;
  };
  // Besides a missing partner, an unknown fee mode and negative figures, the bound is checked.
  // 1e12 + 1 is refused, while a later test accepts exactly 1e12. The by_area case is refused
  // because rate × quantity is 1e7 × 1e6 = 1e13, though each figure alone is under the bound.
  const Case refusals[] = {
      {Json{{"fee_mode", "flat"}}, "请选择承租客户"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_week"}}, "无效的计费方式"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"deposit", -1}}, "金额/计费量不能为负"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"rate", -0.5}}, "金额/计费量不能为负"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"bill_qty", -2}}, "金额/计费量不能为负"},
      // Beyond the bound of every amount, alone or as rate × quantity.
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"rate", 1e308}}, "金额/计费量超出允许范围"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"bill_qty", 1e308}}, "金额/计费量超出允许范围"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_day"}, {"deposit", 1e308}}, "金额/计费量超出允许范围"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "by_area"}, {"rate", 1e7}, {"bill_qty", 1e6}},
       "金额/计费量超出允许范围"},
      {Json{{"partner_id", tenant_}, {"fee_mode", "flat"}, {"rate", 1e12 + 1}, {"bill_qty", 1}},
       "金额/计费量超出允许范围"},
  };
  for (const auto& c : refusals) {
    auto r = action("SaveLease", c.lease);
    EXPECT_FALSE(r.success) << c.lease;
    EXPECT_EQ(r.message, c.message) << c.lease;
  }
  // substr(0, 20) covers the whole parse prefix: six Chinese characters of 3 UTF-8 bytes each,
  // plus ": ".
  EXPECT_EQ(action("SaveLease", std::string("[")).message.substr(0, 20), "参数解析失败: ");

  // An edit keeps the number and the cloud's lessee name.
  exec("UPDATE wh_lease SET partner_name = '' WHERE id = ?", {flat_id});
  const auto stored_no = scalar("SELECT lease_no FROM wh_lease WHERE id = ?", {flat_id}).as_text();
  // A number drawn by the save is "LS" plus 14 digits of date and time, 16 characters in all.
  EXPECT_EQ(stored_no.substr(0, 2), "LS");
  EXPECT_EQ(stored_no.size(), 16u);
  // The lease_no sent in an edit is not taken; the fee mode, quantity, location and status are.
  auto edited = action("SaveLease", Json{{"id", flat_id},
                                         {"lease_no", "CHANGED"},
                                         {"partner_id", tenant_},
                                         {"fee_mode", "by_area"},
                                         {"rate", 3},
                                         {"bill_qty", 40},
                                         {"location_id", node(0, "zone", "A")},
                                         {"status", "expired"}});
  ASSERT_TRUE(edited.success) << edited.message;
  auto got = action("GetLease", Json{{"id", flat_id}});
  ASSERT_TRUE(got.success) << got.message;
  EXPECT_EQ(got.data["lease_no"], stored_no);
  EXPECT_EQ(got.data["fee_mode"], "by_area");
  EXPECT_EQ(got.data["bill_qty"], 40.0);
  EXPECT_EQ(got.data["status"], "expired");
  // The location name comes from the zone node saved in this edit.
  EXPECT_EQ(got.data["location_name"], "A");
  EXPECT_EQ(got.data["partner_name"], "鲜果商行");
  EXPECT_EQ(action("GetLease", Json::object()).message, "缺少 ID");
  EXPECT_EQ(action("GetLease", Json{{"id", 999}}).message, "租约不存在");

  // A lease from the cloud (partner 0) lists under its own lessee name.
  exec(
      "INSERT INTO wh_lease (lease_no, partner_id, partner_name, warehouse_id, fee_mode) "
      "VALUES ('CLOUD-1', 0, '云端客户', ?, 'by_day')",
      {wh2_});
  auto names = [&](const Json& filter) {
    auto r = action("ListLeases", filter);
    EXPECT_TRUE(r.success) << r.message;
    std::vector<std::string> out;
    for (const auto& l : r.data)
      out.push_back(l["lease_no"].get<std::string>() + "/" + l["partner_name"].get<std::string>());
    return out;
  };
  using Names = std::vector<std::string>;
  const std::string flat_row = stored_no + "/鲜果商行";
  EXPECT_EQ(names(Json::object()), (Names{"CLOUD-1/云端客户", flat_row}));
  // Filters narrow by warehouse, status and keyword, where the keyword is matched against lease
  // numbers and the partner's name.
  EXPECT_EQ(names(Json{{"warehouse_id", wh2_}}), Names{"CLOUD-1/云端客户"});
  EXPECT_EQ(names(Json{{"status", "expired"}}), Names{flat_row});
  EXPECT_EQ(names(Json{{"keyword", "鲜果"}}), Names{flat_row});
  EXPECT_EQ(names(Json{{"keyword", "CLOUD"}}), Names{"CLOUD-1/云端客户"});
  EXPECT_EQ(names(Json{{"keyword", "云端"}}), Names{});  // the cloud's name is not searched
  EXPECT_EQ(names(Json{{"keyword", "_"}}), Names{});     // a wildcard matches itself only
}

// Exactly 1e12 is accepted by the save. A stored rate pushed beyond the bound by hand stops
// generation with its own message, and nothing is inserted.
TEST_F(LeaseTest, AtTheBoundALeaseIsKeptAndAStoredOneBeyondItBillsNothing) {
  EXPECT_TRUE(action("SaveLease", Json{{"partner_id", tenant_}, {"fee_mode", "flat"}, {"rate", 1e12}}).success);
  const auto stored = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-01-31"}});
  exec("UPDATE wh_lease SET rate = 1e308 WHERE id = ?", {stored});
  EXPECT_EQ(action("GenerateLeaseBills", Json{{"lease_id", stored}}).message, "租约金额超出允许范围，请先修改租约");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_lease_bill WHERE lease_id = ?", {stored}).as_int(), 0);
}

TEST_F(LeaseTest, NumbersDrawnInOneSecondStayUnique) {
  ScopedTimeZone tz{"CST-8"};
  // 2025-03-01 02:00 UTC is 10:00:00 in CST-8, which gives the number LS20250301100000.
  ScopedClock clock{[] { return std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{2}; }};
  const Json blank = {{"partner_id", tenant_}, {"fee_mode", "by_month"}, {"lease_no", "  "}};
  const Json bare = {{"partner_id", tenant_}, {"fee_mode", "by_month"}};
  // Three leases in one second: the second and third number follow the first.
  for (const auto& [sent, number] : {std::pair{blank, "LS20250301100000"}, std::pair{bare, "LS20250301100000-2"},
                                     std::pair{bare, "LS20250301100000-3"}}) {
    auto saved = action("SaveLease", sent);
    ASSERT_TRUE(saved.success) << saved.message;
    EXPECT_EQ(saved.data["lease_no"], number);
    EXPECT_EQ(scalar("SELECT lease_no FROM wh_lease WHERE id = ?", {saved.data["id"].get<std::int64_t>()}).as_text(),
              number);
  }
  // A number given by the caller that a lease already has is refused in words.
  Json taken = bare;
  taken["lease_no"] = "LS20250301100000-2";
  auto refused = action("SaveLease", taken);
  // The refusal answer holds only success and message, with no data key.
  EXPECT_EQ(Json(refused), (Json{{"success", false}, {"message", "租约编号已存在：LS20250301100000-2"}}));
  // Only the three leases drawn above exist; the refused save added none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_lease").as_int(), 3);
}

TEST_F(LeaseTest, DeletionAndTermination) {
  const auto billed = lease({{"start_date", "2025-01-01"}, {"end_date", "2025-01-31"}});
  ASSERT_TRUE(generate(billed).success);
  // A lease that already has bills cannot be deleted, only terminated.
  EXPECT_EQ(action("DeleteLease", Json{{"id", billed}}).message, "该租约已生成账单,不能删除(可改为终止)");
  auto terminated = action("TerminateLease", Json{{"id", billed}});
  EXPECT_TRUE(terminated.success);
  EXPECT_EQ(terminated.message, "租约已终止");
  EXPECT_EQ(scalar("SELECT status FROM wh_lease WHERE id = ?", {billed}).as_text(), "terminated");
  // Terminating an unknown id answers the same text as a real termination.
  EXPECT_EQ(action("TerminateLease", Json{{"id", 999}}).message, "租约已终止");
  EXPECT_EQ(action("TerminateLease", Json::object()).message, "缺少 ID");
  EXPECT_EQ(action("DeleteLease", Json::object()).message, "缺少 ID");

  const auto unbilled = lease(Json::object());
  auto deleted = action("DeleteLease", Json{{"id", unbilled}});
  EXPECT_TRUE(deleted.success);
  EXPECT_EQ(deleted.message, "已删除");
  // Deleting an id that is already gone still answers the deleted text.
  EXPECT_EQ(action("DeleteLease", Json{{"id", unbilled}}).message, "已删除");
  // Only the billed lease remains.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_lease").as_int(), 1);

  // A count of bills that cannot be made never lets the deletion go on.
  exec("ALTER TABLE wh_lease_bill RENAME TO wh_lease_bill_away");
  auto blind = action("DeleteLease", Json{{"id", billed}});
  EXPECT_FALSE(blind.success);
  EXPECT_NE(blind.message.find("no such table: wh_lease_bill"), std::string::npos) << blind.message;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_lease WHERE id = ?", {billed}).as_int(), 1);
}

}  // namespace
}  // namespace orlu::testing
