#include "platform/desktop/gtk_window_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orlu::platform::desktop {

GdkRectangle work_area_of(GtkWindow* window) {
  GdkRectangle area{};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                           : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

GtkWindowControls::GtkWindowControls(std::shared_ptr<MainThread> main, GtkWindow* window, std::function<void()> close)
    : main_(std::move(main)), window_(window), close_(std::move(close)) {}

GtkWindowControls::~GtkWindowControls() {
  if (tracked_ != nullptr) {
    g_signal_handlers_disconnect_by_data(tracked_, this);
    g_object_remove_weak_pointer(G_OBJECT(tracked_), reinterpret_cast<gpointer*>(&tracked_));
  }
}

void GtkWindowControls::track_pointer(GtkWidget* widget) {
  tracked_ = widget;
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&tracked_));
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(&GtkWindowControls::on_button_press), this);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(&GtkWindowControls::on_button_release), this);
}

gboolean GtkWindowControls::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Double clicks arrive as a second press of their own; only plain presses
  // can begin a move.
  if (event->type == GDK_BUTTON_PRESS) {
    auto& press = static_cast<GtkWindowControls*>(self)->press_;
    press = {true, event->button, static_cast<int>(std::lround(event->x_root)),
             static_cast<int>(std::lround(event->y_root)), event->time};
  }
  return FALSE;  // the page still sees the press
}

gboolean GtkWindowControls::on_button_release(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& press = static_cast<GtkWindowControls*>(self)->press_;
  if (event->button == press.button) press.down = false;
  return FALSE;
}

void GtkWindowControls::on_main_loop(void (*action)(GtkWindow*, GtkWindowControls&)) {
  main_->post([this, action](bool on_main_loop) {
    if (on_main_loop) action(window_, *this);
  });
}

void GtkWindowControls::minimise() {
  on_main_loop([](GtkWindow* w, GtkWindowControls&) { gtk_window_iconify(w); });
}

void GtkWindowControls::toggle_maximise() {
  on_main_loop([](GtkWindow* w, GtkWindowControls&) {
    if (gtk_window_is_maximized(w)) {
      gtk_window_unmaximize(w);
    } else {
      gtk_window_maximize(w);
    }
  });
}

bool GtkWindowControls::is_maximised() {
  return main_->call([this] { return gtk_window_is_maximized(window_) != FALSE; }, false);
}

void GtkWindowControls::quit() {
  // Closing the window runs the same path as any other close: shut-down, then
  // the end of the main loop.
  on_main_loop([](GtkWindow*, GtkWindowControls& self) { self.close_(); });
}

void GtkWindowControls::start_drag() {
  on_main_loop([](GtkWindow* w, GtkWindowControls& self) {
    // The press must still be held: a click that is already over must not
    // leave the window stuck to the pointer.
    // The move takes the press over: its release goes to the window manager.
    Press& p = self.press_;
    if (!p.down) return;
    p.down = false;
    gtk_window_begin_move_drag(w, static_cast<gint>(p.button), p.x_root, p.y_root, p.time);
  });
}

void GtkWindowControls::set_fullscreen(bool on) {
  if (on) {
    on_main_loop([](GtkWindow* w, GtkWindowControls&) { gtk_window_fullscreen(w); });
  } else {
    on_main_loop([](GtkWindow* w, GtkWindowControls&) { gtk_window_unfullscreen(w); });
  }
}

void GtkWindowControls::set_always_on_top(bool on) {
  if (on) {
    on_main_loop([](GtkWindow* w, GtkWindowControls&) { gtk_window_set_keep_above(w, TRUE); });
  } else {
    on_main_loop([](GtkWindow* w, GtkWindowControls&) { gtk_window_set_keep_above(w, FALSE); });
  }
}

void GtkWindowControls::set_size_centred(int width, int height) {
  main_->post([this, width, height](bool on_main_loop) {
    if (!on_main_loop) return;
    GtkWindow* w = window_;
    // A size remembered on a larger screen shrinks to this one's work area
    // (the window's minimum size still holds), and the window is centred on
    // that area with the size just asked for: the resize completes later.
    const GdkRectangle area = work_area_of(w);
    const WindowSize size = fit_window_size({width, height}, {}, {area.width, area.height});
    gtk_window_resize(w, size.width, size.height);
    if (area.width <= 0 || area.height <= 0) return;
    gtk_window_move(w, area.x + std::max(0, (area.width - size.width) / 2),
                    area.y + std::max(0, (area.height - size.height) / 2));
  });
}

}  // namespace orlu::platform::desktop
