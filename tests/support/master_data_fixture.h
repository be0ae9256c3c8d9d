#pragma once
// A fresh book, created and opened as the program does and published as the
// open book, for tests of master-data operations. The configuration folder
// is a fresh temporary one as well, so log lines stay inside the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "base/tasks.h"
#include "books/book_schema.h"
#include "books/current_book.h"
#include "db/database.h"
#include "industry/registry.h"
#include "test_support.h"

namespace orlu::testing {

class MasterDataTest : public ConfigFolderTest {
 protected:
  void SetUp() override {
    ConfigFolderTest::SetUp();
    industry::register_builtin_modules();
    std::string path = (root() / "book.db").string();
    auto created = books::psiInitDatabase(path, "测试公司", "general");
    ASSERT_TRUE(created) << created.error().message;
    auto opened = db::Database::Open(path);
    ASSERT_TRUE(opened) << opened.error().message;
    db_ = *opened;
    books::psiMigrateDB(*db_, "general");
    books::publishCurrentBook(1, db_);
    register_master_data_bindings(app_, table_);
  }

  void TearDown() override {
    process_tasks().wait_idle();  // contact offers still under way
    if (auto db = books::takeCurrentBook()) db->Close();
    db_.reset();
    ConfigFolderTest::TearDown();
  }

  db::Database& db() { return *db_; }

  // Calls a bound operation as the interface does; the answer as JSON.
  Json call(const std::string& name, Json args = Json::array()) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  // Runs a statement that must succeed; answers the new row id.
  std::int64_t exec(const std::string& sql, const db::Params& params = {}) {
    auto r = db_->Exec(sql, params);
    EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
    return r ? r->last_insert_id : 0;
  }

  // The first column of the first row as an integer, 0 when there is none.
  std::int64_t scalar(const std::string& sql, const db::Params& params = {}) {
    auto row = db_->QueryRow(sql, params);
    EXPECT_TRUE(row) << sql << ": " << (row ? "" : row.error().message);
    return row && *row ? (*row)->Int(0) : 0;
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
  std::shared_ptr<db::Database> db_;
};

}  // namespace orlu::testing
