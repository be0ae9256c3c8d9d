// The desktop program: one window with the embedded interface.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/serve_page_hook.h"
#include "base/files.h"
#include "cloud/http_client.h"
#include "platform/desktop/desktop_window.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  orlu::AppOptions options = orlu::process_start(args);
  orlu::App app(options);
  orlu::BindingTable table;
  app.register_bindings(table);

  orlu::platform::DesktopCallbacks callbacks;
  callbacks.startup = [&app](orlu::platform::ShellContext ctx) { app.startup(ctx); };
  // The window is gone: the background work the shut-down waits for (the
  // automatic synchronisation) waits on the cloud service no longer.
  callbacks.shutdown = [&app] {
    orlu::cloud::cut_exchanges();
    app.shutdown();
  };
  callbacks.call = [&table](std::string name, orlu::Json call_args, std::function<void(bool, std::string)> reply) {
    table.call_async(std::move(name), std::move(call_args), [reply = std::move(reply)](orlu::CallOutcome o) {
      reply(o.ok, o.ok ? std::move(o.text) : std::move(o.error));
    });
  };

  orlu::platform::WindowOptions window = orlu::window_options_for(options.pos_tenant_id);
  // With the diagnostic operations on, ORLU_PSI_SMOKE_SCRIPT names a script the
  // page runs after loading: the desktop smoke test drives the interface so.
  if (const char* script = std::getenv("ORLU_PSI_SMOKE_SCRIPT"); options.test_ops && script != nullptr && *script) {
    auto text = orlu::read_file(script);
    if (!text) {
      std::fprintf(stderr, "Error: cannot read %s\n", script);
      return 1;
    }
    window.injected_script = std::string(orlu::desktop_test_hook()) + *text;
  }

  auto status = orlu::platform::run_desktop_window(window, callbacks);
  if (!status) {
    std::fprintf(stderr, "Error: %s\n", status.error().message.c_str());
    return 1;
  }
  return 0;
}
