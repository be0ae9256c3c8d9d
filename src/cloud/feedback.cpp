#include "cloud/feedback.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/startup_values.h"
#include "cloud/cloud_client.h"
#include "cloud/http_client.h"
#include "platform/private_files.h"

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

// A screenshot opened to be read as it is sent; what went wrong otherwise.
enum class ReadFailure { kNone, kOpen, kRead };
ReadFailure open_screenshot(const std::filesystem::path& path, std::optional<platform::PieceReader>& out) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return ReadFailure::kOpen;
  // A folder, and anything else that is not a file of a known size (a
  // device, a pipe), cannot be read as a picture.
  if (!std::filesystem::is_regular_file(status)) return ReadFailure::kRead;
  auto reader = platform::PieceReader::open(path);
  if (!reader) return ReadFailure::kOpen;
  out.emplace(std::move(*reader));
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

  // Each file is opened before anything is sent and read piece by piece
  // while the form goes out: none is ever held whole.
  std::vector<std::optional<platform::PieceReader>> readers(chosen->size());
  std::string unreadable;  // the base name of a file that failed while being sent
  HttpRequest post;
  post.method = "POST";
  post.url = feedbackURLs().upload;
  for (std::size_t i = 0; i < chosen->size(); ++i) {
    const std::filesystem::path path((*chosen)[i]);
    const std::string base_name = path.filename().string();
    switch (open_screenshot(path, readers[i])) {
      case ReadFailure::kOpen:
        return fail(ErrorKind::invalid_input, "无法打开文件: " + base_name);
      case ReadFailure::kRead:
        return fail(ErrorKind::storage, "读取文件失败: " + base_name);
      case ReadFailure::kNone:
        break;
    }
    platform::PieceReader& reader = *readers[i];
    FormSource source{
        reader.size(),
        [&reader, &unreadable, base_name](std::uint64_t offset, char* buffer, std::size_t room) -> std::size_t {
          auto got = reader.read_at(offset, reinterpret_cast<std::uint8_t*>(buffer), room);
          if (got && *got > 0) return *got;
          unreadable = base_name;
          return 0;
        }};
    post.form.push_back({"images", {}, base_name, {}, std::move(source)});
  }
  auto reply = send_feedback(std::move(post), kFeedbackUploadTimeout);
  if (!reply) {
    if (!unreadable.empty()) return fail(ErrorKind::storage, "读取文件失败: " + unreadable);
    // A form or address the client could not make up never left the program.
    const bool sent = reply.error().kind == ErrorKind::remote;
    return fail(reply.error().kind, sent ? "上传失败：服务器不可用" : "构建请求失败");
  }
  auto answer = read_reply<ImageUploadReply>(reply->body);
  if (!answer) return fail(ErrorKind::remote, "解析响应失败");
  return std::move(*answer);
}

}  // namespace orlu::cloud
