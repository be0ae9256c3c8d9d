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

// Runs against FakeCloudTest's fake service, with a window that records its calls and dialogs that
// answer from a queue, so the image picker can run without a screen.
class Feedback : public testing::FakeCloudTest {
 protected:
  // Every request the fake received for a feedback address.
  std::vector<testing::FakeRequest> feedback_requests() const {
    std::vector<testing::FakeRequest> out;
    // The prefix match takes in the submission, the /mine list and the upload, so the no-token
    // checks cover all three.
    for (auto& r : cloud_.received()) {
      if (r.path.starts_with("/api/feedback")) out.push_back(r);
    }
    return out;
  }
  // A screenshot of its own in the test's folder.
  std::string screenshot(const std::string& name, const std::string& bytes) {
    // Files go under root()/shots; the returned full path is what a queued dialog answer must
    // contain.
    fs::path path = root() / "shots" / name;
    testing::write_text(path, bytes);
    return path.string();
  }
  Result<ImageUploadReply> pick(std::vector<std::string> answer) {
    // The answer is queued first, because the picker shows its dialog during the call and takes
    // the queued answer then.
    dialogs_.push_answer(std::move(answer));
    return pick_and_upload_feedback_images(&window_, &dialogs_);
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
};

PsiFeedbackRequest request(std::string content, std::string contact = "a@example.com") {
  // Type, title, content and contact, an empty app version and no attachments; the posted body
  // shows the empty version as "" and the missing attachments as null.
  return {"bug", "闪退", std::move(content), std::move(contact), "", std::nullopt};
}

// The failure's text, empty when `r` holds a value.
template <class T>
std::string failure_text(const Result<T>& r) {
  return r ? std::string() : r.error().message;
}

// Empty content is refused locally as invalid_input before any request; later, although a login
// exists, no Authorization header goes out.
TEST_F(Feedback, ASubmissionIsPostedAsItIsWithoutALogin) {
  auto empty = submit_feedback(request(""));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, "请填写反馈内容");
  EXPECT_EQ(empty.error().kind, ErrorKind::invalid_input);
  EXPECT_TRUE(cloud_.received().empty());

  sign_in_owner();  // a login is there, and still no token goes out
  auto sent = submit_feedback(request("保存订单时闪退"));
  // The Result says whether the exchange worked; the optional inside says whether a reply could be
  // read, so both levels are checked.
  ASSERT_TRUE(sent.has_value() && sent->has_value());
  EXPECT_EQ(Json(**sent), (Json{{"success", true}, {"message", "感谢您的反馈"}, {"id", "FB1"}}));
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
  ASSERT_TRUE(submit_feedback(with_shots).has_value());
  // Given attachments are sent as a JSON array of the given addresses, in order.
  EXPECT_EQ(cloud_.last("/api/feedback")->json()["attachments"], (Json{"http://x/1.png", "http://x/2.png"}));
  for (const auto& r : feedback_requests()) EXPECT_FALSE(r.has_header("Authorization")) << r.target;
}

TEST_F(Feedback, TheReplyOfASubmission) {
  struct Case {
    testing::FakeReply reply;
    std::string failure;  // empty: the exchange succeeded
    Json reply_read;      // the service's reply as read; null: none could be read
  };
  // Any status other than success gives 提交失败, even when the body claims success. On 200, a body
  // that is not JSON, or one whose id is a number, leaves no reply read; a refusal from the
  // service stays a value, and its missing id reads as "".
  const std::vector<Case> cases = {
      {testing::FakeReply::json({{"success", true}, {"message", "ok"}}, 500), "提交失败", nullptr},
      {testing::FakeReply::html(502), "提交失败", nullptr},
      // Taken when the service answers 200 with a body the program cannot read.
      {testing::FakeReply::bytes("accepted"), "", nullptr},
      {testing::FakeReply::json({{"success", true}, {"id", 17}}), "", nullptr},
      // The service's own answer stands as it is.
      {testing::FakeReply::json({{"success", false}, {"message", "提交过于频繁"}}),
       "",
       {{"success", false}, {"message", "提交过于频繁"}, {"id", ""}}},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback", c.reply);
    auto r = submit_feedback(request("内容"));
    EXPECT_EQ(failure_text(r), c.failure) << c.reply.body;
    if (r) {
      // An empty inner optional is compared as JSON null.
      EXPECT_EQ(*r ? Json(**r) : Json(), c.reply_read) << c.reply.body;
    }
  }
  // Scripts are cleared so that later calls get the fake's usual answers.
  cloud_.clear_scripts();

  // Port 1 on the local host has no listener, so the exchange fails; the size check proves the
  // message carries a detail after its prefix, and the kind is remote.
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  auto offline = submit_feedback(request("内容"));
  ASSERT_FALSE(offline.has_value());
  EXPECT_TRUE(offline.error().message.starts_with("服务器暂不可用：")) << offline.error().message;
  EXPECT_GT(offline.error().message.size(), std::string("服务器暂不可用：").size());
  EXPECT_EQ(offline.error().kind, ErrorKind::remote);
}

TEST_F(Feedback, OnesOwnFeedbackIsFoundByTheContact) {
  // An empty contact gives an empty list at once, without asking the service.
  auto none = my_feedback("");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(cloud_.received().empty());

  ASSERT_TRUE(submit_feedback(request("第一条", "a b")).has_value());
  ASSERT_TRUE(submit_feedback(request("别人的", "c@example.com")).has_value());
  auto mine = my_feedback("a b");
  ASSERT_TRUE(mine.has_value()) << mine.error().message;
  // The space in the contact is encoded as + in the query.
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=a+b");
  ASSERT_EQ(mine->size(), 1u);
  // Only the row whose contact is "a b" comes back; the other contact's row is left out.
  EXPECT_EQ(Json(mine->at(0)), (Json{{"id", 1},
                                     {"category", "bug"},
                                     {"content", "第一条"},
                                     {"contact", "a b"},
                                     {"status", 0},
                                     {"reply", ""},
                                     {"replyAt", ""},
                                     {"createdAt", "2026-12-14T10:00:00Z"}}));
  (void)my_feedback("张&三=1");
  // UTF-8 bytes, & and = are percent-encoded, so the contact cannot split the query into more
  // parameters.
  EXPECT_EQ(cloud_.last("/api/feedback/mine")->target, "/api/feedback/mine?contact=%E5%BC%A0%26%E4%B8%89%3D1");
  for (const auto& r : feedback_requests()) EXPECT_FALSE(r.has_header("Authorization")) << r.target;

  struct Case {
    testing::FakeReply reply;
    std::string failure;  // empty: an empty list
  };
  // The list reply is judged only by its body. A null or missing data gives an empty list, a
  // refusal's message passes through, and HTML, data that is not an array, or a row with id -1 all
  // fail as 数据解析失败.
  const std::vector<Case> cases = {
      // The status is not looked at; the body is.
      {testing::FakeReply::json({{"success", true}, {"data", nullptr}}, 500), ""},
      {testing::FakeReply::json({{"success", true}}), ""},
      {testing::FakeReply::refuse("联系方式无效"), "联系方式无效"},
      {testing::FakeReply::html(502), "数据解析失败"},
      {testing::FakeReply::json({{"success", true}, {"data", "none"}}), "数据解析失败"},
      {testing::FakeReply::json({{"success", true}, {"data", Json::array({Json{{"id", -1}}})}}), "数据解析失败"},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback/mine", c.reply);
    auto r = my_feedback("a b");
    EXPECT_EQ(failure_text(r), c.failure) << c.reply.body;
    if (r) {
      EXPECT_TRUE(r->empty()) << c.reply.body;
    }
  }
  cloud_.clear_scripts();

  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_TRUE(failure_text(my_feedback("a b")).starts_with("服务器暂不可用："));
}

TEST_F(Feedback, ScreenshotsAreChosenInTheWindowAndUploadedAsOneForm) {
  // Nine is the most the dialog title allows, so this is the largest accepted upload.
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i)
    nine.push_back(screenshot("shot" + std::to_string(i) + ".png", "png-" + std::to_string(i)));
  auto up = pick(nine);
  ASSERT_TRUE(up.has_value()) << up.error().message;
  EXPECT_TRUE(up->success);
  ASSERT_EQ(up->urls.size(), 9u);
  // The address is the one the fake returns, read back unchanged.
  EXPECT_EQ(up->urls[0], cloud_.base_url() + "/uploads/feedback/1-shot1.png");

  auto sent = cloud_.last("/api/feedback/upload");
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->has_header("Authorization"));
  EXPECT_TRUE(sent->header("Content-Type").starts_with("multipart/form-data; boundary="));
  // Its length announced, not sent in chunks.
  EXPECT_TRUE(sent->has_header("Content-Length"));
  EXPECT_FALSE(sent->has_header("Transfer-Encoding"));
  // Every file becomes one part named images, in the order chosen, sent as
  // application/octet-stream whatever its extension.
  ASSERT_EQ(sent->form.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(sent->form[i].name, "images");
    EXPECT_EQ(sent->form[i].filename, "shot" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(sent->form[i].content_type, "application/octet-stream");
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

// Each of these choices fails before any byte is sent. Ten files exceed the nine allowed; an empty
// choice fails as 未选择文件; in the last two cases a readable file comes first, so the files are
// checked one by one. A missing file fails on opening, while a directory named folder.png opens
// but fails on reading. Both messages name only the file, not its folder.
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
  for (const auto& c : cases) EXPECT_EQ(failure_text(pick(c.chosen)), c.message);
  // Even the readable first file of a mixed choice was never uploaded.
  EXPECT_TRUE(cloud_.received().empty());
  // Without the window's dialogs nothing can be chosen.
  EXPECT_EQ(failure_text(pick_and_upload_feedback_images(nullptr, nullptr)), "未选择文件");
}

// The upload reply is judged only by its body. A 413 with success false is still a value, and its
// missing urls read as an empty array; HTML, or urls that are not an array, fail as 解析响应失败.
TEST_F(Feedback, TheReplyOfAnUpload) {
  const std::string shot = screenshot("a.gif", "gif");
  struct Case {
    testing::FakeReply reply;
    std::string failure;  // empty: the exchange succeeded
    Json reply_read;      // the service's reply as read
  };
  const std::vector<Case> cases = {
      // The status is not looked at; the service's values stand as they are.
      {testing::FakeReply::json({{"success", false}, {"message", "图片过大"}}, 413),
       "",
       {{"success", false}, {"message", "图片过大"}, {"urls", Json::array()}}},
      {testing::FakeReply::html(502), "解析响应失败", nullptr},
      {testing::FakeReply::json({{"success", true}, {"urls", "x"}}), "解析响应失败", nullptr},
  };
  for (const auto& c : cases) {
    cloud_.script("/api/feedback/upload", c.reply);
    auto r = pick({shot});
    EXPECT_EQ(failure_text(r), c.failure) << c.reply.body;
    if (r) {
      EXPECT_EQ(Json(*r), c.reply_read) << c.reply.body;
    }
  }
  cloud_.clear_scripts();

  {
    // An address the client refuses: the request is never made.
    testing::ScopedCloudAddress plain("http://cloud.example.com");
    // A remote plain http address fails while the request is built, which the picker reports
    // differently from an unreachable service.
    EXPECT_EQ(failure_text(pick({shot})), "构建请求失败");
  }
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  EXPECT_EQ(failure_text(pick({shot})), "上传失败：服务器不可用");
}

}  // namespace
}  // namespace orlu::cloud
