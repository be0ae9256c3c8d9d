#pragma once
// Stand-ins for the window's services where there is no desktop window: the
// browser transport and the tests. Dialog answers are queued by the caller
// (the browser transport asks its page when none is queued); window and URL
// requests are recorded.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace orlu::platform {

// One chooser as it was shown: "open" (one file, or several when
// `multiple`), "save" or "folder", with the options it was given.
struct ShownDialog {
  std::string kind;
  bool multiple = false;
  DialogOptions options;
};

class ScriptedDialogs final : public Dialogs {
 public:
  // Queues the paths the next chooser answers; an empty list means "cancelled".
  void push_answer(std::vector<std::string> paths);
  // The dialogs that answer a chooser while no answer is queued (not
  // recorded below); without them an empty queue answers "cancelled". Set
  // before the first chooser; they must outlive this object.
  void set_unqueued(Dialogs* unqueued) { unqueued_ = unqueued; }
  // The kinds of chooser answered from the queue (or cancelled by its being
  // empty) so far: "open_file", "open_files", "save_file", "choose_folder".
  std::vector<std::string> asked() const;
  // The options each chooser was shown with, in the same order.
  std::vector<DialogOptions> asked_options() const;
  // Every chooser shown so far, oldest first (those answered by the
  // unqueued dialogs left out).
  std::vector<ShownDialog> shown() const;

  Result<std::string> open_file(const DialogOptions& opts) override;
  Result<std::vector<std::string>> open_files(const DialogOptions& opts) override;
  Result<std::string> save_file(const DialogOptions& opts) override;
  Result<std::string> choose_folder(const DialogOptions& opts) override;

 private:
  // The queued answer to a chooser, recorded with it; none when the queue is
  // empty and the unqueued dialogs answer.
  std::optional<std::vector<std::string>> next(const char* kind, const DialogOptions& opts);
  Dialogs* unqueued_ = nullptr;
  mutable std::mutex mu_;
  std::deque<std::vector<std::string>> answers_;
  std::vector<std::string> asked_;
  std::vector<DialogOptions> asked_options_;
};

class RecordingWindow final : public WindowControls {
 public:
  std::vector<std::string> calls() const;
  void minimise() override;
  void toggle_maximise() override;
  bool is_maximised() override;
  void quit() override;
  void start_drag() override;
  void set_fullscreen(bool on) override;
  void set_always_on_top(bool on) override;
  void set_size_centred(int width, int height) override;

 private:
  void record(std::string call);
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
  bool maximised_ = false;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  std::vector<std::string> opened() const;
  Status open(const std::string& url) override;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> opened_;
};

}  // namespace orlu::platform
