// The compliance notice for stored value: asked of the service until it is
// accepted, then answered from the book, also offline.
#include "pos/vip_compliance.h"

#include <gtest/gtest.h>

#include "cloud/session.h"
#include "support/order_fixture.h"

namespace orlu::pos {
namespace {

using testing::FakeReply;

class VipCompliance : public testing::OrderCloudTest {
 protected:
  std::string stored() {
    return scalar("SELECT COALESCE(MAX(value), '') FROM vip_setting WHERE key = 'compliance_accepted'").as_text();
  }
  static Json offline() { return {{"accepted", false}, {"offline", true}}; }
};

TEST_F(VipCompliance, AcceptedOnceThenAnsweredFromTheBookAlsoSignedOut) {
  PsiResult r = PsiVipComplianceStatus();
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.data, offline());
  EXPECT_EQ(PsiVipComplianceAccept().message, "同意合规协议需联网留痕，请先登录云端账号");
  EXPECT_TRUE(cloud_.received().empty());

  sign_in_owner("13800000000", "店长");
  EXPECT_EQ(PsiVipComplianceStatus().data, (Json{{"accepted", false}, {"doc_version", ""}}));
  PsiResult accepted = PsiVipComplianceAccept();
  ASSERT_TRUE(accepted.success) << accepted.message;
  EXPECT_EQ(accepted.message, "已记录同意");
  Json sent = cloud_.last("/api/vip/compliance/accept")->json();
  EXPECT_EQ(sent, (Json{{"doc_version", "v1.0"}, {"accepted_by", "店长"}}));
  EXPECT_EQ(cloud_.vip_compliance_version(), "v1.0");
  EXPECT_EQ(stored(), "v1.0");

  cloud::clearSessionLocal();
  cloud_.clear_received();
  EXPECT_EQ(PsiVipComplianceStatus().data, (Json{{"accepted", true}, {"doc_version", "v1.0"}}));
  sign_in_owner("13900000000", "店长");
  cloud_.clear_received();
  EXPECT_EQ(PsiVipComplianceStatus().data, (Json{{"accepted", true}, {"doc_version", "v1.0"}}));
  EXPECT_TRUE(cloud_.received().empty()) << "the book answers";
}

TEST_F(VipCompliance, AnEarlierAcceptanceOnTheServiceIsRemembered) {
  sign_in_owner();
  cloud_.set_vip_compliance("v0.9");
  EXPECT_EQ(PsiVipComplianceStatus().data, (Json{{"accepted", true}, {"doc_version", "v0.9"}}));
  EXPECT_EQ(stored(), "v0.9");
  cloud::clearSessionLocal();
  EXPECT_EQ(PsiVipComplianceStatus().data["accepted"], true);
}

TEST_F(VipCompliance, AServiceThatCannotAnswerCountsAsOffline) {
  sign_in_owner();
  for (const FakeReply& reply : {FakeReply::refuse("服务维护中"), FakeReply::html(), FakeReply::expired()}) {
    cloud_.script("/api/vip/compliance", reply);
    EXPECT_EQ(PsiVipComplianceStatus().data, offline());
  }
  cloud_.script("/api/vip/compliance/accept", FakeReply::refuse("协议版本已更新"));
  EXPECT_EQ(PsiVipComplianceAccept().message, "协议版本已更新");
  EXPECT_EQ(stored(), "");
}

}  // namespace
}  // namespace orlu::pos
