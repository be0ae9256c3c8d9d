// The demo book: made once, opened and filled with the sample data.
#include "core/sample_data/demo_book.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "support/book_registry_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::succeeded;

class DemoBookTest : public BookRegistryTest {
 protected:
  // Counts the products in the currently open book; -1 marks that no book is open or the query
  // gave no row, so a failure cannot pass for an empty table.
  std::int64_t products() {
    auto db = books::psiGetDB();
    EXPECT_TRUE(db);
    if (!db) return -1;
    auto row = (*db)->QueryRow("SELECT COUNT(*) FROM product");
    EXPECT_TRUE(row && *row);
    return row && *row ? (*row)->get_int(0) : -1;
  }
};

TEST_F(DemoBookTest, IsMadeOnceOpenedAndFilled) {
  // A first book takes id 1 and code 001, so the demo book made next becomes the second entry.
  create("华东贸易");
  auto made = create_demo_tenant(data_dir());
  ASSERT_TRUE(succeeded(made));
  EXPECT_EQ(demo_book_summary(*made), "试用账套已创建，包含示例数据");
  auto demo = demo_book_entry(*made);
  EXPECT_EQ(demo.id, 2);
  EXPECT_EQ(demo.code, "002");
  EXPECT_EQ(demo.name, "试用账套");
  EXPECT_EQ(demo.db_file, "002_试用账套.db");
  EXPECT_EQ(demo.industry_type, "");
  EXPECT_TRUE(demo.is_trial);
  // Equal times show the demo book is opened as part of being made; it also becomes the current
  // book, with its empty industry read as general.
  EXPECT_EQ(demo.created_at, demo.last_opened);
  EXPECT_TRUE(entry(2).is_trial);
  EXPECT_FALSE(entry(1).is_trial);
  EXPECT_EQ(books::psiCurrentTenantID(), 2);
  EXPECT_EQ(books::currentIndustry(), "general");
  EXPECT_EQ(products(), 16);

  // A second request answers the first demo book and changes nothing.
  (void)books::psiCloseCurrentDB();
  auto again = create_demo_tenant(data_dir());
  ASSERT_TRUE(succeeded(again));
  EXPECT_EQ(demo_book_summary(*again), "试用账套已存在");
  EXPECT_EQ(demo_book_entry(*again).id, 2);
  // The existing demo book is answered but not reopened: after the close above no book is current.
  EXPECT_EQ(books::psiCurrentTenantID(), 0);
  auto cfg = books::psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->tenants.size(), 2u);
  EXPECT_EQ(cfg->last_tenant_id, 2);

  // Once deleted, a new one can be made.
  ASSERT_TRUE(books::delete_book(data_dir(), 2));
  auto remade = create_demo_tenant(data_dir());
  ASSERT_TRUE(succeeded(remade));
  // The deleted book's id 2 is not reused; the new demo book takes 3 and is filled with the same
  // 16 products.
  EXPECT_EQ(demo_book_entry(*remade).id, 3);
  EXPECT_EQ(products(), 16);
}

TEST_F(DemoBookTest, NeverDestroysAFileAlreadyAtItsPath) {
  // With no other book the demo book would take code 001; a file already at that name makes
  // creation move on to 002 and leave the file's text as it was.
  fs::path stray = books::psiTenantsDir(data_dir()) / "001_试用账套.db";
  orlu::testing::write_text(stray, "kept");
  auto made = create_demo_tenant(data_dir());
  ASSERT_TRUE(succeeded(made));
  EXPECT_EQ(demo_book_entry(*made).db_file, "002_试用账套.db");
  auto kept = read_file(stray);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "kept");
}

TEST_F(DemoBookTest, AnswersTheRegistrysFailure) {
  orlu::testing::write_text(data_dir() / "psi" / "tenants.json", "{broken");
  auto made = create_demo_tenant(data_dir());
  EXPECT_FALSE(made);
  EXPECT_TRUE(error_text(made).starts_with("解析 psi/tenants.json 失败: ")) << error_text(made);
  // The unreadable registry stops creation before the tenants folder is even made.
  EXPECT_FALSE(fs::exists(books::psiTenantsDir(data_dir())));
}

}  // namespace
}  // namespace orlu::core
