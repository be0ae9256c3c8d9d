// What the process does before its window exists.
#include <fmt/ranges.h>

#include "app/app.h"
#include "app/command_line.h"
#include "base/app_log.h"
#include "base/config_dir.h"
#include "base/startup_values.h"

namespace orlu {

AppOptions process_start(const std::vector<std::string>& args) {
  // Runs before the options are made and before anything is logged.
  init_startup_values();
  AppOptions options;
  options.pos_tenant_id = parse_pos_tenant_id(args);
  options.test_ops = test_ops_requested();
  // The start line carries every argument and the log folder, so each process's log shows how it
  // was started.
  psiLog("==== PSI 进程启动 ==== args=[{}] 日志目录={}", fmt::join(args, " "), psiLogDir().string());
  return options;
}

}  // namespace orlu
