#include "platform/stand_ins.h"

namespace orlu::platform {

void ScriptedDialogs::push_answer(std::vector<std::string> paths) {
  std::lock_guard lock(mu_);
  answers_.push_back(std::move(paths));
}

std::vector<std::string> ScriptedDialogs::asked() const {
  std::lock_guard lock(mu_);
  return asked_;
}

std::vector<DialogOptions> ScriptedDialogs::asked_options() const {
  std::lock_guard lock(mu_);
  return asked_options_;
}

std::vector<ShownDialog> ScriptedDialogs::shown() const {
  std::lock_guard lock(mu_);
  std::vector<ShownDialog> out;
  out.reserve(asked_.size());
  for (std::size_t i = 0; i < asked_.size(); ++i) {
    const std::string& asked = asked_[i];
    ShownDialog d;
    // next() pushes asked_ and asked_options_ together under one lock, so index i matches in both.
    d.kind = asked == "save_file" ? "save" : asked == "choose_folder" ? "folder" : "open";
    d.multiple = asked == "open_files";
    d.options = asked_options_[i];
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<std::vector<std::string>> ScriptedDialogs::next(const char* kind, const DialogOptions& opts) {
  std::lock_guard lock(mu_);
  // This is checked before recording, so choosers answered by the unqueued dialogs leave no trace
  // in asked_ or shown().
  if (answers_.empty() && unqueued_ != nullptr) return std::nullopt;
  asked_.emplace_back(kind);
  asked_options_.push_back(opts);
  // With an empty queue and no fallback, the chooser is still recorded and answers an empty list,
  // which callers read as cancelled.
  if (answers_.empty()) return std::vector<std::string>{};
  auto out = std::move(answers_.front());
  answers_.pop_front();
  return out;
}

Result<std::string> ScriptedDialogs::open_file(const DialogOptions& opts) {
  auto paths = next("open_file", opts);
  if (!paths) return unqueued_->open_file(opts);
  // A single-path chooser uses only the first queued path; an empty list becomes the empty path of
  // a cancel.
  return paths->empty() ? std::string() : paths->front();
}

Result<std::vector<std::string>> ScriptedDialogs::open_files(const DialogOptions& opts) {
  auto paths = next("open_files", opts);
  if (!paths) return unqueued_->open_files(opts);
  return std::move(*paths);
}

Result<std::string> ScriptedDialogs::save_file(const DialogOptions& opts) {
  auto paths = next("save_file", opts);
  if (!paths) return unqueued_->save_file(opts);
  return paths->empty() ? std::string() : paths->front();
}

Result<std::string> ScriptedDialogs::choose_folder(const DialogOptions& opts) {
  auto paths = next("choose_folder", opts);
  if (!paths) return unqueued_->choose_folder(opts);
  return paths->empty() ? std::string() : paths->front();
}

std::vector<std::string> RecordingWindow::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

void RecordingWindow::record(std::string call) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(call));
}

void RecordingWindow::minimise() { record("minimise"); }
void RecordingWindow::toggle_maximise() {
  // The lock is taken here rather than through record(), which would lock the same non-recursive
  // mutex again. Holding one lock keeps the flag and the call list in step.
  std::lock_guard lock(mu_);
  maximised_ = !maximised_;
  calls_.emplace_back("toggle_maximise");
}
bool RecordingWindow::is_maximised() {
  std::lock_guard lock(mu_);
  return maximised_;
}
void RecordingWindow::quit() { record("quit"); }
void RecordingWindow::start_drag() { record("start_drag"); }
void RecordingWindow::set_fullscreen(bool on) { record(on ? "fullscreen:on" : "fullscreen:off"); }
void RecordingWindow::set_always_on_top(bool on) { record(on ? "always_on_top:on" : "always_on_top:off"); }
void RecordingWindow::set_size_centred(int width, int height) {
  record("size_centred:" + std::to_string(width) + "x" + std::to_string(height));
}

std::vector<std::string> RecordingUrlOpener::opened() const {
  std::lock_guard lock(mu_);
  return opened_;
}

Status RecordingUrlOpener::open(const std::string& url) {
  // A rejected address fails before the lock is taken and is not recorded.
  ORLU_RETURN_IF_ERROR(check_openable_url(url));
  std::lock_guard lock(mu_);
  opened_.push_back(url);
  return {};
}

}  // namespace orlu::platform
