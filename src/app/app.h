#pragma once
// The one application object bound to the interface.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/psi_result.h"
#include "base/json.h"
#include "network/psi_sdk_server.h"
#include "platform/shell.h"

namespace orlu {

struct AppOptions {
  std::int64_t pos_tenant_id = 0;  // from "--psi-pos="
  bool test_ops = false;           // register the diagnostic operations used by tests
  std::string program_path;        // what PsiOpenPosWindow starts; empty: this program
};

// Process start, before the window exists: the start-up values, the command
// line and the first log line. Both programs call it first with the
// arguments after the program's path.
AppOptions process_start(const std::vector<std::string>& args);

// The answer of PsiGetStartupMode; `tenant` is left out when null.
struct PsiStartupMode {
  bool is_pos_standalone = false;
  std::int64_t tenant_id = 0;
  Json tenant;
};
void to_json(Json& j, const PsiStartupMode& mode);

class App {
 public:
  explicit App(AppOptions options);
  ~App();

  // Window-shell hooks.
  void startup(platform::ShellContext ctx);
  void shutdown();
  // Closes the open book (a sealed one sealed back) at once, when a stop is
  // asked for, ahead of the rest of the shut-down.
  void close_current_book();

  // Registers every bound operation of the program.
  void register_bindings(BindingTable& table);

  const AppOptions& options() const { return options_; }
  const platform::ShellContext& ctx() const { return ctx_; }

  // The data folder; fixed by initDataDir and changed by PsiMigrateDataDir.
  std::filesystem::path dataDirPath() const;
  void initDataDir();
  // Records the data folder in "psi_config.json".
  void savePsiConfig();
  // The local SDK endpoint, once the start-up hook has made it.
  PsiSDKServer* sdkServer() const { return sdk_server_.get(); }

  PsiStartupMode PsiGetStartupMode();
  PsiResult PsiOpenPosWindow(std::int64_t tenant_id);
  // Where the browser version's tills come from: answers a till's address
  // for a book. Unset, PsiOpenPosWindow starts a till window.
  using TillOpener = std::function<Result<std::string>(std::int64_t tenant_id)>;
  void set_till_opener(TillOpener opener) { till_opener_ = std::move(opener); }
  PsiResult PsiGetDataDir();
  PsiResult PsiMigrateDataDir();
  std::string PsiLogDir();

 private:
  void start_sdk_server();
  void register_sdk_actions(PsiSDKServer& server);
  void open_pos_book(std::int64_t tenant_id);
  std::optional<Json> registry_entry(std::int64_t tenant_id);

  AppOptions options_;
  platform::ShellContext ctx_;
  mutable std::mutex data_dir_mu_;
  std::filesystem::path data_dir_path_;
  std::mutex migrate_mu_;  // one data-folder move at a time
  std::unique_ptr<PsiSDKServer> sdk_server_;
  TillOpener till_opener_;
};

// The window options of the main window, or of the POS window when a book id is given.
platform::WindowOptions window_options_for(std::int64_t pos_tenant_id);

// Whether the environment asks for the diagnostic operations (ORLU_PSI_TEST_OPS=1).
bool test_ops_requested();

}  // namespace orlu
