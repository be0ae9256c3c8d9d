// The pickup notice through the cloud service and the merchant's display
// name it carries: what is refused before any request, the text sent and
// how the service's answer comes back, as the interface receives it.
#include "sync/pickup_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/session.h"
#include "support/binding_fixture.h"
#include "support/cloud_fixture.h"
#include "support/typed_result.h"
#include "sync/merchant_name.h"

namespace orlu::sync {
namespace {

class PickupNotice : public testing::WithBindings<testing::FakeCloudTest, register_sync_bindings> {
 protected:
  std::size_t notices() const { return cloud_.received("/api/notify/sms").size(); }
  // The notice as the interface sends it.
  Json notify(const std::string& phone, const std::string& customer_name, const std::string& order_no) {
    return call("PsiSendPickupNotify", {phone, customer_name, order_no});
  }
};

Json answer(bool success, const std::string& message) { return {{"success", success}, {"message", message}}; }

TEST_F(PickupNotice, AnEmptyPhoneAndASignedOutUserAreRefusedBeforeAnyRequest) {
  EXPECT_EQ(notify("", "张三", "PO20261214001"), answer(false, "客户手机号为空"));
  EXPECT_EQ(notify("13800000007", "张三", "PO20261214001"), answer(false, "请先登录云端账号"));
  EXPECT_TRUE(cloud_.received().empty());
  // The phone is checked first, also when signed in.
  sign_in_owner();
  cloud_.clear_received();
  EXPECT_EQ(notify("", "张三", "PO20261214001")["message"], "客户手机号为空");
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(PickupNotice, TheNoticeCarriesTheMerchantsNickName) {
  sign_in_owner("13800000000", "明亮眼镜");
  EXPECT_EQ(notify("13800000007", "张三", "PO20261214001"), answer(true, "取件通知已发送"));
  auto sent = cloud_.last("/api/notify/sms");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_EQ(sent->bearer(), cloud::loadSessionLocal());
  EXPECT_EQ(
      sent->json(),
      (Json{{"phone", "13800000007"},
            {"content", "【明亮眼镜】尊敬的张三，您的配镜订单（PO20261214001）已加工完成，请携带取件凭证到店取件。"}}));

  // Without a customer name the greeting runs straight into the comma.
  ASSERT_EQ(notify("13800000008", "", "PO20261214002"), answer(true, "取件通知已发送"));
  EXPECT_EQ(cloud_.last("/api/notify/sms")->json()["content"],
            "【明亮眼镜】尊敬的，您的配镜订单（PO20261214002）已加工完成，请携带取件凭证到店取件。");
  EXPECT_EQ(notices(), 2u);
}

TEST_F(PickupNotice, AMerchantWithoutANickNameSignsWithThePhonesLastDigits) {
  sign_in_owner("13900001234", "");
  EXPECT_EQ(notify("13800000007", "张三", "JG001"), answer(true, "取件通知已发送"));
  EXPECT_EQ(cloud_.last("/api/notify/sms")->json()["content"],
            "【商家 1234】尊敬的张三，您的配镜订单（JG001）已加工完成，请携带取件凭证到店取件。");
}

TEST_F(PickupNotice, RefusalsAndFailedRequestsAnswerTheirMessage) {
  sign_in_owner();
  cloud_.script("/api/notify/sms", testing::FakeReply::refuse("短信余额不足"));
  EXPECT_EQ(notify("13800000007", "张三", "PO1"), answer(false, "短信余额不足"));
  cloud_.clear_scripts();

  // A token the service no longer takes: the name falls back and the notice is refused.
  cloud_.revoke_tokens();
  EXPECT_EQ(notify("13800000007", "张三", "PO1"), answer(false, "登录已过期，请重新登录"));
  EXPECT_EQ(cloud_.last("/api/notify/sms")->json()["content"],
            "【商家】尊敬的张三，您的配镜订单（PO1）已加工完成，请携带取件凭证到店取件。");

  sign_in_owner("13800000001", "小店");
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_EQ(notify("13800000007", "张三", "PO1"), answer(false, "网络连接失败：网络连接失败，请检查网络"));
}

TEST_F(PickupNotice, EachFailureHasItsKind) {
  auto expect = [](const Status& sent, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(sent) << text;
    EXPECT_EQ(sent.error().kind, kind) << text;
    EXPECT_EQ(testing::error_text(sent), text);
  };
  expect(send_pickup_notice("", "张三", "PO1"), ErrorKind::invalid_input, "客户手机号为空");
  expect(send_pickup_notice("13800000007", "张三", "PO1"), ErrorKind::refused, "请先登录云端账号");
  sign_in_owner();
  cloud_.script("/api/notify/sms", testing::FakeReply::refuse("短信余额不足"));
  expect(send_pickup_notice("13800000007", "张三", "PO1"), ErrorKind::remote, "短信余额不足");
  cloud_.clear_scripts();
  EXPECT_TRUE(testing::succeeded(send_pickup_notice("13800000007", "张三", "PO1")));
}

TEST_F(PickupNotice, TheMerchantsDisplayName) {
  EXPECT_EQ(getMerchantName(), "商家");
  EXPECT_TRUE(cloud_.received().empty());
  sign_in_owner("13800000000", "明亮眼镜");
  EXPECT_EQ(getMerchantName(), "明亮眼镜");

  struct Case {
    std::string nick_name;
    std::string phone;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"眼镜小店", "13812345678", "眼镜小店"},
      {"", "13812345678", "商家 5678"},
      {"", "1234", "商家 1234"},
      {"", "123", "商家"},
      {"", "", "商家"},
      {"", "电话一二三四五", "商家 二三四五"},  // characters, not bytes
  };
  for (const auto& c : cases) {
    cloud_.script("/api/auth/me", testing::FakeReply::ok({{"id", 1}, {"phone", c.phone}, {"nick_name", c.nick_name}}));
    EXPECT_EQ(getMerchantName(), c.name) << c.phone;
  }
  cloud_.clear_scripts();

  // Offline: the fallback, and the login stays.
  {
    testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
    EXPECT_EQ(getMerchantName(), "商家");
  }
  EXPECT_FALSE(cloud::loadSessionLocal().empty());
  // Refused: the fallback, and the login ends.
  cloud_.revoke_tokens();
  EXPECT_EQ(getMerchantName(), "商家");
  EXPECT_TRUE(cloud::loadSessionLocal().empty());
}

}  // namespace
}  // namespace orlu::sync
