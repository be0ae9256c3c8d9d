#pragma once
// A fresh eyewear book published as the open book in a fresh configuration
// folder, closed again after each test, with plain statements on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "books/current_book.h"
#include "db/database.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {

class EyewearBookTest : public orlu::testing::ConfigFolderTest {
 protected:
  void SetUp() override {
    ConfigFolderTest::SetUp();
    db_ = orlu::testing::publish_fresh_book(root() / "eyewear.db", "eyewear");
    ASSERT_TRUE(db_);
  }
  void TearDown() override {
    orlu::testing::close_published_book();
    db_.reset();
    books::set_current_industry("general");
    ConfigFolderTest::TearDown();
  }

  db::Database& db() { return *db_; }

  std::int64_t exec(std::string_view sql, const db::Params& params = {}) {
    auto done = db_->Exec(sql, params);
    EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().message);
    return done ? done->last_insert_id : 0;
  }
  db::Value scalar(std::string_view sql, const db::Params& params = {}) {
    auto row = db_->QueryRow(sql, params);
    EXPECT_TRUE(row && *row) << sql << ": " << (row ? "no row" : row.error().message);
    return row && *row ? (*row)->at(0) : db::Value();
  }

  std::shared_ptr<db::Database> db_;
};

}  // namespace orlu::industry::eyewear
