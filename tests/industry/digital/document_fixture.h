#pragma once
// A digital book with the probes the document tests share: products with
// chosen ids, stock rows, the journal of one document and the register row
// of a serial number.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "base/clock.h"
#include "base/json.h"
#include "industry/digital/actions.h"
#include "industry/digital/digital_fixture.h"

namespace orlu::testing {

class DigitalDocumentTest : public DigitalBookTest {
 protected:
  PsiResult call(const std::string& action, const Json& params) {
    return module_action_answer(industry::digital::handle_action(db(), action, params.dump()));
  }
  PsiResult call(const std::string& action, const std::string& params) {
    return module_action_answer(industry::digital::handle_action(db(), action, params));
  }
  PsiResult call(const std::string& action, const char* params) {
    return module_action_answer(industry::digital::handle_action(db(), action, params));
  }

  void product(std::int64_t id, const std::string& name, double sale_price = 0) {
    exec("INSERT INTO product (id, code, name, sale_price) VALUES (?, ?, ?, ?)", {id, name, name, sale_price});
  }
  std::int64_t customer(const std::string& name) {
    return exec("INSERT INTO partner (code, name) VALUES (?, ?)", {name, name});
  }
  // The journal rows of the whole book as "type doc product/warehouse direction/quantity/price".
  std::vector<std::string> journal() {
    std::vector<std::string> out;
    auto rows = db().Query(
        "SELECT biz_type, biz_id, product_id, warehouse_id, direction, quantity, price FROM stock_log ORDER BY id");
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) {
        out.push_back(fmt::format("{} {} {}/{} {}/{:g}/{:g}", r.get_text(0), r.get_int(1), r.get_int(2), r.get_int(3),
                                  r.get_int(4), r.get_double(5), r.get_double(6)));
      }
    }
    return out;
  }
  void serial(const std::string& sn, std::int64_t product_id, const std::string& status, std::int64_t warehouse_id) {
    exec("INSERT INTO sn_tracking (product_id, sn, status, warehouse_id) VALUES (?, ?, ?, ?)",
         {product_id, sn, status, warehouse_id});
  }
  // "status|warehouse|assembly order|disassembly order" of a registered number.
  std::string serial_of(const std::string& sn) {
    return scalar(
               "SELECT status || '|' || warehouse_id || '|' || assembly_order_id || '|' || disassembly_order_id "
               "FROM sn_tracking WHERE sn = ?",
               {sn})
        .as_text();
  }
  std::int64_t count(const std::string& table) {
    return scalar(fmt::format("SELECT COUNT(*) FROM {}", table)).as_int();
  }
  // Makes every insert into `table` whose `column` equals `value` fail.
  void refuse_inserts(const std::string& table, const std::string& column, const std::string& value) {
    exec(
        fmt::format("CREATE TRIGGER refuse_{0} BEFORE INSERT ON {0} WHEN NEW.{1} = '{2}' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
                    table, column, value));
  }

  ScopedTimeZone tz_{"CST-8"};
  // Local noon of 15 March 2026.
  ScopedClock clock_{[] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 15} + std::chrono::hours{4}; }};
};

}  // namespace orlu::testing
