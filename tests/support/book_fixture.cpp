#include "support/book_fixture.h"

#include "books/book_schema.h"
#include "books/current_book.h"
#include "industry/registry.h"

namespace orlu::testing {

void OpenBookTest::SetUp() {
  ConfigFolderTest::SetUp();
  // The add-on modules' tables join every book.
  industry::register_builtin_modules();
  const std::string path = (root() / "book.db").string();
  auto made = books::psiInitDatabase(path, "测试公司", "general");
  ASSERT_TRUE(made) << made.error().message;
  auto opened = db::Database::Open(path);
  ASSERT_TRUE(opened) << opened.error().message;
  db_ = *opened;
  books::psiMigrateDB(*db_, "general");
  books::publishCurrentBook(1, db_);
}

void OpenBookTest::TearDown() {
  if (auto taken = books::takeCurrentBook()) taken->Close();
  db_.reset();
  ConfigFolderTest::TearDown();
}

std::int64_t OpenBookTest::exec(std::string_view sql, const db::Params& params) {
  auto done = db_->Exec(sql, params);
  EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().message);
  return done ? done->last_insert_id : 0;
}

db::Value OpenBookTest::scalar(std::string_view sql, const db::Params& params) {
  auto row = db_->QueryRow(sql, params);
  EXPECT_TRUE(row && *row) << sql << ": " << (row ? "no row" : row.error().message);
  return row && *row ? (*row)->at(0) : db::Value();
}

}  // namespace orlu::testing
