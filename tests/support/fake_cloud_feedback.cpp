// The feedback endpoints of the fake cloud service ("/api/feedback"); none
// of them needs a login.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/fake_cloud.h"

namespace orlu::testing {

namespace {

// Keeps submitted feedback in memory and serves it through three routes that need no sign-in. One
// FeedbackBox is created per call and captured by shared pointer in each handler, so the routes
// share its item list and upload counter under its mutex. Posting stores an item with the next
// sequential id. Listing returns the items whose contact matches the query exactly. Uploading
// turns each "images" form part into a URL under base_url().
struct FeedbackBox {
  std::mutex mu;
  std::vector<Json> items;  // as "/api/feedback/mine" lists them
  std::int64_t uploads = 0;
};

}  // namespace

void FakeCloud::add_feedback_routes() {
  auto box = std::make_shared<FeedbackBox>();
  route("POST", "/api/feedback", [box](const FakeRequest& r) {
    const Json body = r.json();
    // A text of the request, empty when it is missing or no text.
    auto text = [&body](const char* key) {
      // A body that is not an object, or a value that is missing or not a string, gives an empty
      // string.
      const Json value = body.is_object() ? body.value(key, Json()) : Json();
      return value.is_string() ? value.get<std::string>() : std::string();
    };
    // Only the content is required, and it is checked before the lock is taken.
    if (text("content").empty()) return FakeReply::refuse("反馈内容不能为空");
    std::lock_guard lock(box->mu);
    // The id follows from the count because items are never removed, so the third accepted post
    // gets id 3.
    const auto id = static_cast<std::int64_t>(box->items.size()) + 1;
    box->items.push_back({{"id", id},
                          {"category", text("type")},
                          {"content", text("content")},
                          {"contact", text("contact")},
                          {"status", 0},
                          {"reply", ""},
                          {"replyAt", ""},
                          {"createdAt", "2026-12-14T10:00:00Z"}});
    // The reply gives the id as text, such as "FB3", while the stored item keeps the integer 3.
    return FakeReply::json({{"success", true}, {"message", "感谢您的反馈"}, {"id", fmt::format("FB{}", id)}});
  });
  route("GET", "/api/feedback/mine", [box](const FakeRequest& r) {
    auto it = r.query.find("contact");
    // A missing contact parameter becomes "", which matches items posted without a contact.
    const std::string contact = it == r.query.end() ? "" : it->second;
    Json mine = Json::array();
    std::lock_guard lock(box->mu);
    for (const auto& item : box->items) {
      if (item["contact"] == contact) mine.push_back(item);
    }
    return FakeReply::ok(mine);
  });
  route("POST", "/api/feedback/upload", [this, box](const FakeRequest& r) {
    Json urls = Json::array();
    std::lock_guard lock(box->mu);
    for (const auto& part : r.form) {
      if (part.name != "images") continue;
      // The counter is pre-incremented and shared by all requests. A first upload of parts a.png
      // and b.png gives ".../1-a.png" and ".../2-b.png".
      urls.push_back(fmt::format("{}/uploads/feedback/{}-{}", base_url(), ++box->uploads, part.filename));
    }
    // With no "images" part the reply reports failure in its body rather than through a refusal.
    if (urls.empty()) return FakeReply::json({{"success", false}, {"message", "未收到图片"}});
    return FakeReply::json({{"success", true}, {"message", "上传成功"}, {"urls", urls}});
  });
}

}  // namespace orlu::testing
