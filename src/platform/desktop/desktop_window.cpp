#include "platform/desktop/desktop_window.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/assets.h"
#include "platform/desktop/gtk_dialogs.h"
#include "platform/desktop/gtk_text.h"
#include "platform/desktop/gtk_url_opener.h"
#include "platform/desktop/gtk_window_controls.h"
#include "platform/desktop/main_thread.h"
#include "platform/desktop/script_bridge.h"
#include "platform/desktop/web_context.h"

namespace orlu::platform {

namespace {

using desktop::GtkDialogs;
using desktop::GtkUrlOpener;
using desktop::GtkWindowControls;
using desktop::MainThread;
using desktop::ScriptBridge;

constexpr const char* kProgramName = "orlu-psi";
constexpr const char* kDefaultTitle = "Orlu进销存";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 832;
constexpr int kWebProcessRestarts = 3;

// ORLU_PSI_DEVTOOLS=1 turns on the web inspector and copies the page's
// console messages to standard output.
bool devtools_requested() {
  const char* v = std::getenv("ORLU_PSI_DEVTOOLS");
  return v != nullptr && std::string_view(v) == "1";
}

// Everything the signal handlers of one window need.
struct Window {
  std::shared_ptr<MainThread> main;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  // Handed to the program through ShellContext. A worker that still holds
  // them after the window has gone finds them refusing work, not freed.
  std::shared_ptr<GtkWindowControls> controls;
  std::shared_ptr<GtkDialogs> dialogs;
  std::shared_ptr<GtkUrlOpener> urls = std::make_shared<GtkUrlOpener>();
  std::unique_ptr<ScriptBridge> bridge;
  bool closed = false;
  int web_process_restarts = 0;
  guint signal_sources[3] = {0, 0, 0};
};

// The window is going away: stop the main loop's work for it and answer
// everything that still waits on it, while the page still exists.
void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->closed) return;
  w->closed = true;
  w->main->close();
  w->dialogs->cancel_open_choosers();
  w->bridge->reject_pending("窗口已关闭");
  g_signal_handlers_disconnect_by_data(w->context, w);
  w->view = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

// Closes the window at the program's own request (the page, a signal). An
// open chooser is modal and would make GTK ignore a close request, so it is
// answered first.
void close_window(Window* w) {
  if (w->closed) return;
  w->dialogs->cancel_open_choosers();
  gtk_widget_destroy(w->window);
}

gboolean on_terminate_signal(gpointer data) {
  close_window(static_cast<Window*>(data));
  return G_SOURCE_CONTINUE;
}

void on_page_close(WebKitWebView*, gpointer data) { close_window(static_cast<Window*>(data)); }

// The embedded interface, and what it makes itself: blank frames and blob or
// data addresses (files it offers for download).
bool stays_in_page(const char* uri) {
  if (uri == nullptr) return false;
  if (desktop::is_app_uri(uri)) return true;
  for (const char* scheme : {"about:", "blob:", "data:"}) {
    if (g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

// A download (a link with "download", a file the page exports) is saved where
// the user chooses; cancelling the chooser cancels the download.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->closed) {
    webkit_download_cancel(download);
    return TRUE;
  }
  DialogOptions opts;
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  opts.default_directory =
      downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR) ? downloads : g_get_home_dir();
  if (suggested_filename != nullptr && suggested_filename[0] != '\0') {
    gchar* base = g_path_get_basename(suggested_filename);
    opts.default_filename = base;
    g_free(base);
  }
  g_object_ref(download);
  w->dialogs->save_file_async(opts, [download](Result<std::string> path) {
    if (path && !path->empty()) {
      webkit_download_set_allow_overwrite(download, TRUE);  // the chooser has asked already
      gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
      if (uri != nullptr) {
        webkit_download_set_destination(download, uri);
        g_free(uri);
      } else {
        webkit_download_cancel(download);
      }
    } else {
      webkit_download_cancel(download);
    }
    g_object_unref(download);
  });
  return TRUE;  // answered when the chooser closes
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

// The page stays on the embedded interface; a link the user follows to the
// web opens in the system's browser instead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show is saved where the user chooses.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_in_page(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (uri != nullptr && webkit_navigation_action_is_user_gesture(action)) {
    if (auto st = w->urls->open(uri); !st) std::fprintf(stderr, "[desktop] %s\n", st.error().message.c_str());
  }
  return TRUE;
}

// Keeps only the editing entries of the page's context menu (copy, paste and
// the like); navigation entries make no sense in a program window.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  if (devtools_requested()) return FALSE;
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        break;
      default:
        webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  // Drop separators left at the ends.
  while (GList* first = webkit_context_menu_get_items(menu)) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(first->data);
    if (!webkit_context_menu_item_is_separator(item)) break;
    webkit_context_menu_remove(menu, item);
  }
  while (GList* last = g_list_last(webkit_context_menu_get_items(menu))) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(last->data);
    if (!webkit_context_menu_item_is_separator(item)) break;
    webkit_context_menu_remove(menu, item);
  }
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<Window*>(data);
  std::fprintf(stderr, "[desktop] 页面进程已结束 (%s)\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "内存超限"
               : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "被终止"
                                                                  : "崩溃");
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && w->web_process_restarts < kWebProcessRestarts) {
    ++w->web_process_restarts;
    webkit_web_view_load_uri(view, desktop::kStartUri);
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "[desktop] 无法载入 %s: %s\n", uri != nullptr ? uri : "",
               error != nullptr ? error->message : "");
  return FALSE;
}

// The window's own background, seen before the page paints and through its
// transparent parts.
void paint_window_white(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window.orlu-window { background-color: #ffffff; }", -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  gtk_style_context_add_class(style, "orlu-window");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The interface's own icon, when it ships one the image loaders can read.
void set_window_icon(GtkWindow* window) {
  const Asset* icon = find_asset("favicon.svg");
  if (icon == nullptr) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (loader == nullptr) return;
  gdk_pixbuf_loader_set_size(loader, 256, 256);
  if (gdk_pixbuf_loader_write(loader, icon->data, icon->size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

GtkWidget* create_window(const WindowOptions& options) {
  const int width = options.width > 0 ? options.width : kDefaultWidth;
  const int height = options.height > 0 ? options.height : kDefaultHeight;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(window);
  gtk_window_set_title(win, options.title.empty() ? kDefaultTitle : desktop::valid_utf8(options.title).c_str());
  gtk_window_set_decorated(win, FALSE);  // the page draws its own title bar
  WindowSize minimum{};
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = std::min(std::max(options.min_width, 1), width);
    hints.min_height = std::min(std::max(options.min_height, 1), height);
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    minimum = {hints.min_width, hints.min_height};
  }
  // On a screen whose work area is smaller than the window, the window opens
  // at what the area holds, so that no part of it starts off screen.
  const GdkRectangle area = desktop::work_area_of(win);
  const WindowSize size = fit_window_size({width, height}, minimum, {area.width, area.height});
  gtk_window_set_default_size(win, size.width, size.height);
  gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  paint_window_white(window);
  set_window_icon(win);
  if (options.fullscreen) gtk_window_fullscreen(win);
  return window;
}

WebKitWebView* create_view(WebKitWebContext* context, WebKitUserContentManager* content) {
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));

  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &transparent);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  const bool devtools = devtools_requested();
  webkit_settings_set_enable_developer_extras(settings, devtools ? TRUE : FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, devtools ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return view;
}

// Keeps the services handed out through ShellContext until the process ends.
void retire(std::shared_ptr<GtkWindowControls> controls, std::shared_ptr<GtkDialogs> dialogs,
            std::shared_ptr<GtkUrlOpener> urls) {
  static std::mutex mu;
  static std::vector<std::shared_ptr<void>> retired;
  std::lock_guard lock(mu);
  retired.push_back(std::move(controls));
  retired.push_back(std::move(dialogs));
  retired.push_back(std::move(urls));
}

}  // namespace

Status run_desktop_window(const WindowOptions& options, const DesktopCallbacks& callbacks) {
  g_set_prgname(kProgramName);
  g_set_application_name(kDefaultTitle);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail("无法打开显示，请在图形桌面中运行本程序",
                std::string("DISPLAY=") + (display != nullptr ? display : ""));
  }
  // The window class ("orlu-psi" for both parts of WM_CLASS); GTK's start-up
  // would otherwise capitalise it.
  gdk_set_program_class(kProgramName);

  Window w;
  w.main = MainThread::create();
  w.window = create_window(options);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!options.injected_script.empty()) {
    WebKitUserScript* script =
        webkit_user_script_new(options.injected_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  w.bridge = std::make_unique<ScriptBridge>(w.main, callbacks);
  if (!w.bridge->attach(content)) {
    g_object_unref(content);
    gtk_widget_destroy(w.window);
    return fail("无法建立页面通道");
  }
  w.context = desktop::create_web_context();
  w.view = create_view(w.context, content);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));

  w.controls = std::make_shared<GtkWindowControls>(w.main, GTK_WINDOW(w.window), [&w] { close_window(&w); });
  w.controls->track_pointer(GTK_WIDGET(w.view));
  w.dialogs = std::make_shared<GtkDialogs>(w.main, GTK_WINDOW(w.window));

  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);
  g_signal_connect(w.view, "close", G_CALLBACK(on_page_close), &w);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "context-menu", G_CALLBACK(on_context_menu), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
  g_signal_connect(w.view, "load-failed", G_CALLBACK(on_load_failed), &w);
  g_signal_connect(w.context, "download-started", G_CALLBACK(on_download_started), &w);
  // Asked to stop by the session or a terminal: close like the page's own button.
  w.signal_sources[0] = g_unix_signal_add(SIGTERM, on_terminate_signal, &w);
  w.signal_sources[1] = g_unix_signal_add(SIGINT, on_terminate_signal, &w);
  w.signal_sources[2] = g_unix_signal_add(SIGHUP, on_terminate_signal, &w);

  gtk_widget_show_all(w.window);

  Status status;
  if (callbacks.startup) {
    try {
      callbacks.startup(ShellContext{w.controls.get(), w.dialogs.get(), w.urls.get()});
    } catch (const std::exception& e) {
      status = fail("程序启动失败", e.what());
    } catch (...) {
      status = fail("程序启动失败");
    }
  }
  if (status) {
    webkit_web_view_load_uri(w.view, desktop::kStartUri);
    gtk_widget_grab_focus(GTK_WIDGET(w.view));
    gtk_main();
  } else {
    gtk_widget_destroy(w.window);  // runs on_destroy, which only ends the loop
  }

  for (guint id : w.signal_sources) {
    if (id != 0) g_source_remove(id);
  }
  if (!w.closed) gtk_widget_destroy(w.window);
  if (status && callbacks.shutdown) {
    try {
      callbacks.shutdown();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[desktop] 关闭时出错: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "[desktop] 关闭时出错\n");
    }
  }
  // Let the destroyed widgets and WebKit finish their own clean-up.
  for (int i = 0; i < 100 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  g_object_unref(w.context);
  retire(w.controls, w.dialogs, w.urls);
  return status;
}

}  // namespace orlu::platform
