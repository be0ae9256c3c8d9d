// Feedback to the cloud service: the submission, the list of one's own
// feedback and the screenshot upload through the window's file dialog.
#include "cloud/feedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/stand_ins.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

namespace fs = std::filesystem;

class Feedback : public testing::FakeCloudTest {
 protected:
  // Every request the fake received for a feedback address.
  std::vector<testing::FakeRequest> feedback_requests() const {
    std::vector<testing::FakeRequest> out;
    for (auto& r : cloud_.received()) {
      if (r.path.starts_with("/api/feedback")) out.push_back(r);
    }
    return out;
  }
  // A screenshot of its own in the test's folder.
  std::string screenshot(const std::string& name, const std::string& bytes) {
    fs::path path = root() / "shots" / name;
    testing::write_text(path, bytes);
    return path.string();
  }
  PsiImageUploadResult pick(std::vector<std::string> answer) {
    dialogs_.push_answer(std::move(answer));
    return PsiPickAndUploadFeedbackImages(&window_, &dialogs_);
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
};

PsiFeedbackRequest request(std::string content, std::string contact = "a@example.com") {
  return {"bug", "闪退", std::move(content), std::move(contact), "", std::nullopt};
}

TEST_F(Feedback, ASubmissionIsPostedAsItIsWithoutALogin) {
  EXPECT_EQ(Json(PsiSubmitFeedback(request(""))),
            (Json{{"success", false}, {"message", "请填写反馈内容"}, {"id", ""}}));
  EXPECT_TRUE(cloud_.received().empty());

  sign_in_owner();  // a login is there, and still no token goes out
  auto sent = PsiSubmitFeedback(request("保存订单时闪退"));
  EXPECT_EQ(Json(sent), (Json{{"success", true}, {"message", "感谢您的反馈"}, {"id", "FB1"}}));
  auto posted = cloud_.last("/api/feedback");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->method, "POST");
  EXPECT_EQ(posted->header("Content-Type"), "application/json");
  EXPECT_EQ(posted->json(), (Json{{"type", "bug"},
                                  {"title", "闪退"},
                                  {"content", "保存订单时闪退"},
                                  {"contact", "a@example.com"},
                                  {"appVersion", ""},
                                  {"attachments", nullptr}}));

  PsiFeedbackRequest with_shots = request("见截图");
  with_shots.type = "feature";
  with_shots.attachments = std::vector<std::string>{"http://x/1.png", "http://x/2.png"};
  ASSERT_TRUE(PsiSubmitFeedback(with_shots).success);
  EXPECT_EQ(cloud_.last("/api/feedback")->json()["attachments"], (Json{"http://x/1.png", "http://x/2.png"}));
  for (const auto& r : feedback_requests()) EXPECT_FALSE(r.has_header("Authorization")) << r.target;
}

TEST_F(Feedback, TheReplyOfASubmission) {
  struct Case {
    testing::FakeReply reply;
    Json answer;
  };
  const std::vector<Case> cases = {
      {testing::FakeReply::json({{"success", true}, {"message", "ok"}}, 500),
       {{"success", false}, {"message", "提交失败"}, {"id", ""}}},
      {testing::FakeReply::html(502), {{"success", false}, {"message", "提交失败"}, {"id", ""}}},
      // Taken when the service answers 200 with a body the program cannot read.
      {testing::FakeReply::bytes("accepted"), {{"success", true}, {"message", "反馈已提交"}, {"id", ""}}},
      {testing::FakeReply::json({{"success", true}, {"id", 17}}),
       {{"success", true}, {"message", "反馈已提交"}, {"id", ""}}},
      // The service's own answer stands as it is.
      {testing::FakeReply::json({{"success", false}, {"message", "提交过于频繁"}}),
       {{"success", false}, {"message", "提交过于频繁"}, {"id", ""}}},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback", c.reply);
    EXPECT_EQ(Json(PsiSubmitFeedback(request("内容"))), c.answer) << c.reply.body;
  }
  cloud_.clear_scripts();

  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  auto offline = PsiSubmitFeedback(request("内容"));
  EXPECT_FALSE(offline.success);
  EXPECT_TRUE(offline.message.starts_with("服务器暂不可用：")) << offline.message;
  EXPECT_GT(offline.message.size(), std::string("服务器暂不可用：").size());
}

TEST_F(Feedback, OnesOwnFeedbackIsFoundByTheContact) {
  EXPECT_EQ(Json(PsiGetMyFeedback("")), (Json{{"success", true}, {"message", ""}, {"items", Json::array()}}));
  EXPECT_TRUE(cloud_.received().empty());

  ASSERT_TRUE(PsiSubmitFeedback(request("第一条", "a b")).success);
  ASSERT_TRUE(PsiSubmitFeedback(request("别人的", "c@example.com")).success);
  auto mine = PsiGetMyFeedback("a b");
  ASSERT_TRUE(mine.success) << mine.message;
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=a+b");
  ASSERT_EQ(mine.items.size(), 1u);
  EXPECT_EQ(Json(mine.items[0]), (Json{{"id", 1},
                                       {"category", "bug"},
                                       {"content", "第一条"},
                                       {"contact", "a b"},
                                       {"status", 0},
                                       {"reply", ""},
                                       {"replyAt", ""},
                                       {"createdAt", "2026-12-14T10:00:00Z"}}));
  (void)PsiGetMyFeedback("张&三=1");
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=%E5%BC%A0%26%E4%B8%89%3D1");
  for (const auto& r : feedback_requests()) EXPECT_FALSE(r.has_header("Authorization")) << r.target;

  struct Case {
    testing::FakeReply reply;
    Json answer;
  };
  const std::vector<Case> cases = {
      // The status is not looked at; the body is.
      {testing::FakeReply::json({{"success", true}, {"data", nullptr}}, 500),
       {{"success", true}, {"message", ""}, {"items", Json::array()}}},
      {testing::FakeReply::json({{"success", true}}), {{"success", true}, {"message", ""}, {"items", Json::array()}}},
      {testing::FakeReply::refuse("联系方式无效"),
       {{"success", false}, {"message", "联系方式无效"}, {"items", Json::array()}}},
      {testing::FakeReply::html(502), {{"success", false}, {"message", "数据解析失败"}, {"items", Json::array()}}},
      {testing::FakeReply::json({{"success", true}, {"data", "none"}}),
       {{"success", false}, {"message", "数据解析失败"}, {"items", Json::array()}}},
      {testing::FakeReply::json({{"success", true}, {"data", Json::array({Json{{"id", -1}}})}}),
       {{"success", false}, {"message", "数据解析失败"}, {"items", Json::array()}}},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback/mine", c.reply);
    EXPECT_EQ(Json(PsiGetMyFeedback("a b")), c.answer) << c.reply.body;
  }
  cloud_.clear_scripts();

  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_TRUE(PsiGetMyFeedback("a b").message.starts_with("服务器暂不可用："));
}

TEST_F(Feedback, ScreenshotsAreChosenInTheWindowAndUploadedAsOneForm) {
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i)
    nine.push_back(screenshot("shot" + std::to_string(i) + ".png", "png-" + std::to_string(i)));
  auto up = pick(nine);
  ASSERT_TRUE(up.success) << up.message;
  ASSERT_EQ(up.urls.size(), 9u);
  EXPECT_EQ(up.urls[0], cloud_.base_url() + "/uploads/feedback/1-shot1.png");

  auto sent = cloud_.last("/api/feedback/upload");
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->has_header("Authorization"));
  EXPECT_TRUE(sent->header("Content-Type").starts_with("multipart/form-data; boundary="));
  ASSERT_EQ(sent->form.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(sent->form[i].name, "images");
    EXPECT_EQ(sent->form[i].filename, "shot" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(sent->form[i].content, "png-" + std::to_string(i + 1));
  }
  // The window is brought forward, then the dialog for several files is shown.
  EXPECT_EQ(window_.calls(), (std::vector<std::string>{"always_on_top:on", "always_on_top:off"}));
  const auto dialogs = dialogs_.shown();
  ASSERT_EQ(dialogs.size(), 1u);
  const auto& shown = dialogs[0];
  EXPECT_EQ(shown.kind, "open");
  EXPECT_TRUE(shown.multiple);
  EXPECT_EQ(shown.options.title, "选择反馈截图（最多 9 张）");
  ASSERT_EQ(shown.options.filters.size(), 1u);
  EXPECT_EQ(shown.options.filters[0].display_name, "图片文件 (*.jpg;*.jpeg;*.png;*.gif;*.webp)");
  EXPECT_EQ(shown.options.filters[0].pattern, "*.jpg;*.jpeg;*.png;*.gif;*.webp");
}

TEST_F(Feedback, AnUploadIsRefusedBeforeAnythingIsSent) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(screenshot(std::to_string(i) + ".jpg", "jpg"));
  const std::string good = screenshot("good.png", "png");
  fs::create_directories(root() / "shots" / "folder.png");

  struct Case {
    std::vector<std::string> chosen;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ten, "最多选择 9 张图片"},
      {{}, "未选择文件"},
      {{good, (root() / "shots" / "missing.png").string()}, "无法打开文件: missing.png"},
      {{good, (root() / "shots" / "folder.png").string()}, "读取文件失败: folder.png"},
  };
  for (const auto& c : cases) {
    auto out = pick(c.chosen);
    EXPECT_EQ(Json(out), (Json{{"success", false}, {"message", c.message}, {"urls", Json::array()}}));
  }
  EXPECT_TRUE(cloud_.received().empty());
  // Without the window's dialogs nothing can be chosen.
  EXPECT_EQ(PsiPickAndUploadFeedbackImages(nullptr, nullptr).message, "未选择文件");
}

TEST_F(Feedback, TheReplyOfAnUpload) {
  const std::string shot = screenshot("a.gif", "gif");
  struct Case {
    testing::FakeReply reply;
    Json answer;
  };
  const std::vector<Case> cases = {
      // The status is not looked at; the service's values stand as they are.
      {testing::FakeReply::json({{"success", false}, {"message", "图片过大"}}, 413),
       {{"success", false}, {"message", "图片过大"}, {"urls", Json::array()}}},
      {testing::FakeReply::html(502), {{"success", false}, {"message", "解析响应失败"}, {"urls", Json::array()}}},
      {testing::FakeReply::json({{"success", true}, {"urls", "x"}}),
       {{"success", false}, {"message", "解析响应失败"}, {"urls", Json::array()}}},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback/upload", c.reply);
    EXPECT_EQ(Json(pick({shot})), c.answer) << c.reply.body;
  }
  cloud_.clear_scripts();

  {
    // An address the client refuses: the request is never made.
    testing::ScopedCloudAddress plain("http://cloud.example.com");
    EXPECT_EQ(pick({shot}).message, "构建请求失败");
  }
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_EQ(pick({shot}).message, "上传失败：服务器不可用");
}

}  // namespace
}  // namespace orlu::cloud
