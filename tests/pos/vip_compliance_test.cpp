// The compliance notice for stored value: asked of the service until it is
// accepted, then answered from the book, also offline.
#include "pos/vip_compliance.h"

#include <gtest/gtest.h>

#include "cloud/session.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::FakeReply;
using testing::json_of;

class VipCompliance : public testing::OrderCloudTest {
 protected:
  // Reads the accepted document version kept in the book; with no row, COALESCE over MAX yields an
  // empty string instead of NULL, so an unaccepted book compares equal to "".
  std::string stored() {
    return scalar("SELECT COALESCE(MAX(value), '') FROM vip_setting WHERE key = 'compliance_accepted'").as_text();
  }
  // Expected status when there is no session or the service gives no usable answer: not accepted,
  // flagged offline, and no doc_version key.
  static Json offline() { return {{"accepted", false}, {"offline", true}}; }
};

TEST_F(VipCompliance, AcceptedOnceThenAnsweredFromTheBookAlsoSignedOut) {
  EXPECT_EQ(json_of(vip_compliance_status()), offline());
  auto signed_out = vip_compliance_accept();
  ASSERT_FALSE(signed_out);
  EXPECT_EQ(signed_out.error().kind, ErrorKind::refused);
  EXPECT_EQ(error_text(signed_out), "同意合规协议需联网留痕，请先登录云端账号");
  // The signed-out refusal happens before any request reaches the fake service.
  EXPECT_TRUE(cloud_.received().empty());

  sign_in_owner("13800000000", "店长");
  // Once signed in, status is asked of the service, which at this point reports nothing accepted.
  EXPECT_EQ(json_of(vip_compliance_status()), (Json{{"accepted", false}, {"doc_version", ""}}));
  ASSERT_TRUE(testing::succeeded(vip_compliance_accept()));
  Json sent = cloud_.last("/api/vip/compliance/accept")->json();
  EXPECT_EQ(sent, (Json{{"doc_version", "v1.0"}, {"accepted_by", "店长"}}));
  EXPECT_EQ(cloud_.vip_compliance_version(), "v1.0");
  EXPECT_EQ(stored(), "v1.0");

  // Signing out and clearing the recorded requests makes the emptiness check below cover only the
  // status calls.
  cloud::clearSessionLocal();
  cloud_.clear_received();
  EXPECT_EQ(json_of(vip_compliance_status()), (Json{{"accepted", true}, {"doc_version", "v1.0"}}));
  sign_in_owner("13900000000", "店长");
  // Cleared again after the second sign-in, so the check below counts only the status call, which
  // the stored version answers.
  cloud_.clear_received();
  EXPECT_EQ(json_of(vip_compliance_status()), (Json{{"accepted", true}, {"doc_version", "v1.0"}}));
  EXPECT_TRUE(cloud_.received().empty()) << "the book answers";
}

// The service already holds v0.9, so the status call writes it into the book; after signing out,
// the book still answers accepted.
TEST_F(VipCompliance, AnEarlierAcceptanceOnTheServiceIsRemembered) {
  sign_in_owner();
  cloud_.set_vip_compliance("v0.9");
  EXPECT_EQ(json_of(vip_compliance_status()), (Json{{"accepted", true}, {"doc_version", "v0.9"}}));
  EXPECT_EQ(stored(), "v0.9");
  cloud::clearSessionLocal();
  auto remembered = vip_compliance_status();
  ASSERT_TRUE(testing::succeeded(remembered));
  EXPECT_TRUE(remembered->accepted);
}

TEST_F(VipCompliance, AServiceThatCannotAnswerCountsAsOffline) {
  sign_in_owner();
  // A refusal, an HTML page and an expired session each make status report offline rather than
  // fail.
  for (const FakeReply& reply : {FakeReply::refuse("服务维护中"), FakeReply::html(), FakeReply::expired()}) {
    cloud_.script("/api/vip/compliance", reply);
    EXPECT_EQ(json_of(vip_compliance_status()), offline());
  }
  cloud_.script("/api/vip/compliance/accept", FakeReply::refuse("协议版本已更新"));
  auto refused = vip_compliance_accept();
  ASSERT_FALSE(refused);
  // A refusal from the service on accept is kind remote and passes the service's own message
  // through, so nothing is stored.
  EXPECT_EQ(refused.error().kind, ErrorKind::remote);
  EXPECT_EQ(error_text(refused), "协议版本已更新");
  EXPECT_EQ(stored(), "");
}

}  // namespace
}  // namespace orlu::pos
