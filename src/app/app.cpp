#include "app/app.h"

#include <cstdlib>
#include <string_view>

#include "app/bindings.h"
#include "industry/registry.h"

namespace orlu {

App::App(AppOptions options) : options_(options) {
  // The modules register before the shell binds this object, so every bound
  // call and background task reads a finished registry.
  industry::register_builtin_modules();
}

void App::startup(platform::ShellContext ctx) { ctx_ = ctx; }

void App::shutdown() {}

void App::register_bindings(BindingTable& table) {
  register_shell_bindings(*this, table);
  if (options_.test_ops) register_test_bindings(*this, table);
}

Json App::PsiGetStartupMode() {
  Json out = Json::object();
  out["is_pos_standalone"] = options_.pos_tenant_id > 0;
  out["tenant_id"] = options_.pos_tenant_id;
  return out;
}

platform::WindowOptions window_options_for(std::int64_t pos_tenant_id) {
  if (pos_tenant_id > 0) return {"Orlu进销存 - POS 收银", 1280, 800, 800, 560, true};
  return {"Orlu进销存", 1280, 832, 800, 560, false};
}

bool test_ops_requested() {
  const char* v = std::getenv("ORLU_PSI_TEST_OPS");
  return v != nullptr && std::string_view(v) == "1";
}

}  // namespace orlu
