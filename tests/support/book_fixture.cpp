/*
 * Builds a fresh book: it initialises the file, opens it, sets the industry, migrates the file and
 * publishes it as current book 1. OpenBookTest runs this in SetUp and, in TearDown, takes the book
 * back and closes it before the configuration folders are restored. exec and scalar report a
 * failure through EXPECT and still return 0 or an empty Value, so the test continues.
 */
#include "support/book_fixture.h"

#include "app/wiring.h"
#include "books/book_schema.h"
#include "books/current_book.h"

namespace orlu::testing {

std::shared_ptr<db::Database> publish_fresh_book(const std::filesystem::path& path, const std::string& industry) {
  // The modules, the membership tables and the document follow-ups, as the
  // application wires them.
  wire_features();
  auto made = books::psiInitDatabase(path.string(), "测试公司", industry);
  EXPECT_TRUE(made) << made.error().message;
  auto opened = db::Database::open(path.string());
  EXPECT_TRUE(opened) << opened.error().message;
  // On failure the caller gets null; OpenBookTest::SetUp then stops the test with ASSERT_TRUE.
  if (!made || !opened) return nullptr;
  books::set_current_industry(industry);
  books::psiMigrateDB(**opened, industry);
  books::publish_current_book(1, *opened);
  return *opened;
}

void close_published_book() {
  // take_current_book unpublishes the book; closing happens only if one was published.
  if (auto taken = books::take_current_book()) taken->close();
}

void OpenBookTest::SetUp() {
  ConfigFolderTest::SetUp();
  db_ = publish_fresh_book(root() / "book.db");
  ASSERT_TRUE(db_);
}

void OpenBookTest::TearDown() {
  close_published_book();
  db_.reset();
  ConfigFolderTest::TearDown();
}

std::int64_t OpenBookTest::exec(std::string_view sql, const db::Params& params) {
  auto done = db_->Exec(sql, params);
  EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().message);
  // A failed statement answers 0 as its row id.
  return done ? done->last_insert_id : 0;
}

db::Value OpenBookTest::scalar(std::string_view sql, const db::Params& params) {
  auto row = db_->QueryRow(sql, params);
  EXPECT_TRUE(row && *row) << sql << ": " << (row ? "no row" : row.error().message);
  // No row, or a query error, gives an empty Value.
  return row && *row ? (*row)->at(0) : db::Value();
}

}  // namespace orlu::testing
