// The acknowledgement retry that runs after a book opens.
#include "network/share_ack.h"

#include <gtest/gtest.h>

#include "books/book_lifecycle.h"
#include "support/book_registry_fixture.h"

namespace orlu {
namespace {

using ShareAck = testing::BookRegistryTest;

TEST_F(ShareAck, AnswersWithoutABookOrALogin) {
  EXPECT_EQ(Json(PsiRetryPendingShareAck()), Json::parse(R"({"success":false,"message":"未打开账套"})"));
  auto made = create("甲");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), made.id, "").success);
  EXPECT_EQ(Json(PsiRetryPendingShareAck()), Json::parse(R"({"success":true,"message":"未登录，跳过重试"})"));
  sign_in_owner();
  EXPECT_TRUE(PsiRetryPendingShareAck().success);
}

}  // namespace
}  // namespace orlu
