// Feedback as the interface calls it: the request as one argument, and the
// screenshot upload through the window and dialogs the app started with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/stand_ins.h"
#include "support/cloud_fixture.h"

namespace orlu {
namespace {

class FeedbackBindings : public testing::FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    ::testing::internal::CaptureStderr();
    app_.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    app_.register_bindings(table_);
  }
  void TearDown() override {
    app_.shutdown();
    FakeCloudTest::TearDown();
  }
  Json call(const std::string& name, Json args) {
    CallOutcome out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(FeedbackBindings, SubmitListAndUploadAsTheFeedbackPageDoes) {
  Json form = {{"type", "suggestion"}, {"title", "导出"},  {"content", "希望能导出 Excel"},
               {"contact", "a b"},     {"appVersion", ""}, {"attachments", {"http://x/1.png"}}};
  EXPECT_EQ(call("PsiSubmitFeedback", Json::array({form})),
            (Json{{"success", true}, {"message", "感谢您的反馈"}, {"id", "FB1"}}));
  EXPECT_EQ(cloud_.last("/api/feedback")->json(), form);
  EXPECT_EQ(call("PsiSubmitFeedback", Json::array({Json{{"title", "空"}}}))["message"], "请填写反馈内容");

  Json mine = call("PsiGetMyFeedback", {"a b"});
  EXPECT_EQ(mine["success"], true);
  ASSERT_EQ(mine["items"].size(), 1u);
  EXPECT_EQ(mine["items"][0]["content"], "希望能导出 Excel");
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=a+b");

  const auto shot = root() / "screen.png";
  testing::write_text(shot, "png");
  dialogs_.push_answer({shot.string()});
  Json up = call("PsiPickAndUploadFeedbackImages", Json::array());
  EXPECT_EQ(up["success"], true) << up.dump();
  EXPECT_EQ(up["urls"], (Json{cloud_.base_url() + "/uploads/feedback/1-screen.png"}));
  EXPECT_EQ(window_.calls(), (std::vector<std::string>{"always_on_top:on", "always_on_top:off"}));
  dialogs_.push_answer({});
  EXPECT_EQ(call("PsiPickAndUploadFeedbackImages", Json::array())["message"], "未选择文件");
}

}  // namespace
}  // namespace orlu
