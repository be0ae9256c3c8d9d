// The device-code lookup and the pickup notice as the interface calls them.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "support/cloud_fixture.h"

namespace orlu {
namespace {

// Uses the app's own register_bindings instead of a single group, against the fake cloud service.
class SyncBindings : public testing::FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    app_.register_bindings(table_);
  }
  Json call(const std::string& name, Json args) {
    CallOutcome out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(SyncBindings, QueryUdiTakesKeywordAndType) {
  // An empty keyword is refused before anyone signs in; the refusal still carries total 0 and an
  // empty source.
  EXPECT_EQ(call("PsiQueryUDI", {"", ""}),
            (Json{{"success", false}, {"message", "请输入查询关键词"}, {"total", 0}, {"source", ""}}));
  // Once signed in, the fake service's row comes back as data with source "cloud", while total
  // stays 0.
  sign_in_owner();
  Json row = {{"udi", "06901234567890"},  {"reg_cert", "国械注准1"}, {"product_name", "护理液"},
              {"manufacturer", "某光学"}, {"spec", "360ml"},         {"status", "有效"}};
  cloud_.set_udi_rows(Json::array({row}));
  EXPECT_EQ(
      call("PsiQueryUDI", {"护理液", ""}),
      (Json{{"success", true}, {"message", ""}, {"data", Json::array({row})}, {"total", 0}, {"source", "cloud"}}));
  // The keyword and the type are sent to the service as they were given.
  EXPECT_EQ(cloud_.last("/api/udi/query")->json(), (Json{{"keyword", "护理液"}, {"type", ""}}));
}

TEST_F(SyncBindings, SendPickupNotifyTakesPhoneNameAndNumber) {
  // An empty phone is refused before any sign-in.
  EXPECT_EQ(call("PsiSendPickupNotify", {"", "张三", "PO1"}),
            (Json{{"success", false}, {"message", "客户手机号为空"}}));
  sign_in_owner("13800000000", "明亮眼镜");
  EXPECT_EQ(call("PsiSendPickupNotify", {"13800000007", "张三", "PO20261214001"}),
            (Json{{"success", true}, {"message", "取件通知已发送"}}));
  // The SMS request carries the customer's phone, not the signed-in owner's.
  EXPECT_EQ(cloud_.last("/api/notify/sms")->json()["phone"], "13800000007");
}

}  // namespace
}  // namespace orlu
