#pragma once
// A fresh eyewear book with helpers for lens products, SKUs, SKU stock and
// storage boxes, and a call of a module action by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/module_action_answer.h"
#include "base/json.h"
#include "books/current_book.h"
#include "db/database.h"
#include "industry/eyewear/actions.h"
#include "industry/eyewear/eyewear_book_fixture.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {

class LensBookTest : public EyewearBookTest {
 protected:
  PsiResult call(const std::string& action, const std::string& params) {
    return module_action_answer(handle_action(*db_, action, params));
  }
  // The data of an action that must succeed.
  Json data_of(const std::string& action, const Json& params) {
    auto out = call(action, to_text(params));
    EXPECT_TRUE(out.success) << action << ": " << out.message;
    return out.data;
  }

  std::int64_t product(const std::string& name) {
    return exec("INSERT INTO product (code, name) VALUES (?, ?)", {"T-" + name, name});
  }
  std::int64_t sku(std::int64_t product_id, const std::string& sph, const std::string& cyl, int status = 1,
                   const std::string& expiry = "", const std::string& batch = "") {
    return exec(
        "INSERT INTO product_sku (product_id, attr1_name, attr1_value, attr2_name, attr2_value, status, "
        "expiry_date, batch_no, sale_price) VALUES (?, 'SPH', ?, 'CYL', ?, ?, ?, ?, 100)",
        {product_id, sph, cyl, status, expiry, batch});
  }
  void stock(std::int64_t sku_id, std::int64_t warehouse_id, double quantity) {
    exec(
        "INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) "
        "SELECT product_id, id, ?, ? FROM product_sku WHERE id = ?",
        {warehouse_id, quantity, sku_id});
  }
  // A location under `parent_path` ("/" for a root); answers its id.
  std::int64_t location(const std::string& name, const std::string& parent_path, std::int64_t bound_sku = 0) {
    auto id = exec("INSERT INTO wh_location (warehouse_id, node_type, name, bound_sku_id) VALUES (1, 'box', ?, ?)",
                   {name, bound_sku});
    exec("UPDATE wh_location SET path = ? WHERE id = ?", {parent_path + std::to_string(id) + "/", id});
    return id;
  }
};

}  // namespace orlu::industry::eyewear
