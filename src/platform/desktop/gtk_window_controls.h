#pragma once
// Window controls of the desktop window. Every method may be called from any
// thread; the work is done on the main loop. Once the window has closed the
// methods do nothing (is_maximised answers false).
#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "platform/desktop/main_thread.h"
#include "platform/shell.h"

namespace orlu::platform::desktop {

// Main thread: the work area (the screen less its panels) of the monitor the
// window is on, or of the primary monitor before the window is shown; empty
// when the display names no monitor.
[[nodiscard]] GdkRectangle work_area_of(GtkWindow* window);

class GtkWindowControls final : public WindowControls {
 public:
  // `close` runs on the main loop when the program asks to quit.
  GtkWindowControls(std::shared_ptr<MainThread> main, GtkWindow* window, std::function<void()> close);
  ~GtkWindowControls() override;
  GtkWindowControls(const GtkWindowControls&) = delete;
  GtkWindowControls& operator=(const GtkWindowControls&) = delete;

  // Main thread: follows the pointer buttons on `widget` (the web view), so
  // that start_drag can hand the press that began it to the window manager.
  void track_pointer(GtkWidget* widget);

  void minimise() override;
  void toggle_maximise() override;
  bool is_maximised() override;
  void quit() override;
  void start_drag() override;
  void set_fullscreen(bool on) override;
  void set_always_on_top(bool on) override;
  void set_size_centred(int width, int height) override;

 private:
  struct Press {
    bool down = false;
    guint button = 0;
    int x_root = 0;
    int y_root = 0;
    guint32 time = 0;
  };

  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer self);
  void on_main_loop(void (*action)(GtkWindow*, GtkWindowControls&));

  std::shared_ptr<MainThread> main_;
  GtkWindow* window_;             // used only by tasks on the main loop
  std::function<void()> close_;   // likewise
  GtkWidget* tracked_ = nullptr;  // weak pointer, cleared when the widget goes
  Press press_;                   // main thread only
};

}  // namespace orlu::platform::desktop
