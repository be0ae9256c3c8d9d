#pragma once
// The open book of OpenBookTest with the master-data operations bound, for
// tests that call them as the interface does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "base/tasks.h"
#include "db/database.h"
#include "support/book_fixture.h"

namespace orlu::testing {

class MasterDataTest : public OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    register_master_data_bindings(app_, table_);
  }
  void TearDown() override {
    process_tasks().wait_idle();  // contact offers still under way
    OpenBookTest::TearDown();
  }

  // Binds the operations of one more area beside the master-data ones.
  void bind_area(void (*register_area)(App&, BindingTable&)) { register_area(app_, table_); }
  bool bound(const std::string& name) const { return table_.contains(name); }

  // Calls a bound operation as the interface does; the answer as JSON.
  Json call(const std::string& name, Json args = Json::array()) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }
  // The first column of the first row as an integer, 0 when there is none.
  std::int64_t scalar(const std::string& sql, const db::Params& params = {}) {
    auto row = db().QueryRow(sql, params);
    EXPECT_TRUE(row) << sql << ": " << (row ? "" : row.error().message);
    return row && *row ? (*row)->get_int(0) : 0;
  }
  // Maps a local row to a cloud id, as master-data synchronisation does.
  void map_to_cloud(const std::string& table, std::int64_t local_id, std::int64_t cloud_id) {
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES (?, ?, ?)", {table, cloud_id, local_id});
  }

  // A product row with the given category and brand; `deleted` puts it in the recycle bin.
  std::int64_t add_product(const std::string& code, std::int64_t category_id, std::int64_t brand_id,
                           bool deleted = false, const std::string& unit = "个") {
    return exec("INSERT INTO product (code, name, category_id, brand_id, unit, deleted_at) VALUES (?, ?, ?, ?, ?, ?)",
                {code, "商品" + code, category_id, brand_id, unit, deleted ? "2026-01-02 03:04:05" : ""});
  }

 private:
  App app_{AppOptions{}};
  BindingTable table_;
};

}  // namespace orlu::testing
