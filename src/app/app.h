#pragma once
// The one application object bound to the interface.
#include <cstdint>
#include <string>

#include "app/binding.h"
#include "base/json.h"
#include "platform/shell.h"

namespace orlu {

struct AppOptions {
  std::int64_t pos_tenant_id = 0;  // from "--psi-pos="
  bool test_ops = false;           // register the diagnostic operations used by tests
};

class App {
 public:
  explicit App(AppOptions options);

  // Window-shell hooks.
  void startup(platform::ShellContext ctx);
  void shutdown();

  // Registers every bound operation of the program.
  void register_bindings(BindingTable& table);

  const AppOptions& options() const { return options_; }
  const platform::ShellContext& ctx() const { return ctx_; }

  Json PsiGetStartupMode();

 private:
  AppOptions options_;
  platform::ShellContext ctx_;
  std::string data_dir_path_;
};

// The window options of the main window, or of the POS window when a book id is given.
platform::WindowOptions window_options_for(std::int64_t pos_tenant_id);

// Whether the environment asks for the diagnostic operations (ORLU_PSI_TEST_OPS=1).
bool test_ops_requested();

}  // namespace orlu
