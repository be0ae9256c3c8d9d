#pragma once
// "psi_config.json": the data folder and the device identifier. Every writer
// reads the file first and rewrites it whole, keeping the other key.
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"

namespace orlu {

struct psiAppConfig {
  std::string dataDir;
  std::string deviceId;  // left out of the file when empty
};

// The file's content; nothing when it is missing or does not parse.
std::optional<psiAppConfig> read_psi_config(const std::filesystem::path& file);

// Writes the file as JSON indented by two blanks, permission bits 0644.
[[nodiscard]] Status write_psi_config(const std::filesystem::path& file, const psiAppConfig& config);

// Records `data_dir` as "dataDir" in the configuration folder's file,
// keeping its "deviceId"; failures are ignored.
void savePsiConfig(const std::filesystem::path& data_dir);

}  // namespace orlu
