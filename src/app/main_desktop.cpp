// The desktop program: one window with the embedded interface.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "platform/desktop/desktop_window.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  orlu::AppOptions options = orlu::process_start(args);
  orlu::App app(options);
  orlu::BindingTable table;
  app.register_bindings(table);

  orlu::platform::DesktopCallbacks callbacks;
  callbacks.startup = [&app](orlu::platform::ShellContext ctx) { app.startup(ctx); };
  callbacks.shutdown = [&app] { app.shutdown(); };
  callbacks.call = [&table](std::string name, orlu::Json call_args,
                            std::function<void(bool, std::string)> reply) {
    table.call_async(std::move(name), std::move(call_args), [reply = std::move(reply)](orlu::CallOutcome o) {
      reply(o.ok, o.ok ? orlu::to_text(o.value) : o.error);
    });
  };

  auto status = orlu::platform::run_desktop_window(orlu::window_options_for(options.pos_tenant_id), callbacks);
  if (!status) {
    std::fprintf(stderr, "Error: %s\n", status.error().message.c_str());
    return 1;
  }
  return 0;
}
