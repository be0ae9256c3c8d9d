// Any bound operation with any arguments, on a book with the sample data, as
// the interface would call it. The input is the operation's name on the
// first line (a name the table does not know picks one of its operations by
// its bytes) and the JSON arguments after it (a text that is not JSON goes
// in as one string argument). Every call answers a value or a refusal with a
// text, an operation's own answer is well formed, and the book stays whole.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/binding.h"
#include "base/app_config.h"
#include "base/config_dir.h"
#include "base/json.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "fuzz_book.h"
#include "fuzz_target.h"
#include "platform/stand_ins.h"

namespace {

// Left out: starting another process, moving the data folder, deleting or
// sealing the one book (which would leave nothing open to fuzz), and a
// background task that outlives the call.
const std::set<std::string> kLeftOut = {
    "PsiOpenPosWindow",     "PsiMigrateDataDir",       "PsiDeleteTenant",
    "PsiSetTenantPassword", "PsiRemoveTenantPassword", "PsiStartAutoLocalBackup",
    "PsiClaimTenant",       "PsiReleaseTenantClaim",   "Quit",
};

struct World {
  orlu::platform::RecordingWindow window;
  orlu::platform::ScriptedDialogs dialogs;
  orlu::platform::RecordingUrlOpener urls;
  orlu::App app{orlu::AppOptions{}};
  orlu::BindingTable table;
  std::vector<std::string> names;
  std::filesystem::path data;
};

World& world() {
  static World* w = new World();  // lives to the end of the process: no order of destruction to get wrong
  return *w;
}

void check_answer(const std::string& name, const orlu::CallOutcome& out) {
  if (!out.ok) {
    ORLU_FUZZ_CHECK(!out.error.empty());
    return;
  }
  (void)name;
  // What goes back to the page encodes.
  (void)orlu::to_text(out.value);
  if (out.value.is_object() && out.value.contains("success")) {
    ORLU_FUZZ_CHECK(out.value["success"].is_boolean());
    if (!out.value["success"].get<bool>()) {
      ORLU_FUZZ_CHECK(out.value.contains("message") && out.value["message"].is_string());
      ORLU_FUZZ_CHECK(!out.value["message"].get<std::string>().empty());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  World& w = world();
  w.data = orlu::fuzz::open_fuzz_book("binding", true);
  if (!orlu::write_psi_config(orlu::psiConfigPath(), {w.data.string(), ""})) std::abort();
  w.app.startup({&w.window, &w.dialogs, &w.urls});
  w.app.register_bindings(w.table);
  for (auto& n : w.table.names()) {
    if (!kLeftOut.contains(n)) w.names.push_back(n);
  }
  std::sort(w.names.begin(), w.names.end());
  if (!orlu::books::open_book(w.data, 1, "")) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto eol = text.find('\n');
  std::string name(text.substr(0, eol));
  std::string_view rest = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  if (kLeftOut.contains(name)) return 0;
  if (!std::binary_search(w.names.begin(), w.names.end(), name)) {
    if (w.names.empty()) return 0;
    name = w.names[std::hash<std::string>{}(name) % w.names.size()];
  }
  orlu::Json args = orlu::Json::parse(rest, nullptr, false);
  if (args.is_discarded()) args = orlu::Json::array({std::string(rest)});
  orlu::CallOutcome out = w.table.call(name, args);
  check_answer(name, out);
  orlu::fuzz::check_book_every(200);
  // An operation that closed the book (opening one that fails, say) leaves the sample book to open again.
  if (!orlu::books::current_book_ref().db) (void)orlu::books::open_book(w.data, 1, "");
  return 0;
}
