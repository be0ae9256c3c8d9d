#pragma once
// What the program needs of the window it runs in: window controls, native
// file dialogs and the system's URL opener. The desktop window implements
// them with GTK; the browser transport and tests use stand-ins.
#include <string>
#include <vector>

#include "base/error.h"

namespace orlu::platform {

struct FileFilter {
  std::string display_name;  // "数据库文件 (*.db)"
  std::string pattern;       // "*.db;*.dbenc"
};

struct DialogOptions {
  std::string title;
  std::string default_directory;
  std::string default_filename;
  std::vector<FileFilter> filters;
};

// Every chooser answers an empty path (or an empty list) when the user cancels.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  [[nodiscard]] virtual Result<std::string> open_file(const DialogOptions& opts) = 0;
  [[nodiscard]] virtual Result<std::vector<std::string>> open_files(const DialogOptions& opts) = 0;
  [[nodiscard]] virtual Result<std::string> save_file(const DialogOptions& opts) = 0;
  [[nodiscard]] virtual Result<std::string> choose_folder(const DialogOptions& opts) = 0;
};

class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual void minimise() = 0;
  virtual void toggle_maximise() = 0;
  virtual bool is_maximised() = 0;
  virtual void quit() = 0;
  // Starts moving the frameless window with the pointer button held down.
  virtual void start_drag() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_always_on_top(bool on) = 0;
  // Gives the window this outer size and centres it on the screen it is on.
  virtual void set_size_centred(int width, int height) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  [[nodiscard]] virtual Status open(const std::string& url) = 0;
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The size a window opens at on a screen whose work area (the screen less its
// panels) is `area`: `wanted` where the area holds it, else as much of the
// area as it takes, but never below `minimum`. An empty area (unknown) keeps
// `wanted`.
[[nodiscard]] WindowSize fit_window_size(WindowSize wanted, WindowSize minimum, WindowSize area);

// Only http and https addresses may be handed to the system.
[[nodiscard]] Status check_openable_url(const std::string& url);

// The window context handed to the start-up hook.
struct ShellContext {
  WindowControls* window = nullptr;
  Dialogs* dialogs = nullptr;
  UrlOpener* urls = nullptr;
};

}  // namespace orlu::platform

namespace orlu::platform {

struct WindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool fullscreen = false;
  // A script the page runs once it has loaded (the desktop smoke test drives
  // the interface with it); empty in normal use.
  std::string injected_script;
};

}  // namespace orlu::platform
