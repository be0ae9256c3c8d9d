#pragma once
// An open book with products, warehouses, batches and documents made by
// plain statements, for the batch/expiry actions and hooks. Today is
// 2024-05-15 in the local time zone.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "base/clock.h"
#include "industry/batchexp/actions.h"
#include "support/book_fixture.h"

namespace orlu::testing {

// A test of fixture `Base` (OpenBookTest or one made from it) with the
// batch helpers.
template <class Base>
class WithBatches : public Base {
 protected:
  std::int64_t product(const std::string& name, const std::string& code = "") {
    return this->exec("INSERT INTO product (code, name) VALUES (?, ?)", {code.empty() ? name : code, name});
  }
  std::int64_t warehouse(const std::string& name) {
    return this->exec("INSERT INTO warehouse (name) VALUES (?)", {name});
  }
  void enrol(std::int64_t product_id, std::int64_t shelf_life_days = 0) {
    this->exec("INSERT INTO batch_product (product_id, shelf_life_days) VALUES (?, ?)", {product_id, shelf_life_days});
  }
  void set_config(const std::string& key, const std::string& value) {
    this->exec("INSERT OR REPLACE INTO batch_config (key, value) VALUES (?, ?)", {key, value});
  }
  std::int64_t batch(std::int64_t product_id, std::int64_t warehouse_id, const std::string& batch_no,
                     const std::string& expire_date, double quantity, const std::string& prod_date = "") {
    return this->exec(
        "INSERT INTO stock_batch (product_id, warehouse_id, batch_no, prod_date, expire_date, quantity) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {product_id, warehouse_id, batch_no, prod_date, expire_date, quantity});
  }
  double batch_qty(std::int64_t product_id, std::int64_t warehouse_id, const std::string& batch_no) {
    auto row = this->db().QueryRow(
        "SELECT quantity FROM stock_batch WHERE product_id = ? AND warehouse_id = ? AND batch_no = ?",
        {product_id, warehouse_id, batch_no});
    EXPECT_TRUE(row && *row) << "no batch " << batch_no;
    return row && *row ? (*row)->get_double(0) : -9999;
  }
  std::int64_t rows_in(const std::string& table) { return this->scalar("SELECT COUNT(*) FROM " + table).as_int(); }

  struct Line {
    std::int64_t product_id = 0;
    double quantity = 0;
    double price = 0;
    double unit_factor = 1;
  };
  // A purchase or sales order ("purchase_order" / "sales_order") with its
  // lines; answers the order id and fills `line_ids`.
  std::int64_t order(const std::string& table, std::int64_t warehouse_id, const std::string& date,
                     const std::vector<Line>& lines, std::vector<std::int64_t>* line_ids = nullptr) {
    auto id = this->exec("INSERT INTO " + table + " (order_no, warehouse_id, order_date) VALUES (?, ?, ?)",
                         {table + std::to_string(++orders_), warehouse_id, date});
    for (const auto& l : lines) {
      auto line = this->exec("INSERT INTO " + table +
                                 "_item (order_id, product_id, quantity, price, unit_factor) "
                                 "VALUES (?, ?, ?, ?, ?)",
                             {id, l.product_id, l.quantity, l.price, l.unit_factor});
      if (line_ids) line_ids->push_back(line);
    }
    return id;
  }

  PsiResult action(const std::string& name, const std::string& params = "{}") {
    return module_action_answer(industry::batchexp::handle_action(this->db(), name, params));
  }

 private:
  int orders_ = 0;
  // Today is 2024-05-15: noon in a time zone 8 hours east of UTC.
  ScopedTimeZone tz_{"CST-8"};
  ScopedClock clock_{[] { return std::chrono::sys_days{std::chrono::year{2024} / 5 / 15} + std::chrono::hours{4}; }};
};

class BatchTest : public WithBatches<OpenBookTest> {};

}  // namespace orlu::testing
