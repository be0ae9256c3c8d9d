#pragma once
// The configuration folder: "ORLU" in the user's roaming folder, holding
// "psi_config.json", the login record and the folder "logs". It is computed
// once per process; the first computation moves a legacy "TrelvoFinance"
// folder's content in.
#include <filesystem>

namespace orlu {

// APPDATA when set and not empty; else USERPROFILE/AppData/Roaming; else
// XDG_CONFIG_HOME; else HOME/.config.
std::filesystem::path psiRoamingDir();
std::filesystem::path psiLegacyConfigDir();

// The configuration folder, created when missing; fixed on the first call.
std::filesystem::path psiConfigDir();
// "psi_config.json" in the configuration folder.
std::filesystem::path psiConfigPath();

// Moves "psi", "logs", "psi_config.json" and "psi_session.json" from the
// legacy folder into `dir` unless `dir` already holds "psi_config.json";
// a "dataDir" that was empty or named the legacy folder then names `dir`.
void psiMigrateLegacyConfigDir(const std::filesystem::path& legacy, const std::filesystem::path& dir);

// The log folder, created when missing on every call.
std::filesystem::path psiLogDir();

// Forgets the computed configuration folder so that the next call computes
// it again from the environment (tests give each case a folder of its own).
void reset_config_dir_for_tests();

}  // namespace orlu
