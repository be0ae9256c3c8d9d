/*
 * Locates the configuration folder from the environment, moving a legacy folder's content in on
 * the first computation, and keeps the answer for the rest of the process. psiConfigDir holds one
 * mutex while it computes, migrates and creates the folder, so concurrent first callers all get
 * the same path and the migration runs once. reset_config_dir_for_tests clears the cached value
 * under the same mutex.
 */
#include "base/config_dir.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "base/app_config.h"
#include "base/files.h"

namespace orlu {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

std::mutex& config_dir_mutex() {
  static std::mutex mu;
  return mu;
}

std::optional<fs::path>& config_dir_value() {
  static std::optional<fs::path> value;
  return value;
}

}  // namespace

fs::path psiRoamingDir() {
  if (auto v = env("APPDATA"); !v.empty()) return v;
  if (auto v = env("USERPROFILE"); !v.empty()) return fs::path(v) / "AppData" / "Roaming";
  if (auto v = env("XDG_CONFIG_HOME"); !v.empty()) return v;
  return fs::path(env("HOME")) / ".config";
}

fs::path psiLegacyConfigDir() { return psiRoamingDir() / "TrelvoFinance"; }

fs::path psiConfigDir() {
  std::lock_guard lock(config_dir_mutex());
  auto& value = config_dir_value();
  if (!value) {
    fs::path roaming = psiRoamingDir();
    fs::path dir = roaming / "ORLU";
    // Migration runs before the new folder is created and only on the first computation, since
    // later calls return the cached value.
    psiMigrateLegacyConfigDir(roaming / "TrelvoFinance", dir);
    (void)make_dirs(dir);
    value = dir;
  }
  return *value;
}

fs::path psiConfigPath() { return psiConfigDir() / "psi_config.json"; }

void psiMigrateLegacyConfigDir(const fs::path& legacy, const fs::path& dir) {
  std::error_code ec;
  // A folder that already has its settings file counts as migrated, so a legacy folder found later
  // is left alone.
  if (fs::exists(dir / "psi_config.json", ec)) return;
  if (!fs::exists(legacy, ec)) return;
  (void)make_dirs(dir);
  for (const char* name : {"psi", "logs", "psi_config.json", "psi_session.json"}) {
    // Each entry moves only when the new folder lacks it; a failed rename is ignored and leaves
    // that entry in the legacy folder.
    if (fs::exists(legacy / name, ec) && !fs::exists(dir / name, ec)) fs::rename(legacy / name, dir / name, ec);
  }
  fs::path config = dir / "psi_config.json";
  psiAppConfig cfg = read_psi_config(config).value_or(psiAppConfig{});
  // A "dataDir" of ".../TrelvoFinance" becomes ".../ORLU", while a data folder recorded elsewhere
  // is kept as it is.
  if (cfg.dataDir.empty() || cfg.dataDir == legacy.string()) cfg.dataDir = dir.string();
  (void)write_psi_config(config, cfg);
}

fs::path psiLogDir() {
  fs::path dir = psiConfigDir() / "logs";
  (void)make_dirs(dir);
  return dir;
}

void reset_config_dir_for_tests() {
  std::lock_guard lock(config_dir_mutex());
  config_dir_value().reset();
}

}  // namespace orlu
