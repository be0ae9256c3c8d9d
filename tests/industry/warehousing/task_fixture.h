/*
 * Test base for pick-list and putaway-task tests, built on LocationTreeTest. SetUp builds the
 * location tree, creates the SKU and processing-order tables, inserts two products, and installs a
 * clock that starts at 1 February 2027 and advances a second on each reading. The helpers insert
 * SKUs, bindings and stock rows in wh1_, and render stock rows in one text form so that expected
 * lists compare directly. ok and refusal wrap action for an expected success or failure, and
 * twice_at_once runs one call on two threads released together. TearDown drops the clock before
 * the base fixture tears down.
 */
#pragma once
// The location tree of LocationTreeTest with what pick lists and putaway
// tasks read: products, the SKU table and the processing orders of eyewear
// books, bindings and location-stock rows, and a clock that moves one
// second at every reading, so that every document gets a number of its own.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "industry/warehousing/location_fixture.h"

namespace orlu::testing {

class TaskTest : public LocationTreeTest {
 protected:
  void SetUp() override {
    LocationTreeTest::SetUp();
    // fetch_add gives each reading the next second: the first is 2027-02-01 00:00:00, the second
    // 00:00:01. The counter is atomic because twice_at_once reads the clock from two threads.
    clock_ = std::make_unique<ScopedClock>([this] {
      return SystemTime{std::chrono::sys_days{std::chrono::year{2027} / 2 / 1}} +
             std::chrono::seconds(ticks_.fetch_add(1));
    });
    make_tree();
    exec(
        "CREATE TABLE product_sku (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
        "attr1_value TEXT NOT NULL, attr2_value TEXT DEFAULT '', attr3_value TEXT DEFAULT '', barcode TEXT DEFAULT "
        "'')");
    exec(
        "CREATE TABLE processing_order (id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL, "
        "status TEXT DEFAULT 'pending')");
    // sku_id defaults to 0 and quantity to 1, so items may leave them out.
    exec(
        "CREATE TABLE processing_order_item (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL, "
        "product_id INTEGER NOT NULL, sku_id INTEGER DEFAULT 0, quantity REAL DEFAULT 1)");
    apple_ = product("P-APPLE", "苹果");
    pear_ = product("P-PEAR", "梨");
  }
  void TearDown() override {
    clock_.reset();
    LocationTreeTest::TearDown();
  }

  std::int64_t product(const std::string& code, const std::string& name) {
    return exec("INSERT INTO product (code, name) VALUES (?, ?)", {code, name});
  }
  std::int64_t sku(std::int64_t product_id, const std::string& attr1, const std::string& attr2 = "",
                   const std::string& barcode = "") {
    return exec("INSERT INTO product_sku (product_id, attr1_value, attr2_value, barcode) VALUES (?, ?, ?, ?)",
                {product_id, attr1, attr2, barcode});
  }
  // A sku_id of 0, the default, binds the cell to the product alone.
  void bind(std::int64_t cell, std::int64_t product_id, std::int64_t sku_id = 0) {
    exec("UPDATE wh_location SET bound_product_id = ?, bound_sku_id = ? WHERE id = ?", {product_id, sku_id, cell});
  }
  // Every row goes into wh1_. Batch and expiry default to empty text, not null.
  void stock(std::int64_t product_id, std::int64_t cell, double quantity, const std::string& batch = "",
             const std::string& expire = "", std::int64_t sku_id = 0) {
    exec(
        "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, expire_date, "
        "quantity) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {product_id, sku_id, wh1_, cell, batch, expire, quantity});
  }
  // Every location-stock row as "product/sku@cell[batch]=quantity", by id.
  std::vector<std::string> stock_rows() {
    // Ordered by id, so the list follows insertion order and an expected list must too.
    auto rows =
        db().Query("SELECT product_id, sku_id, location_id, batch_no, quantity FROM wh_location_stock ORDER BY id");
    EXPECT_TRUE(rows.has_value());
    std::vector<std::string> out;
    for (const auto& r : *rows) {
      out.push_back(
          fmt::format("{}/{}@{}[{}]={}", r.get_int(0), r.get_int(1), r.get_int(2), r.get_text(3), r.get_double(4)));
    }
    return out;
  }
  // Uses the same format as stock_rows, but takes sku last. For example, stock_row(5, 12, 3.5)
  // gives "5/0@12[]=3.5".
  static std::string stock_row(std::int64_t product, std::int64_t cell, double qty, const std::string& batch = "",
                               std::int64_t sku = 0) {
    return fmt::format("{}/{}@{}[{}]={}", product, sku, cell, batch, qty);
  }
  static Json item(std::int64_t product, double qty, std::int64_t sku = 0) {
    return Json{{"product_id", product}, {"sku_id", sku}, {"quantity", qty}};
  }
  // The table name is concatenated into the SQL, so only fixture table names belong here.
  std::int64_t count(const std::string& table) { return scalar("SELECT COUNT(*) FROM " + table).as_int(); }

  // A successful action's data; a failed one fails the test.
  Json ok(const std::string& name, const Json& params) {
    auto r = action(name, params);
    EXPECT_TRUE(r.success) << name << ": " << r.message;
    return r.data;
  }
  // Expects a failure and returns its message for the test to compare.
  std::string refusal(const std::string& name, const Json& params) {
    auto r = action(name, params);
    EXPECT_FALSE(r.success) << name;
    return r.message;
  }

  // The answers of `call` run twice at the same moment on two threads.
  std::pair<PsiResult, PsiResult> twice_at_once(const std::function<PsiResult()>& call) {
    // The latch holds each thread until both have arrived, so the two calls start together. Both
    // joins finish before answers is returned, because the threads write into it by reference.
    std::latch start(2);
    std::pair<PsiResult, PsiResult> answers;
    std::thread t1([&] {
      start.arrive_and_wait();
      answers.first = call();
    });
    std::thread t2([&] {
      start.arrive_and_wait();
      answers.second = call();
    });
    t1.join();
    t2.join();
    return answers;
  }

  // Seconds handed out so far by the fixture clock.
  std::atomic<std::int64_t> ticks_{0};
  std::unique_ptr<ScopedClock> clock_;
  std::int64_t apple_ = 0;
  std::int64_t pear_ = 0;
};

}  // namespace orlu::testing
