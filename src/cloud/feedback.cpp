#include "cloud/feedback.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/startup_values.h"
#include "cloud/cloud_client.h"
#include "cloud/http_client.h"

namespace orlu::cloud {

namespace {

// The service's reply read as a whole record: nothing when the body is not
// JSON (or nests too deep) or a value has the wrong type. A body of "null" is an empty record.
template <class T>
std::optional<T> read_reply(const std::string& body) {
  Json j = parse_bounded_json(body, kCloudReplyMaxNesting);
  if (j.is_discarded()) return std::nullopt;
  T out{};
  if (!read_value(j, out)) return std::nullopt;
  return out;
}

// One exchange on the shared client's transport with its own overall limit
// and no login.
Result<HttpReply> send_feedback(HttpRequest request, std::chrono::milliseconds limit) {
  request.exchange_timeout = limit;
  return cloudHTTPClient().send(request);
}

// Reads the whole file into `out`; what went wrong otherwise.
enum class ReadFailure { kNone, kOpen, kRead };
ReadFailure read_whole_file(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadFailure::kOpen;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return ReadFailure::kRead;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return ReadFailure::kRead;
  return ReadFailure::kNone;
}

}  // namespace

Result<std::optional<FeedbackReply>> submit_feedback(const PsiFeedbackRequest& request) {
  if (request.content.empty()) return fail(ErrorKind::invalid_input, "请填写反馈内容");
  HttpRequest post;
  post.method = "POST";
  post.url = feedbackURLs().submit;
  post.headers.push_back("Content-Type: application/json");
  post.body = to_text(Json(request));
  auto reply = send_feedback(std::move(post), kFeedbackSubmitTimeout);
  if (!reply) return fail(reply.error().kind, "服务器暂不可用：" + failure_cause(reply.error()));
  if (reply->status != 200) return fail(ErrorKind::remote, "提交失败");
  return read_reply<FeedbackReply>(reply->body);
}

Result<std::vector<PsiFeedbackItem>> my_feedback(const std::string& contact) {
  if (contact.empty()) return std::vector<PsiFeedbackItem>{};
  HttpRequest get;
  get.method = "GET";
  get.url = feedbackURLs().mine + "?contact=" + query_escape(contact);
  auto reply = send_feedback(std::move(get), kFeedbackListTimeout);
  if (!reply) return fail(reply.error().kind, "服务器暂不可用：" + failure_cause(reply.error()));
  // The reply's envelope carries the list under `data`.
  struct Listing {
    bool success = false;
    std::string message;
    std::vector<PsiFeedbackItem> data;
  };
  Json j = parse_bounded_json(reply->body, kCloudReplyMaxNesting);
  Listing listing;
  bool readable = !j.is_discarded() && (j.is_null() || j.is_object());
  if (readable && j.is_object()) {
    readable = json_detail::read_key(j, "success", listing.success) &&
               json_detail::read_key(j, "message", listing.message) && json_detail::read_key(j, "data", listing.data);
    for (const auto& item : listing.data) readable = readable && item.id >= 0;  // ids are unsigned
  }
  if (!readable) return fail(ErrorKind::remote, "数据解析失败");
  if (!listing.success) return fail(ErrorKind::remote, listing.message);
  return std::move(listing.data);
}

Result<ImageUploadReply> pick_and_upload_feedback_images(platform::WindowControls* window, platform::Dialogs* dialogs) {
  // The dialog opens over the window only when the window is in front.
  if (window != nullptr) {
    window->set_always_on_top(true);
    window->set_always_on_top(false);
  }
  if (dialogs == nullptr) return fail(ErrorKind::refused, "未选择文件");
  platform::DialogOptions options;
  options.title = "选择反馈截图（最多 9 张）";
  options.filters.push_back({"图片文件 (*.jpg;*.jpeg;*.png;*.gif;*.webp)", "*.jpg;*.jpeg;*.png;*.gif;*.webp"});
  auto chosen = dialogs->open_files(options);
  if (!chosen || chosen->empty()) return fail(ErrorKind::refused, "未选择文件");
  if (chosen->size() > kMaxFeedbackImages) return fail(ErrorKind::invalid_input, "最多选择 9 张图片");

  HttpRequest post;
  post.method = "POST";
  post.url = feedbackURLs().upload;
  for (const std::string& file : *chosen) {
    const std::filesystem::path path(file);
    const std::string base_name = path.filename().string();
    std::string bytes;
    switch (read_whole_file(path, bytes)) {
      case ReadFailure::kOpen:
        return fail(ErrorKind::invalid_input, "无法打开文件: " + base_name);
      case ReadFailure::kRead:
        return fail(ErrorKind::storage, "读取文件失败: " + base_name);
      case ReadFailure::kNone:
        break;
    }
    post.form.push_back({"images", std::move(bytes), base_name, {}});
  }
  auto reply = send_feedback(std::move(post), kFeedbackUploadTimeout);
  if (!reply) {
    // A form or address the client could not make up never left the program.
    const bool sent = reply.error().kind == ErrorKind::remote;
    return fail(reply.error().kind, sent ? "上传失败：服务器不可用" : "构建请求失败");
  }
  auto answer = read_reply<ImageUploadReply>(reply->body);
  if (!answer) return fail(ErrorKind::remote, "解析响应失败");
  return std::move(*answer);
}

}  // namespace orlu::cloud
