// The action names each built-in module lists (the interface's generated
// contract is made from them) are exactly the names it runs: each listed one
// is handled on a book of that module, an unlisted one is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "books/current_book.h"
#include "industry/registry.h"
#include "support/book_fixture.h"

namespace orlu::industry {
namespace {

class ActionNames : public testing::OpenBookTest {};

TEST_F(ActionNames, ListedNamesAreTheHandledOnes) {
  struct Module {
    const char* type;
    const char* unknown_prefix;
    std::size_t at_least;
  };
  for (const Module& m : {Module{"batchexp", "未知方法: ", 10}, Module{"commission", "功能开发中: ", 14},
                          Module{"digital", "未知方法: ", 36}, Module{"eyewear", "未知方法: ", 50},
                          Module{"warehousing", "功能开发中: ", 50}}) {
    SCOPED_TRACE(m.type);
    const IndustryPlugin* module = Get(m.type);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Type(), m.type);
    const auto names = module->ActionNames();
    EXPECT_GE(names.size(), m.at_least);
    EXPECT_TRUE(std::ranges::is_sorted(names));
    EXPECT_EQ(std::ranges::adjacent_find(names), names.end());

    auto book = testing::publish_fresh_book(root() / (std::string(m.type) + ".db"), m.type);
    for (const auto& name : names) {
      const auto answer = module_action_answer(module->HandleAction(*book, name, "{}"));
      EXPECT_FALSE(answer.message.starts_with(m.unknown_prefix)) << name << ": " << answer.message;
    }
    EXPECT_EQ(module_action_answer(module->HandleAction(*book, "NoSuchAction", "{}")).message,
              std::string(m.unknown_prefix) + "NoSuchAction");
    testing::close_published_book();
  }
  EXPECT_TRUE(Get("general")->ActionNames().empty());
  books::publish_current_book(1, db_handle());
}

}  // namespace
}  // namespace orlu::industry
