// Diagnostic operations that tests use to drive the program; the shipped
// program registers them only when ORLU_PSI_TEST_OPS=1 is set.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/bindings.h"
#include "base/app_log.h"
#include "books/current_book.h"
#include "platform/stand_ins.h"

namespace orlu {

namespace {

// Calls that wait for each other: each meeting place lets its callers go
// once the number it was given has arrived.
class Rendezvous {
 public:
  // Answers false when the others did not come within `patience`.
  bool meet(const std::string& place, std::int64_t parties, std::chrono::milliseconds patience) {
    std::unique_lock lock(mu_);
    Place& p = places_[place];
    const std::uint64_t round = p.round;
    if (++p.arrived >= parties) {
      p.arrived = 0;
      ++p.round;
      met_.notify_all();
      return true;
    }
    if (met_.wait_for(lock, patience, [&] { return p.round != round; })) return true;
    --p.arrived;
    return false;
  }

 private:
  struct Place {
    std::int64_t arrived = 0;
    std::uint64_t round = 0;
  };
  std::mutex mu_;
  std::condition_variable met_;
  std::map<std::string, Place> places_;
};

}  // namespace

void register_test_bindings(App& app, BindingTable& t) {
  t.bind("DiagSleep", [](std::int64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 0, 60'000)));
    return ms;
  });
  // Returns once `parties` calls wait at `place` together; fails after 30 s
  // alone. Calls that the server ran one after another never meet.
  t.bind("DiagRendezvous", [meeting = std::make_shared<Rendezvous>()](std::string place, std::int64_t parties) {
    if (!meeting->meet(place, parties, std::chrono::seconds(30))) {
      throw std::runtime_error("等待其他调用超时：" + place);
    }
    return parties;
  });
  // A line the page wants in the program's error output ("[note] TEXT").
  t.bind("DiagNote", [](std::string text) {
    std::fprintf(stderr, "[note] %s\n", text.c_str());
    std::fflush(stderr);
  });
  // Writes `text` to the program's log `times` times (at most 100000).
  t.bind("DiagLog", [](std::string text, std::int64_t times) {
    times = std::clamp<std::int64_t>(times, 0, 100'000);
    for (std::int64_t i = 0; i < times; ++i) psi_log_line(text);
    return times;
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
  // Seals the open sealed book back now, as its background task does every
  // two minutes; answers the failure's text, empty when it succeeded.
  t.bind("DiagSealBackNow", [] {
    Status done = books::seal_back_open_book(true);
    return done ? std::string() : done.error().message;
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
