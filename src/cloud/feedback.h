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

// The answer of a submission, also the shape of the service's reply.
struct PsiFeedbackResult {
  bool success = false;
  std::string message;
  std::string id;
};
ORLU_CLOUD_FIELDS(PsiFeedbackResult, success, message, id)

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

struct PsiMyFeedbackResult {
  bool success = false;
  std::string message;
  std::vector<PsiFeedbackItem> items;
};
ORLU_CLOUD_FIELDS(PsiMyFeedbackResult, success, message, items)

// The answer of an upload, also the shape of the service's reply.
struct PsiImageUploadResult {
  bool success = false;
  std::string message;
  std::vector<std::string> urls;
};
ORLU_CLOUD_FIELDS(PsiImageUploadResult, success, message, urls)

// Posts the feedback as JSON to "/api/feedback". An empty content is refused
// ("请填写反馈内容"); a status other than 200 answers "提交失败"; a reply of
// 200 that cannot be read counts as accepted ("反馈已提交").
PsiFeedbackResult PsiSubmitFeedback(const PsiFeedbackRequest& request);

// The feedback sent with this contact, from "/api/feedback/mine?contact=".
// An empty contact answers an empty list without asking the service.
PsiMyFeedbackResult PsiGetMyFeedback(const std::string& contact);

// Brings the window forward, lets the user choose up to nine screenshots and
// uploads them as one multipart form to "/api/feedback/upload", one part
// "images" per file named by its base name. Without a window the dialog is
// shown all the same; without dialogs nothing can be chosen ("未选择文件").
PsiImageUploadResult PsiPickAndUploadFeedbackImages(platform::WindowControls* window, platform::Dialogs* dialogs);

}  // namespace orlu::cloud
