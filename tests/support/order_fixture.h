#pragma once
// Helpers for tests of purchase and sales orders on an open book: master
// rows, stock rows, order records and reads of the stock and journal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/psi_result.h"
#include "core/documents/change_outcome.h"
#include "core/orders/order_records.h"
#include "support/book_cloud_fixture.h"
#include "support/book_fixture.h"

namespace orlu::testing {

// Makes an order line: purchase_line(product, quantity, price[, factor[, amount]]).
template <class Line>
struct LineMaker {
  Line operator()(std::int64_t product_id, double quantity, double price, double factor = 1, double amount = 0) const {
    Line line;
    line.product_id = product_id;
    line.quantity = quantity;
    line.price = price;
    line.unit_factor = factor;
    line.amount = amount;
    return line;
  }
};
inline constexpr LineMaker<core::PsiPurchaseOrderItem> purchase_line{};
inline constexpr LineMaker<core::PsiSalesOrderItem> sales_line{};

// Makes an order of a warehouse and lines: sales_order(warehouse, {sales_line(...)}).
template <class Order>
struct OrderMaker {
  using Line = typename decltype(Order::items)::value_type::value_type;
  Order operator()(std::int64_t warehouse_id, std::vector<Line> items) const {
    Order order;
    order.warehouse_id = warehouse_id;
    order.items = std::move(items);
    return order;
  }
};
inline constexpr OrderMaker<core::PsiPurchaseOrder> purchase_order{};
inline constexpr OrderMaker<core::PsiSalesOrder> sales_order{};

template <class Base>
class WithOrders : public Base {
 protected:
  // A warehouse; `is_default` 1 makes it the book's default in place of the seeded one.
  std::int64_t add_warehouse(const std::string& name, int is_default = 0) {
    if (is_default == 1) this->exec("UPDATE warehouse SET is_default = 0");
    return this->exec("INSERT INTO warehouse (name, is_default) VALUES (?, ?)", {name, is_default});
  }
  std::int64_t add_product(const std::string& name, int track_stock = 1) {
    return this->exec("INSERT INTO product (code, name, track_stock) VALUES (?, ?, ?)",
                      {"C-" + name, name, track_stock});
  }
  std::int64_t add_member(const std::string& name, double paid_before = 0) {
    return this->exec("INSERT INTO vip_member (member_no, name, total_spent) VALUES (?, ?, ?)",
                      {"M-" + name, name, paid_before});
  }
  void set_stock(std::int64_t product_id, std::int64_t warehouse_id, double quantity, double cost) {
    this->exec("INSERT OR REPLACE INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
               {product_id, warehouse_id, quantity, cost});
  }
  double stock_qty(std::int64_t product_id, std::int64_t warehouse_id) {
    return this
        ->scalar("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?", {product_id, warehouse_id})
        .as_double();
  }
  double stock_cost(std::int64_t product_id, std::int64_t warehouse_id) {
    return this
        ->scalar("SELECT cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?", {product_id, warehouse_id})
        .as_double();
  }
  std::int64_t count(const std::string& sql, const db::Params& params = {}) {
    return this->scalar(sql, params).as_int();
  }
  // The id of a saved order; fails the test when the save failed.
  template <class Order>
  static std::int64_t saved_id(const Result<core::Saved<Order>>& r) {
    EXPECT_TRUE(r) << user_text(r.error());
    return r ? r->row.id : 0;
  }
  // The follow-ups' warnings of a committed change ("" or "；…"); fails the
  // test when the change failed.
  static std::string warnings_of(const Result<core::Committed>& r) {
    EXPECT_TRUE(r) << user_text(r.error());
    return r ? r->warnings : std::string();
  }
};

class OrderBookTest : public WithOrders<OpenBookTest> {};
class OrderCloudTest : public WithOrders<OpenBookCloudTest> {};

}  // namespace orlu::testing
