#pragma once
// A fresh digital book, made and opened as the application does, published
// as the open book for one test.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/database.h"
#include "support/book_fixture.h"
#include "test_support.h"

namespace orlu::testing {

class DigitalBookTest : public ConfigFolderTest {
 protected:
  void SetUp() override {
    ConfigFolderTest::SetUp();
    db_ = publish_fresh_book(root() / "digital.db", "digital");
    ASSERT_TRUE(db_);
  }
  void TearDown() override {
    close_published_book();
    db_.reset();
    ConfigFolderTest::TearDown();
  }

  db::Database& db() { return *db_; }
  const std::shared_ptr<db::Database>& db_handle() const { return db_; }

  // Runs one statement that must succeed; answers the new row id.
  std::int64_t exec(std::string_view sql, const db::Params& params = {}) {
    auto done = db_->Exec(sql, params);
    EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().message);
    return done ? done->last_insert_id : 0;
  }
  // The first column of the first row, or NULL when there is none.
  db::Value scalar(std::string_view sql, const db::Params& params = {}) {
    auto row = db_->QueryRow(sql, params);
    EXPECT_TRUE(row) << sql << ": " << (row ? "" : row.error().message);
    return row && *row ? (*row)->at(0) : db::Value();
  }

  // A stock row of the pair.
  void stock_row(std::int64_t product_id, std::int64_t warehouse_id, double quantity, double cost) {
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
         {product_id, warehouse_id, quantity, cost});
  }
  // "quantity@cost" of the pair, or "none".
  std::string stock_of(std::int64_t product_id, std::int64_t warehouse_id) {
    auto row = db().QueryRow("SELECT quantity, cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                             {product_id, warehouse_id});
    if (!row || !*row) return "none";
    return fmt::format("{:g}@{:.2f}", (*row)->get_double(0), (*row)->get_double(1));
  }

 private:
  std::shared_ptr<db::Database> db_;
};

}  // namespace orlu::testing
