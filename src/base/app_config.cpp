#include "base/app_config.h"

#include "base/config_dir.h"
#include "base/files.h"
#include "base/json.h"

namespace orlu {

namespace {

// A key that is absent or null keeps the default; any type but text fails.
bool read_text_key(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<psiAppConfig> read_psi_config(const std::filesystem::path& file) {
  auto text = read_file(file);
  if (!text) return std::nullopt;
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  psiAppConfig cfg;
  if (j.is_null()) return cfg;
  if (!j.is_object()) return std::nullopt;
  if (!read_text_key(j, "dataDir", cfg.dataDir) || !read_text_key(j, "deviceId", cfg.deviceId)) return std::nullopt;
  return cfg;
}

Status write_psi_config(const std::filesystem::path& file, const psiAppConfig& config) {
  Json j = Json::object();
  j["dataDir"] = config.dataDir;
  if (!config.deviceId.empty()) j["deviceId"] = config.deviceId;
  return write_file(file, to_pretty_text(j));
}

void savePsiConfig(const std::filesystem::path& data_dir) {
  std::filesystem::path dir = psiConfigDir();
  (void)make_dirs(dir);
  std::filesystem::path file = dir / "psi_config.json";
  // Read and written back whole under the lock other processes take too.
  auto held = FileUpdateLock::take(file);
  psiAppConfig cfg;
  if (auto existing = read_psi_config(file)) cfg.deviceId = existing->deviceId;
  cfg.dataDir = data_dir.string();
  (void)write_psi_config(file, cfg);
}

}  // namespace orlu
