#pragma once
// Native file choosers for the desktop window. Callable from any thread: the
// chooser runs on the main loop while the caller waits for the answer. A
// chooser still open when the window closes answers a failure.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtk/gtk.h>

#include "platform/desktop/main_thread.h"
#include "platform/shell.h"

namespace orlu::platform::desktop {

class GtkDialogs final : public Dialogs {
 public:
  GtkDialogs(std::shared_ptr<MainThread> main, GtkWindow* parent);
  ~GtkDialogs() override;
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;

  Result<std::string> open_file(const DialogOptions& opts) override;
  Result<std::vector<std::string>> open_files(const DialogOptions& opts) override;
  Result<std::string> save_file(const DialogOptions& opts) override;
  Result<std::string> choose_folder(const DialogOptions& opts) override;

  // Main thread: shows a save chooser without waiting; `done` receives the
  // path (empty when cancelled) on the main loop.
  void save_file_async(const DialogOptions& opts, std::function<void(Result<std::string>)> done);

  // Main thread, while the window closes: answers every open chooser.
  void cancel_open_choosers();

 private:
  struct Request;
  struct Open;
  using Paths = Result<std::vector<std::string>>;

  Paths choose(Request request);
  void show(const Request& request, std::function<void(Paths)> done);
  void finish(Open* open, Paths paths);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer open);

  std::shared_ptr<MainThread> main_;
  GtkWindow* parent_;
  std::unordered_set<Open*> open_;  // main thread only
};

// Splits "*.db;*.dbenc" into its patterns, each made to match letters of
// either case ("*.[dD][bB]"); blanks around patterns are dropped.
std::vector<std::string> chooser_patterns(const std::string& pattern);

}  // namespace orlu::platform::desktop
