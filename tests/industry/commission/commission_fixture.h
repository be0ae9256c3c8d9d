#pragma once
// Helpers for the commission tests: participants, rules and sales orders
// written by plain statements, and the module's actions. Today is 2024-03-20
// in the local time zone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "base/clock.h"
#include "industry/commission/actions.h"
#include "support/order_fixture.h"

namespace orlu::testing {

template <class Base>
class WithCommission : public WithOrders<Base> {
 protected:
  PsiResult action(const std::string& name, const Json& params = Json::object()) {
    return module_action_answer(industry::commission::handle_action(this->db(), name, params.dump()));
  }
  void staff(std::int64_t member_id, const std::string& name, int status = 1) {
    this->exec("INSERT OR REPLACE INTO commission_staff (member_id, member_name, status) VALUES (?, ?, ?)",
               {member_id, name, status});
  }
  // A rule saved through its action, active unless `fields` says otherwise;
  // answers its id.
  std::int64_t rule(Json fields) {
    Json r = {{"name", "方案"},      {"base_type", "amount"}, {"calc_type", "percent"},
              {"scope_type", "all"}, {"staff_scope", "all"},  {"status", 1}};
    r.update(fields);
    PsiResult saved = action("SaveCommissionRule", r);
    EXPECT_TRUE(saved.success) << saved.message;
    return saved.success ? saved.data.value("id", std::int64_t{0}) : 0;
  }

  struct Line {
    std::int64_t product_id = 0;
    double quantity = 1;
    double amount = 0;
  };
  struct Salesman {
    std::int64_t member_id = 0;
    std::string name;
    double share = 100;
  };
  // An approved sales order of `date` with its lines and salesmen; `line_ids`
  // gets the ids of its lines.
  std::int64_t order(const std::vector<Line>& lines, const std::vector<Salesman>& salesmen, double total = -1,
                     double paid = 0, const std::string& date = "2024-03-15",
                     std::vector<std::int64_t>* line_ids = nullptr) {
    if (total < 0) {
      total = 0;
      for (const auto& l : lines) total += l.amount;
    }
    auto id = this->exec(
        "INSERT INTO sales_order (order_no, warehouse_id, order_date, total_amount, paid_amount, audit_status) "
        "VALUES (?, 1, ?, ?, ?, 1)",
        {"SO-" + std::to_string(++orders_), date, total, paid});
    for (const auto& l : lines) {
      auto line = this->exec(
          "INSERT INTO sales_order_item (order_id, product_id, quantity, price, amount, unit_factor) "
          "VALUES (?, ?, ?, 0, ?, 1)",
          {id, l.product_id, l.quantity, l.amount});
      if (line_ids) line_ids->push_back(line);
    }
    for (const auto& s : salesmen) {
      this->exec(
          "INSERT INTO sales_order_salesman (order_id, member_id, member_name, share_percent) "
          "VALUES (?, ?, ?, ?)",
          {id, s.member_id, s.name, s.share});
    }
    return id;
  }

  // One commission row as (member, base, rate, amount, status).
  struct Rec {
    std::int64_t member_id = 0;
    double base = 0;
    double rate = 0;
    double amount = 0;
    std::int64_t status = 0;
    friend bool operator==(const Rec&, const Rec&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Rec& r) {
      return os << "{" << r.member_id << ", " << r.base << ", " << r.rate << ", " << r.amount << ", " << r.status
                << "}";
    }
  };
  std::vector<Rec> records(std::int64_t order_id) {
    std::vector<Rec> list;
    auto rows = this->db().Query(
        "SELECT member_id, base_amount, rate, amount, status FROM commission_record WHERE order_id = ? ORDER BY id",
        {order_id});
    EXPECT_TRUE(rows.has_value());
    if (!rows) return list;
    for (const auto& r : *rows) {
      list.push_back({r.get_int(0), r.get_double(1), r.get_double(2), r.get_double(3), r.get_int(4)});
    }
    return list;
  }
  // The order's commission, open and settled together.
  double order_total(std::int64_t order_id) {
    return this->scalar("SELECT COALESCE(SUM(amount), 0) FROM commission_record WHERE order_id = ?", {order_id})
        .as_double();
  }

 private:
  int orders_ = 0;
  ScopedTimeZone tz_{"CST-8"};
  // Today is 2024-03-20: noon in a time zone 8 hours east of UTC.
  ScopedClock clock_{[] { return std::chrono::sys_days{std::chrono::year{2024} / 3 / 20} + std::chrono::hours{4}; }};
};

class CommissionTest : public WithCommission<OpenBookTest> {};
class CommissionCloudTest : public WithCommission<OpenBookCloudTest> {};

}  // namespace orlu::testing
