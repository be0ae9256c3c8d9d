// Diagnostic operations that tests use to drive the program; the shipped
// program registers them only when ORLU_PSI_TEST_OPS=1 is set.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "app/bindings.h"
#include "platform/stand_ins.h"

namespace orlu {

void register_test_bindings(App& app, BindingTable& t) {
  t.bind("DiagSleep", [](std::int64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 0, 60'000)));
    return ms;
  });
  // A line the page wants in the program's error output ("[note] TEXT").
  t.bind("DiagNote", [](std::string text) {
    std::fprintf(stderr, "[note] %s\n", text.c_str());
    std::fflush(stderr);
  });
  t.bind("DiagThrow", [](std::string text) -> Json { throw std::runtime_error(text); });
  t.bind("DiagQueueDialogAnswer", [&app](std::vector<std::string> paths) {
    auto* dialogs = dynamic_cast<platform::ScriptedDialogs*>(app.ctx().dialogs);
    if (dialogs == nullptr) throw std::runtime_error("此窗口的对话框不可编排");
    dialogs->push_answer(std::move(paths));
  });
  // The native choosers shown so far, oldest first: kind ("open", "save",
  // "folder"), several files or one, title, default file name and filters.
  t.bind("DiagShownDialogs", [&app] {
    Json out = Json::array();
    auto* dialogs = dynamic_cast<platform::ScriptedDialogs*>(app.ctx().dialogs);
    if (dialogs == nullptr) return out;
    for (const auto& d : dialogs->shown()) {
      Json filters = Json::array();
      for (const auto& f : d.options.filters) filters.push_back({{"name", f.display_name}, {"pattern", f.pattern}});
      out.push_back({{"kind", d.kind},
                     {"multiple", d.multiple},
                     {"title", d.options.title},
                     {"default_name", d.options.default_filename},
                     {"filters", std::move(filters)}});
    }
    return out;
  });
  t.bind("DiagWindowCalls", [&app] {
    auto* window = dynamic_cast<platform::RecordingWindow*>(app.ctx().window);
    return window == nullptr ? std::vector<std::string>{} : window->calls();
  });
  t.bind("DiagOpenedUrls", [&app] {
    auto* urls = dynamic_cast<platform::RecordingUrlOpener*>(app.ctx().urls);
    return urls == nullptr ? std::vector<std::string>{} : urls->opened();
  });
}

}  // namespace orlu
