/*
 * Shows native file choosers for the desktop window and turns the chosen files into local paths.
 * Blocking calls go through choose: on the main thread it runs the chooser in a nested loop, and
 * from any other thread it posts to the main loop and waits on a future that show's callback
 * fills. Each chooser shown by show is recorded as an Open in open_. Both on_response and
 * cancel_open_choosers end in finish, which removes that record, so each chooser is answered at
 * most once. Filter patterns are rewritten so that ASCII letters match either case.
 */
#include "platform/desktop/gtk_dialogs.h"

#include <utility>

#include "platform/desktop/gtk_text.h"

namespace orlu::platform::desktop {

namespace {

constexpr const char* kWindowClosed = "窗口已关闭";

// Only spaces and tabs are stripped, and only at the ends: " *.db " gives "*.db", and an all-blank
// string gives an empty one.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool is_folder(const std::string& path) { return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

Result<std::string> first_or_empty(Result<std::vector<std::string>> paths) {
  // An error passes through unchanged. A cancelled chooser yields an empty list, so the result is
  // then an empty string.
  if (!paths) return std::unexpected(paths.error());
  return paths->empty() ? std::string() : std::move(paths->front());
}

}  // namespace

std::vector<std::string> chooser_patterns(const std::string& pattern) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The condition uses <= so the piece after the last ';' is still visited. For "*.db;" the pass
  // with start == 5 == size yields an empty piece, which is skipped. An empty pattern therefore
  // gives no patterns.
  while (start <= pattern.size()) {
    auto end = pattern.find(';', start);
    if (end == std::string::npos) end = pattern.size();
    std::string piece = trim(pattern.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    // GTK 3 patterns are case-sensitive; files named on other systems are
    // often upper case. A pattern that already uses brackets is kept as is.
    if (piece.find('[') == std::string::npos) {
      std::string folded;
      for (char c : piece) {
        // Only ASCII letters are bracketed; other bytes, including those of multibyte UTF-8 text,
        // are copied unchanged.
        if (g_ascii_isalpha(c)) {
          folded += '[';
          folded += g_ascii_tolower(c);
          folded += g_ascii_toupper(c);
          folded += ']';
        } else {
          folded += c;
        }
      }
      piece = std::move(folded);
    }
    out.push_back(std::move(piece));
  }
  return out;
}

struct GtkDialogs::Request {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool multiple = false;
  const char* default_title = "";
  const char* accept_label = "";
  DialogOptions opts;
};

struct GtkDialogs::Open {
  GtkDialogs* owner;
  GtkFileChooserNative* chooser;
  std::function<void(Paths)> done;
};

namespace {

GtkFileChooserNative* build_chooser(GtkWindow* parent, GtkFileChooserAction action, bool multiple,
                                    const char* default_title, const char* accept_label, const DialogOptions& opts) {
  std::string title = opts.title.empty() ? default_title : valid_utf8(opts.title);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), parent, action, accept_label, "取消");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_local_only(fc, TRUE);
  gtk_file_chooser_set_select_multiple(fc, multiple ? TRUE : FALSE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);

  // A default name may carry its own folder ("/home/me/备份.db").
  std::string folder = opts.default_directory;
  std::string name = opts.default_filename;
  // A default name containing a slash is split. Its folder is used only when default_directory is
  // empty, and only the basename is kept as the name.
  if (name.find('/') != std::string::npos) {
    gchar* dir = g_path_get_dirname(name.c_str());
    gchar* base = g_path_get_basename(name.c_str());
    if (folder.empty()) folder = dir;
    name = base;
    g_free(dir);
    g_free(base);
  }
  // The current folder is set only when the path is an existing directory.
  if (is_folder(folder)) gtk_file_chooser_set_current_folder(fc, folder.c_str());
  // The basename of "/" is "/" itself, and neither it nor "." is a usable file name.
  if (!name.empty() && name != "/" && name != ".") {
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_current_name(fc, valid_utf8(name).c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_OPEN && is_folder(folder)) {
      gchar* full = g_build_filename(folder.c_str(), name.c_str(), nullptr);
      if (g_file_test(full, G_FILE_TEST_IS_REGULAR)) gtk_file_chooser_set_filename(fc, full);
      g_free(full);
    }
  }

  // Folder choosers get no filters.
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
    for (const auto& filter : opts.filters) {
      auto patterns = chooser_patterns(filter.pattern);
      // A filter whose pattern holds only blanks or semicolons adds nothing.
      if (patterns.empty()) continue;
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f,
                               valid_utf8(filter.display_name.empty() ? filter.pattern : filter.display_name).c_str());
      for (const auto& p : patterns) gtk_file_filter_add_pattern(f, p.c_str());
      gtk_file_chooser_add_filter(fc, f);  // takes the floating reference
    }
  }
  return chooser;
}

// Any response other than accept, such as cancel or closing the dialog, gives an empty list.
Result<std::vector<std::string>> chosen_paths(GtkFileChooserNative* chooser, gint response) {
  std::vector<std::string> paths;
  if (response != GTK_RESPONSE_ACCEPT) return paths;  // cancelled
  GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
  bool all_local = true;
  for (GSList* it = files; it != nullptr; it = it->next) {
    gchar* path = g_file_get_path(G_FILE(it->data));
    // A chosen file with no local path fails the whole selection. The list is still freed first.
    if (path == nullptr) {
      all_local = false;
    } else {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_slist_free_full(files, g_object_unref);
  if (!all_local) return fail("只能选择本机上的文件");
  return paths;
}

}  // namespace

GtkDialogs::GtkDialogs(std::shared_ptr<MainThread> main, GtkWindow* parent) : main_(std::move(main)), parent_(parent) {}

// Choosers still open are answered with a failure before this object goes away, because each Open
// points back to it.
GtkDialogs::~GtkDialogs() { cancel_open_choosers(); }

GtkDialogs::Paths GtkDialogs::choose(Request request) {
  if (main_->is_current()) {
    // Called on the main loop itself: run the chooser in a nested loop.
    if (main_->is_closed()) return fail(kWindowClosed);
    GtkFileChooserNative* chooser = build_chooser(parent_, request.action, request.multiple, request.default_title,
                                                  request.accept_label, request.opts);
    // The call blocks in a nested main loop until the user responds.
    gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
    Paths paths = chosen_paths(chooser, response);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
    g_object_unref(chooser);
    return paths;
  }
  // Blocking on the future from the main thread would stall the loop that must run the chooser,
  // which is why the branch above exists. If the queue is already closed, post runs the task with
  // false, so the future is still answered.
  auto answer = std::make_shared<std::promise<Paths>>();
  auto future = answer->get_future();
  main_->post([this, request = std::move(request), answer](bool on_main_loop) {
    if (on_main_loop) {
      // The answer arrives later, through finish, from either the user's response or
      // cancel_open_choosers.
      show(request, [answer](Paths paths) { answer->set_value(std::move(paths)); });
    } else {
      answer->set_value(fail(kWindowClosed));
    }
  });
  return future.get();
}

// Unlike save_file, this returns at once; done runs from finish on the main loop.
void GtkDialogs::save_file_async(const DialogOptions& opts, std::function<void(Result<std::string>)> done) {
  show({GTK_FILE_CHOOSER_ACTION_SAVE, false, "保存文件", "保存", opts},
       [done = std::move(done)](Paths paths) { done(first_or_empty(std::move(paths))); });
}

void GtkDialogs::show(const Request& request, std::function<void(Paths)> done) {
  GtkFileChooserNative* chooser = build_chooser(parent_, request.action, request.multiple, request.default_title,
                                                request.accept_label, request.opts);
  // The Open is owned through open_ until finish deletes it.
  auto* open = new Open{this, chooser, std::move(done)};
  open_.insert(open);
  g_signal_connect(chooser, "response", G_CALLBACK(&GtkDialogs::on_response), open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void GtkDialogs::on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<Open*>(data);
  open->owner->finish(open, chosen_paths(GTK_FILE_CHOOSER_NATIVE(dialog), response));
}

void GtkDialogs::finish(Open* open, Paths paths) {
  // A record already erased, for example by cancel_open_choosers, is left alone.
  if (open_.erase(open) == 0) return;  // answered already
  // The handler is disconnected first so that no later response signal reaches the Open being
  // deleted.
  g_signal_handlers_disconnect_by_data(open->chooser, open);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open->chooser));
  g_object_unref(open->chooser);
  // done is moved out and the Open is freed before done runs, so done may show or cancel other
  // choosers safely.
  auto done = std::move(open->done);
  delete open;
  done(std::move(paths));
}

void GtkDialogs::cancel_open_choosers() {
  while (!open_.empty()) finish(*open_.begin(), fail(kWindowClosed));
}

Result<std::string> GtkDialogs::open_file(const DialogOptions& opts) {
  return first_or_empty(choose({GTK_FILE_CHOOSER_ACTION_OPEN, false, "打开文件", "打开", opts}));
}

Result<std::vector<std::string>> GtkDialogs::open_files(const DialogOptions& opts) {
  return choose({GTK_FILE_CHOOSER_ACTION_OPEN, true, "打开文件", "打开", opts});
}

Result<std::string> GtkDialogs::save_file(const DialogOptions& opts) {
  return first_or_empty(choose({GTK_FILE_CHOOSER_ACTION_SAVE, false, "保存文件", "保存", opts}));
}

Result<std::string> GtkDialogs::choose_folder(const DialogOptions& opts) {
  return first_or_empty(choose({GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, "选择文件夹", "选择", opts}));
}

}  // namespace orlu::platform::desktop
