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

// Runs the app against the fake cloud service with a recording window, scripted dialogs and a
// recording URL opener in place of the real platform, and calls operations through the same
// binding table the interface uses.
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
    // Shutdown runs before the fake cloud's own teardown, the reverse of SetUp, so the app stops
    // while the service it talks to is still there.
    app_.shutdown();
    FakeCloudTest::TearDown();
  }
  // A failed dispatch is recorded as a test failure naming the operation and its error, but its
  // value is still returned so the rest of the test can run.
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
  // The whole form goes to the service unchanged (checked just below), and the first feedback the
  // fake cloud stores answers id FB1.
  EXPECT_EQ(call("PsiSubmitFeedback", Json::array({form})),
            (Json{{"success", true}, {"message", "感谢您的反馈"}, {"id", "FB1"}}));
  EXPECT_EQ(cloud_.last("/api/feedback")->json(), form);
  // A form without content is refused with the prompt to fill it in.
  EXPECT_EQ(call("PsiSubmitFeedback", Json::array({Json{{"title", "空"}}}))["message"], "请填写反馈内容");

  // The contact is passed as the bare argument; its space reaches the query string as "+", as the
  // next check shows.
  Json mine = call("PsiGetMyFeedback", {"a b"});
  EXPECT_EQ(mine["success"], true);
  ASSERT_EQ(mine["items"].size(), 1u);
  EXPECT_EQ(mine["items"][0]["content"], "希望能导出 Excel");
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=a+b");

  const auto shot = root() / "screen.png";
  testing::write_text(shot, "png");
  // The next file dialog answers with the screenshot; the uploaded name becomes "1-screen.png"
  // under the fake cloud's base URL.
  dialogs_.push_answer({shot.string()});
  Json up = call("PsiPickAndUploadFeedbackImages", Json::array());
  EXPECT_EQ(up["success"], true) << up.dump();
  EXPECT_EQ(up["urls"], (Json{cloud_.base_url() + "/uploads/feedback/1-screen.png"}));
  // The window is put on top for the dialog and taken off after it, one pair per upload.
  EXPECT_EQ(window_.calls(), (std::vector<std::string>{"always_on_top:on", "always_on_top:off"}));
  // An empty answer reads as a cancelled dialog and is answered with "no file chosen".
  dialogs_.push_answer({});
  EXPECT_EQ(call("PsiPickAndUploadFeedbackImages", Json::array())["message"], "未选择文件");
}

// Each answer as the transport writes it, key by key in order, for the
// service's replies: what the program refuses, what the service says, and
// a reply that cannot be read.
TEST_F(FeedbackBindings, EachAnswerIsWrittenKeyByKey) {
  using testing::FakeReply;
  const auto shot = root() / "screen.png";
  testing::write_text(shot, "png");
  const Json form = {{"content", "内容"}};
  struct Case {
    const char* name;
    Json args;
    std::string path;  // the address whose reply is scripted; empty: none
    FakeReply reply;
    // The exact text of the answer, keys in the order written; e.g. a 500 reply saying success
    // still reads as a failure, a numeric id 17 is written as an empty id, and a "null" body gives
    // an empty message.
    std::string text;
    bool pick = false;  // the file dialog answers the screenshot
  };
  const Case cases[] = {
      {"PsiSubmitFeedback",
       Json::array({Json{{"content", ""}}}),
       "",
       {},
       R"({"success":false,"message":"请填写反馈内容","id":""})"},
      {"PsiSubmitFeedback", Json::array({form}), "", {}, R"({"success":true,"message":"感谢您的反馈","id":"FB1"})"},
      {"PsiSubmitFeedback", Json::array({form}), "/api/feedback", FakeReply::json({{"success", true}}, 500),
       R"({"success":false,"message":"提交失败","id":""})"},
      {"PsiSubmitFeedback", Json::array({form}), "/api/feedback", FakeReply::bytes("accepted"),
       R"({"success":true,"message":"反馈已提交","id":""})"},
      {"PsiSubmitFeedback", Json::array({form}), "/api/feedback", FakeReply::json({{"success", true}, {"id", 17}}),
       R"({"success":true,"message":"反馈已提交","id":""})"},
      {"PsiSubmitFeedback", Json::array({form}), "/api/feedback", FakeReply::bytes("null"),
       R"({"success":false,"message":"","id":""})"},
      {"PsiSubmitFeedback", Json::array({form}), "/api/feedback",
       FakeReply::json({{"success", false}, {"message", "重复提交"}, {"id", "FB9"}}),
       R"({"success":false,"message":"重复提交","id":"FB9"})"},
      {"PsiGetMyFeedback", {""}, "", {}, R"({"success":true,"message":"","items":[]})"},
      {"PsiGetMyFeedback",
       {"a"},
       "/api/feedback/mine",
       FakeReply::refuse("联系方式无效"),
       R"({"success":false,"message":"联系方式无效","items":[]})"},
      {"PsiGetMyFeedback",
       {"a"},
       "/api/feedback/mine",
       FakeReply::html(),
       R"({"success":false,"message":"数据解析失败","items":[]})"},
      {"PsiGetMyFeedback",
       {"a"},
       "/api/feedback/mine",
       FakeReply::bytes("null"),
       R"({"success":false,"message":"","items":[]})"},
      {"PsiGetMyFeedback",
       {"a"},
       "/api/feedback/mine",
       FakeReply::json({{"success", true}, {"message", "共 1 条"}, {"data", {{{"id", 1}, {"content", "c"}}}}}),
       R"({"success":true,"message":"","items":[{"id":1,"category":"","content":"c","contact":"","status":0,"reply":"","replyAt":"","createdAt":""}]})"},
      {"PsiPickAndUploadFeedbackImages",
       Json::array(),
       "",
       {},
       R"({"success":false,"message":"未选择文件","urls":[]})"},
      {"PsiPickAndUploadFeedbackImages", Json::array(), "/api/feedback/upload",
       FakeReply::json({{"success", true}, {"message", "已上传"}, {"urls", {"u1"}}}),
       R"({"success":true,"message":"已上传","urls":["u1"]})", true},
      {"PsiPickAndUploadFeedbackImages", Json::array(), "/api/feedback/upload",
       FakeReply::json({{"success", false}, {"message", "图片过大"}, {"urls", {"u1"}}}, 413),
       R"({"success":false,"message":"图片过大","urls":["u1"]})", true},
      {"PsiPickAndUploadFeedbackImages", Json::array(), "/api/feedback/upload", FakeReply::html(),
       R"({"success":false,"message":"解析响应失败","urls":[]})", true},
  };
  for (const auto& c : cases) {
    // Scripts are cleared per case so an earlier reply never answers a later case; an empty path
    // leaves the fake cloud's default reply.
    cloud_.clear_scripts();
    if (!c.path.empty()) cloud_.script(c.path, c.reply);
    // Only the upload cases queue a dialog answer; with pick false it is empty, so the dialog
    // reads as cancelled.
    if (c.name == std::string("PsiPickAndUploadFeedbackImages")) {
      dialogs_.push_answer(c.pick ? std::vector<std::string>{shot.string()} : std::vector<std::string>{});
    }
    // call_text yields the answer as the transport writes it, so the comparison is byte for byte,
    // key order and empty defaults included.
    CallOutcome out = table_.call_text(c.name, c.args);
    ASSERT_TRUE(out.ok) << c.name << ": " << out.error;
    EXPECT_EQ(out.text, c.text) << c.name << " " << c.args.dump();
  }
}

}  // namespace
}  // namespace orlu
