// The queue of undelivered share acknowledgements and its retry run, which
// also follows every opening of a book.
#include "network/share_ack.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/tasks.h"
#include "books/book_lifecycle.h"
#include "cloud/session.h"
#include "support/binding_fixture.h"
#include "support/book_cloud_fixture.h"
#include "support/book_registry_fixture.h"
#include "support/typed_result.h"

namespace orlu {
namespace {

using ShareAck = testing::BookRegistryTest;
// The retry run as the interface starts it.
using ShareAckAnswers = testing::WithBindings<testing::BookRegistryTest, register_share_bindings>;

// With no book open the operation fails outright; with a book but no session it reports success
// with a skip message and no data. Only once signed in does it walk the queue, here empty, and
// answer the three counts, all zero.
TEST_F(ShareAckAnswers, AnswersWithoutABookOrALogin) {
  const Json none = Json::array();
  EXPECT_EQ(call("PsiRetryPendingShareAck", none), Json::parse(R"({"success":false,"message":"未打开账套"})"));
  auto made = create("甲");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), made.id, "").success);
  EXPECT_EQ(call("PsiRetryPendingShareAck", none), Json::parse(R"({"success":true,"message":"未登录，跳过重试"})"));
  sign_in_owner();
  EXPECT_EQ(call("PsiRetryPendingShareAck", none),
            Json::parse(R"({"success":true,"message":"","data":{"total":0,"success":0,"failed":0}})"));
}

// The first opening runs against an empty queue, and the row is inserted only after that run has
// finished, so the single request seen afterwards can come only from the second opening.
TEST_F(ShareAck, EachOpeningStartsOneRetryRun) {
  App app{AppOptions{}};  // wires the retry run to the opening
  std::int64_t seller = cloud_.add_account("13700000000", "seller@example.com", "secret1", "卖家");
  std::string code = cloud_.add_share(seller, {{"doc_type", "sales_order"}});
  sign_in_owner();
  auto made = create("甲");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), made.id, "").success);
  // Waiting here keeps the first run from seeing the row inserted next; without it the empty check
  // below could race the background task.
  process_tasks().wait_idle();
  // A retry count of 1 is below the cap of 20 seen in RetryRun, so the row is eligible for the
  // next run.
  exec("INSERT INTO pending_share_ack (share_code, received_order_no, retry_count) VALUES ('" + code + "', 'PO1', 1)");
  EXPECT_TRUE(cloud_.received("/api/share/ack/" + code).empty());

  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), made.id, "").success);
  process_tasks().wait_idle();
  EXPECT_EQ(cloud_.received("/api/share/ack/" + code).size(), 1u);
  // A delivered acknowledgement removes its row, and the cloud records the queued order number as
  // the receiving order.
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM pending_share_ack"), "0");
  EXPECT_EQ(cloud_.shares().front().received_order_no, "PO1");
}

// Collects every share-ack log line for the length of each test through a sink held as a member,
// and adds a seller account that owns the shares the tests create.
class ShareAckQueue : public testing::OpenBookCloudTest {
 protected:
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    seller_ = cloud_.add_account("13700000000", "seller@example.com", "secret1", "卖家");
  }
  std::int64_t retries(const std::string& code) {
    return scalar("SELECT retry_count FROM pending_share_ack WHERE share_code = ?", {code}).as_int();
  }
  std::int64_t rows() { return scalar("SELECT COUNT(*) FROM pending_share_ack").as_int(); }
  // Returns a copy taken under the lock, since lines can arrive from background tasks while the
  // test reads them.
  std::vector<std::string> log() {
    std::lock_guard lock(mu_);
    return lines_;
  }

  std::int64_t seller_ = 0;
  std::mutex mu_;
  std::vector<std::string> lines_;
  // Declared after mu_ and lines_, so it is built after them and destroyed before them; its
  // callback can therefore never reach a destroyed mutex or vector.
  ScopedShareAckLogSink sink_{[this](const std::string& l) {
    std::lock_guard lock(mu_);
    lines_.push_back(l);
  }};
};

TEST_F(ShareAckQueue, FailedAcknowledgementsAreQueued) {
  sign_in_owner();
  std::string token = cloud::loadSessionLocal();
  cloud_.script("/api/share/ack/C9", testing::FakeReply::refuse("服务繁忙"));
  // The link is reduced to its code, so the row is keyed by C9. A refusal that is not final
  // creates the row with one attempt, the cloud's message, the order number and a timestamp.
  ackShareReceived(token, "https://x.example/s/C9?a=1", "PO1");
  EXPECT_EQ(retries("C9"), 1);
  EXPECT_EQ(scalar("SELECT last_error FROM pending_share_ack WHERE share_code = 'C9'").as_text(), "服务繁忙");
  EXPECT_EQ(scalar("SELECT received_order_no FROM pending_share_ack WHERE share_code = 'C9'").as_text(), "PO1");
  EXPECT_FALSE(scalar("SELECT last_tried_at FROM pending_share_ack WHERE share_code = 'C9'").as_text().empty());
  // The same code again updates the one row: the count rises to 2 and the order number is replaced
  // by the latest.
  ackShareReceived(token, "C9", "PO2");
  EXPECT_EQ(retries("C9"), 2);
  EXPECT_EQ(scalar("SELECT received_order_no FROM pending_share_ack WHERE share_code = 'C9'").as_text(), "PO2");

  // A final refusal is not queued; a delivery removes the row.
  cloud_.script("/api/share/ack/C8", testing::FakeReply::refuse("该分享已被其他人接收"));
  // This refusal is among the final ones, so nothing is added and only the C9 row remains.
  ackShareReceived(token, "C8", "PO3");
  EXPECT_EQ(rows(), 1);
  cloud_.clear_scripts();
  std::string code = cloud_.add_share(seller_, Json::object());
  // The row queued for this code is removed once the delivery succeeds, again leaving one row.
  enqueuePendingShareAck(code, "PO4", "offline");
  ackShareReceived(token, code, "PO4");
  EXPECT_EQ(rows(), 1);

  auto lines = log();
  // Four lines in all: the first is the first C9 refusal and the last is the delivery.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("[share-ack] cloud rejected code=C9 order_no=PO1: 服务繁忙"), std::string::npos);
  EXPECT_NE(lines[3].find("[share-ack] ok code=" + code + " order_no=PO4"), std::string::npos);
}

TEST_F(ShareAckQueue, NetworkFailuresAreQueued) {
  sign_in_owner();
  std::string token = cloud::loadSessionLocal();
  {
    // Port 1 on the loopback address has no listener, so the request fails before any answer; the
    // scope restores the cloud address afterwards.
    testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
    ackShareReceived(token, "C7", "PO1");
  }
  EXPECT_EQ(retries("C7"), 1);
  auto lines = log();
  ASSERT_EQ(lines.size(), 1u);
  // Only the prefix is checked because the text after the colon is the transport's own error.
  EXPECT_NE(lines[0].find("[share-ack] network error code=C7 order_no=PO1: "), std::string::npos) << lines[0];
}

// Four rows trace each branch. OLD is already at 20 attempts and is dropped without a request and
// outside the total. GONE names no share the fake knows, which is a final refusal, so it counts as
// failed and is removed. BUSY is refused with a passing error, counts as failed and climbs to 20.
// The good code is delivered and removed. That gives total 3, success 1, failed 2 and one row
// left.
TEST_F(ShareAckQueue, RetryRun) {
  sign_in_owner();
  std::string good = cloud_.add_share(seller_, Json::object());
  exec("INSERT INTO pending_share_ack (share_code, received_order_no, retry_count) VALUES ('OLD', 'PO0', 20)");
  exec("INSERT INTO pending_share_ack (share_code, received_order_no, retry_count) VALUES ('GONE', 'PO1', 3)");
  exec("INSERT INTO pending_share_ack (share_code, received_order_no, retry_count) VALUES ('BUSY', 'PO2', 19)");
  exec("INSERT INTO pending_share_ack (share_code, received_order_no, retry_count) VALUES (?, 'PO3', 1)", {good});
  cloud_.script("/api/share/ack/BUSY", testing::FakeReply::refuse("服务繁忙"));

  auto r = retry_pending_share_acks();
  ASSERT_TRUE(testing::succeeded(r));
  EXPECT_EQ(testing::json_of(r), Json::parse(R"({"total":3,"success":1,"failed":2})"));
  EXPECT_TRUE(cloud_.received("/api/share/ack/OLD").empty());
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(retries("BUSY"), 20);
  EXPECT_EQ(cloud_.shares().front().received_order_no, "PO3");
  auto lines = log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[share-ack] retry pending: total=3 success=1 failed=2"), std::string::npos);

  // The row that reached 20 attempts is dropped by the next run, untried.
  cloud_.clear_received();
  // BUSY now sits at the cap, so this run deletes it without sending anything and counts nothing.
  r = retry_pending_share_acks();
  EXPECT_EQ(testing::json_of(r), Json::parse(R"({"total":0,"success":0,"failed":0})"));
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(cloud_.received().empty());
  EXPECT_EQ(log().size(), 1u);  // an empty queue writes no line
}

// The stored error is limited to 200 bytes without splitting a UTF-8 character. Each character
// here takes 3 bytes, and 67 of them would need 201, so 66 are kept (198 bytes), while plain ASCII
// is cut at exactly 200.
TEST_F(ShareAckQueue, ErrorTextIsCutAtACharacterBoundary) {
  std::string error;
  for (int i = 0; i < 100; ++i) error += "中";  // 300 bytes
  enqueuePendingShareAck("C1", "PO1", error);
  std::string kept = scalar("SELECT last_error FROM pending_share_ack WHERE share_code = 'C1'").as_text();
  std::string expected;
  for (int i = 0; i < 66; ++i) expected += "中";  // 198 bytes
  EXPECT_EQ(kept, expected);
  enqueuePendingShareAck("C2", "PO1", std::string(300, 'e'));
  EXPECT_EQ(scalar("SELECT last_error FROM pending_share_ack WHERE share_code = 'C2'").as_text(),
            std::string(200, 'e'));
  // Removing C1 leaves only C2.
  removePendingShareAck("C1");
  EXPECT_EQ(rows(), 1);
}

// Only these three refusals count as final; an expired share and an empty message do not, so
// failures with them stay queued for retry.
TEST(IsPermanentAckError, FinalRefusals) {
  EXPECT_TRUE(isPermanentAckError("该分享已被其他人接收"));
  EXPECT_TRUE(isPermanentAckError("不能接收自己分享的单据"));
  EXPECT_TRUE(isPermanentAckError("分享不存在"));
  EXPECT_FALSE(isPermanentAckError("分享已过期"));
  EXPECT_FALSE(isPermanentAckError(""));
}

}  // namespace
}  // namespace orlu
