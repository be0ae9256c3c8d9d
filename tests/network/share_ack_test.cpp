// The acknowledgement retry that runs after a book opens.
#include "network/share_ack.h"

#include <gtest/gtest.h>

#include "books/book_lifecycle.h"
#include "books/book_login.h"
#include "books/books_fixture.h"

namespace orlu {
namespace {

using ShareAck = books::testing::BooksTest;

TEST_F(ShareAck, AnswersWithoutABookOrALogin) {
  EXPECT_EQ(Json(PsiRetryPendingShareAck()), Json::parse(R"({"success":false,"message":"未打开账套"})"));
  auto made = create("甲");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), made.id, "").success);
  EXPECT_EQ(Json(PsiRetryPendingShareAck()), Json::parse(R"({"success":true,"message":"未登录，跳过重试"})"));
  books::ScopedBookLogin login({[] { return std::string("tok"); }, nullptr, nullptr});
  EXPECT_TRUE(PsiRetryPendingShareAck().success);
}

}  // namespace
}  // namespace orlu
