#pragma once
// User feedback to the cloud service: a suggestion, fault report or wish
// with screenshots, and the list of one's own earlier feedback with the
// service's replies, found by the contact given with it. None of the three
// needs a login; each exchange has an overall limit of its own on the shared
// client's transport.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_json.h"
#include "platform/shell.h"

namespace orlu::cloud {

inline constexpr std::chrono::milliseconds kFeedbackSubmitTimeout{10'000};
inline constexpr std::chrono::milliseconds kFeedbackListTimeout{10'000};
inline constexpr std::chrono::milliseconds kFeedbackUploadTimeout{60'000};

// The most screenshots one upload takes.
inline constexpr std::size_t kMaxFeedbackImages = 9;

// One feedback as the interface sends it; posted as it is.
struct PsiFeedbackRequest {
  std::string type;  // "suggestion", "bug" or "feature"
  std::string title;
  std::string content;
  std::string contact;
  std::string appVersion;
  std::optional<std::vector<std::string>> attachments;  // addresses of uploaded screenshots; null: none
};
ORLU_CLOUD_FIELDS(PsiFeedbackRequest, type, title, content, contact, appVersion, attachments)

// The service's reply to a submission as it sends it; `success` is its own
// verdict.
struct FeedbackReply {
  bool success = false;
  std::string message;
  std::string id;
};
ORLU_CLOUD_FIELDS(FeedbackReply, success, message, id)

// One earlier feedback with the service's reply; status 0 waiting, 1 in
// hand, 2 answered, 3 closed.
struct PsiFeedbackItem {
  std::int64_t id = 0;
  std::string category;
  std::string content;
  std::string contact;
  int status = 0;
  std::string reply;
  std::string replyAt;
  std::string createdAt;
};
ORLU_CLOUD_FIELDS(PsiFeedbackItem, id, category, content, contact, status, reply, replyAt, createdAt)

// The service's reply to an upload as it sends it; `success` is its own
// verdict.
struct ImageUploadReply {
  bool success = false;
  std::string message;
  std::vector<std::string> urls;
};
ORLU_CLOUD_FIELDS(ImageUploadReply, success, message, urls)

// Posts the feedback as JSON to "/api/feedback" and answers the service's
// reply to it, or none when the service took it (status 200) with a reply
// that cannot be read as one. Failures: an empty content ("请填写反馈内容")
// before any request, "服务器暂不可用：" and the cause when the exchange
// fails, "提交失败" for a status other than 200.
[[nodiscard]] Result<std::optional<FeedbackReply>> submit_feedback(const PsiFeedbackRequest& request);

// The feedback sent with this contact, from "/api/feedback/mine?contact=".
// An empty contact answers an empty list without asking the service.
// Failures: "服务器暂不可用：" and the cause, "数据解析失败" for a reply that
// cannot be read, the service's message when it refuses.
[[nodiscard]] Result<std::vector<PsiFeedbackItem>> my_feedback(const std::string& contact);

// Brings the window forward, lets the user choose up to nine screenshots and
// uploads them as one multipart form to "/api/feedback/upload", one part
// "images" per file named by its base name, and answers the service's reply
// to it (whatever its status). Each file is read piece by piece as the form
// is sent, never held whole. Without a window the dialog is shown all the
// same. Failures before anything is sent: nothing chosen or no dialogs
// ("未选择文件"), more than nine ("最多选择 9 张图片"), a file that does not
// open ("无法打开文件: " and its base name) or is no file that can be read (a
// folder: "读取文件失败: " and its base name), a request that cannot be made
// ("构建请求失败"); after: "读取文件失败: " and its base name for a file that
// fails while it is sent, "上传失败：服务器不可用", "解析响应失败" for a
// reply that cannot be read.
[[nodiscard]] Result<ImageUploadReply> pick_and_upload_feedback_images(platform::WindowControls* window,
                                                                       platform::Dialogs* dialogs);

}  // namespace orlu::cloud
