// The device-code lookup through the cloud service: what is refused before
// any request, and how the service's answer is handed on, as the lookup
// answers it and as the interface receives it.
#include "sync/udi_query.h"

#include <gtest/gtest.h>

#include <string>

#include "cloud/session.h"
#include "support/binding_fixture.h"
#include "support/cloud_fixture.h"
#include "support/typed_result.h"

namespace orlu::sync {
namespace {

class UdiQuery : public testing::WithBindings<testing::FakeCloudTest, register_sync_bindings> {
 protected:
  std::size_t requests() const { return cloud_.received("/api/udi/query").size(); }
  // The lookup as the interface calls it.
  Json query(const std::string& keyword, const std::string& type) { return call("PsiQueryUDI", {keyword, type}); }
};

const Json kRows = Json::parse(R"([
  {"udi": "06901234567890", "reg_cert": "国械注进20163220001", "product_name": "日抛软性亲水接触镜",
   "manufacturer": "某光学", "spec": "-3.00D", "status": "有效", "extra": {"di": [1, 2.5, null]}},
  {"udi": "06909876543210", "reg_cert": "国械注准20233160002", "product_name": "护理液",
   "manufacturer": "另一家", "spec": "360ml", "status": "注销"}
])");

TEST_F(UdiQuery, AnEmptyKeywordAndASignedOutUserAreRefusedBeforeAnyRequest) {
  Json out = query("", "");
  EXPECT_EQ(out, (Json{{"success", false}, {"message", "请输入查询关键词"}, {"total", 0}, {"source", ""}}));
  out = query("接触镜", "");
  EXPECT_EQ(out, (Json{{"success", false}, {"message", "请先登录云端账号"}, {"total", 0}, {"source", ""}}));
  // The keyword is checked first, also when signed in.
  sign_in_owner();
  EXPECT_EQ(query("", "udi")["message"], "请输入查询关键词");
  EXPECT_EQ(requests(), 0u);
}

TEST_F(UdiQuery, TheServicesRowsComeBackUnchanged) {
  sign_in_owner();
  cloud_.set_udi_rows(kRows);
  Json out = query("接触镜", "reg");
  EXPECT_EQ(
      out,
      (Json{{"success", true}, {"message", ""}, {"data", Json::array({kRows[0]})}, {"total", 0}, {"source", "cloud"}}));
  auto sent = cloud_.last("/api/udi/query");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_EQ(sent->json(), (Json{{"keyword", "接触镜"}, {"type", "reg"}}));
  EXPECT_EQ(sent->bearer(), cloud::loadSessionLocal());

  // Nothing found is an empty list, still from the cloud.
  out = query("无此产品", "");
  EXPECT_EQ(out["success"], true);
  EXPECT_EQ(out["data"], Json::array());
  EXPECT_EQ(out["source"], "cloud");

  // Whatever the service sends as data is passed on; its total is not.
  Json other = {{"rows", kRows}, {"total", 7}};
  cloud_.script("/api/udi/query", testing::FakeReply::ok(other, "查询成功"));
  out = query("x", "");
  EXPECT_EQ(out["success"], true);
  EXPECT_EQ(out["data"], other);
  EXPECT_EQ(out["total"], 0);
  // A success without data leaves the key out.
  cloud_.script("/api/udi/query", testing::FakeReply::ok());
  EXPECT_EQ(query("x", ""), (Json{{"success", true}, {"message", ""}, {"total", 0}, {"source", "cloud"}}));
}

TEST_F(UdiQuery, RefusalsAndFailedRequestsAnswerTheirMessage) {
  sign_in_owner();
  cloud_.script("/api/udi/query", testing::FakeReply::refuse("UDI 服务暂不可用"));
  EXPECT_EQ(query("06901234567890", ""),
            (Json{{"success", false}, {"message", "UDI 服务暂不可用"}, {"total", 0}, {"source", ""}}));
  cloud_.clear_scripts();
  cloud_.revoke_tokens();
  EXPECT_EQ(query("06901234567890", "")["message"], "登录已过期，请重新登录");

  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  Json out = query("06901234567890", "");
  EXPECT_EQ(out["success"], false);
  EXPECT_EQ(out["message"], "网络连接失败：网络连接失败，请检查网络");
  EXPECT_EQ(out["source"], "");
}

TEST_F(UdiQuery, EachFailureHasItsKind) {
  auto expect = [](const Result<Json>& r, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, kind) << text;
    EXPECT_EQ(testing::error_text(r), text);
  };
  expect(query_udi("", ""), ErrorKind::invalid_input, "请输入查询关键词");
  expect(query_udi("x", ""), ErrorKind::refused, "请先登录云端账号");
  sign_in_owner();
  cloud_.script("/api/udi/query", testing::FakeReply::refuse("UDI 服务暂不可用"));
  expect(query_udi("x", ""), ErrorKind::remote, "UDI 服务暂不可用");
  cloud_.clear_scripts();
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  expect(query_udi("x", ""), ErrorKind::remote, "网络连接失败：网络连接失败，请检查网络");
  EXPECT_EQ(requests(), 1u);
}

}  // namespace
}  // namespace orlu::sync
