/*
 * Gives the report tests a ReportTest fixture whose helpers write rows straight into the book's
 * tables with exec, past any business rules. Each helper hands back what exec returns, and the
 * tests use that as the new row's id when they call later helpers such as purchase_line or
 * payment. plan shows how the database would run a query, so tests can check which indexes it
 * picks.
 */
#pragma once
// A book with raw rows for the report tests: orders, lines, payments and
// stock written straight into the tables, as any state of a book may hold them.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::testing {

class ReportTest : public OpenBookTest {
 protected:
  // Every product gets the unit '个' and the name "name-" plus its code, so product "A" is named
  // "name-A".
  std::int64_t product(const std::string& code, std::int64_t category = 0, const std::string& deleted_at = "") {
    return exec("INSERT INTO product (code, name, category_id, unit, deleted_at) VALUES (?, ?, ?, '个', ?)",
                {code, "name-" + code, category, deleted_at});
  }
  std::int64_t partner(const std::string& name) { return exec("INSERT INTO partner (name) VALUES (?)", {name}); }
  std::int64_t purchase(const std::string& date, double total, double qty = 0, std::int64_t supplier = 0,
                        std::int64_t warehouse = 1, double paid = 0, int audit = 1) {
    // The order number is 'P' plus one more than the current row count, so the third purchase into
    // an empty table gets P3. By default an order is audited (audit 1), sits in warehouse 1, has
    // no supplier (0) and has nothing paid.
    return exec(
        "INSERT INTO purchase_order (order_no, order_date, total_amount, total_qty, supplier_id, warehouse_id, "
        "paid_amount, audit_status) VALUES ('P' || (SELECT COUNT(*) + 1 FROM purchase_order), ?, ?, ?, ?, ?, ?, ?)",
        {date, total, qty, supplier, warehouse, paid, audit});
  }
  std::int64_t sale(const std::string& date, double total, double qty = 0, std::int64_t customer = 0,
                    std::int64_t warehouse = 1, double paid = 0, int audit = 1, const std::string& remark = "") {
    // Numbered like purchase but with an 'S' prefix; remark is stored as given, so a test can set
    // the source text of an order.
    return exec(
        "INSERT INTO sales_order (order_no, order_date, total_amount, total_qty, customer_id, warehouse_id, "
        "paid_amount, audit_status, remark) VALUES ('S' || (SELECT COUNT(*) + 1 FROM sales_order), ?, ?, ?, ?, ?, ?, "
        "?, ?)",
        {date, total, qty, customer, warehouse, paid, audit, remark});
  }
  // Price is always 0 and amount is taken as given; factor is a db::Value, so a test can store 0
  // or a box size such as 12.
  void purchase_line(std::int64_t order, std::int64_t product_id, double qty, double amount, db::Value factor = 1) {
    exec(
        "INSERT INTO purchase_order_item (order_id, product_id, quantity, price, amount, unit_factor) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        {order, product_id, qty, amount, factor});
  }
  void sale_line(std::int64_t order, std::int64_t product_id, double qty, double amount, db::Value factor = 1) {
    exec(
        "INSERT INTO sales_order_item (order_id, product_id, quantity, price, amount, unit_factor) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        {order, product_id, qty, amount, factor});
  }
  // method is a db::Value, so a test can pass nullptr for a payment with no method at all.
  void payment(const std::string& biz_type, std::int64_t order, double amount, const std::string& date,
               db::Value method = "cash") {
    exec("INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date) VALUES (?, ?, ?, ?, ?)",
         {biz_type, order, amount, method, date});
  }
  void stock(std::int64_t product_id, std::int64_t warehouse, double qty, double cost) {
    // OR REPLACE lets a later call overwrite a row that conflicts on the table's keys instead of
    // failing.
    exec("INSERT OR REPLACE INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
         {product_id, warehouse, qty, cost});
  }
  void salesman(std::int64_t order, std::int64_t member, const std::string& name, db::Value share) {
    exec("INSERT INTO sales_order_salesman (order_id, member_id, member_name, share_percent) VALUES (?, ?, ?, ?)",
         {order, member, name, share});
  }
  // The query plan of `sql`, one step a line.
  std::string plan(std::string_view sql, const db::Params& params) {
    std::string text;
    auto rows = db().Query("EXPLAIN QUERY PLAN " + std::string(sql), params);
    // A failed plan query marks the test failed but still returns empty text, so a caller's check
    // for an index name fails as well.
    EXPECT_TRUE(rows) << (rows ? "" : rows.error().message);
    if (rows) {
      for (const auto& r : *rows) text += r.get_text("detail") + "\n";
    }
    return text;
  }
};

}  // namespace orlu::testing
