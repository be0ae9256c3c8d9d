// Hostile replies of the cloud service against the operations that read
// them, family by family: a reply nested far deeper than any record (as a
// shared document another merchant wrote may be) and a reply longer than any
// the program takes. Each answers the operation's own failure; nothing
// crashes and nothing is kept in memory whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/binding.h"
#include "cloud/http_client.h"
#include "support/book_cloud_fixture.h"

namespace orlu {
namespace {

using testing::FakeReply;

class HostileReplies : public testing::OpenBookCloudTest {
 protected:
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    app_.register_bindings(table_);
    sign_in_owner();
  }

  // The answer of an operation that answers {success, message, ...}.
  Json answer(const std::string& op, const Json& args) {
    CallOutcome out = table_.call(op, args);
    EXPECT_TRUE(out.ok) << op << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

// A reply whose data holds arrays nested `depth` deep.
std::string nested_reply(std::size_t depth, const std::string& data_head = "", const std::string& data_tail = "") {
  return R"({"success":true,"message":"","data":)" + data_head + std::string(depth, '[') + std::string(depth, ']') +
         data_tail + "}";
}

struct Family {
  const char* op;
  Json args;
  const char* path;
  // The data around the deep part, as the operation's record has it.
  const char* data_head;
  const char* data_tail;
  const char* deep_message;  // the operation's own text for data it cannot read
};

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"PsiPreviewShareImport", Json::array({"AbC9", ""}), "/api/share/import",
       R"({"doc_type":"sales_order","payload":)", "}", "解析分享数据失败"},
      {"PsiListMyShares", Json::array(), "/api/share/list", R"({"items":)", "}", "解析分享列表失败"},
      {"PsiCloudBackupList", Json::array(), "/api/backup/list", "", "", "解析备份列表失败"},
      {"PsiCloudBackupStatus", Json::array(), "/api/backup/status", R"({"count":)", "}", "解析状态失败"},
      {"PsiMallConfirmOrder", Json::array({"MO1"}), "/api/mall/orders/MO1", R"({"order_no":"MO1","items":)", "}",
       "解析订单失败"},
      {"PsiGetMyFeedback", Json::array({"13800000000"}), "/api/feedback/mine", "", "", "数据解析失败"},
  };
  return all;
}

TEST_F(HostileReplies, DataNestedTooDeepIsTheOperationsOwnFailure) {
  for (const Family& f : families()) {
    cloud_.script(f.path, FakeReply::bytes(nested_reply(200'000, f.data_head, f.data_tail)));
    Json out = answer(f.op, f.args);
    EXPECT_EQ(out["success"], false) << f.op;
    EXPECT_EQ(out["message"], f.deep_message) << f.op;
  }
  // The update manifest is no envelope: read with the same limit.
  cloud_.script("/api/update/latest.json",
                FakeReply::bytes(R"({"version":"9.9.9","platforms":)" + std::string(200'000, '[') +
                                 std::string(200'000, ']') + "}"));
  Json out = answer("PsiCheckUpdate", Json::array());
  EXPECT_EQ(out["success"], false);
  EXPECT_EQ(out["message"], "检查更新失败: 更新信息格式错误");
}

TEST_F(HostileReplies, DataWithinTheLimitIsStillRead) {
  // Values nested well within the limit are read and passed on.
  cloud_.script("/api/share/list", FakeReply::bytes(nested_reply(2, R"({"items":[{"id":1,"extra":)", "}]}")));
  Json out = answer("PsiListMyShares", Json::array());
  EXPECT_EQ(out["success"], true) << out.dump();
  EXPECT_EQ(out["data"][0]["id"], 1);
}

TEST_F(HostileReplies, ARefusalNestedTooDeepKeepsItsMessage) {
  cloud_.script("/api/share/list", FakeReply::bytes(R"({"success":false,"message":"分享已过期","data":)" +
                                                    std::string(100'000, '[') + std::string(100'000, ']') + "}"));
  Json out = answer("PsiListMyShares", Json::array());
  EXPECT_EQ(out["success"], false);
  EXPECT_EQ(out["message"], "分享已过期");
}

TEST_F(HostileReplies, RepliesLongerThanTheLimitAreRefusedUnkept) {
  // One byte over the limit, as the service would send it: with its length.
  // The body is made as it is sent, so no copy of it is held here.
  for (const Family& f : families()) {
    cloud_.script(f.path, FakeReply::long_filler(cloud::kMaxReplyBytes + 1, 200));
    Json out = answer(f.op, f.args);
    cloud_.script(f.path, FakeReply::ok());  // the long reply is not kept
    EXPECT_EQ(out["success"], false) << f.op;
    EXPECT_NE(out["message"].get<std::string>().find(cloud::kReplyTooLarge), std::string::npos)
        << f.op << ": " << out["message"];
  }
}

}  // namespace
}  // namespace orlu
