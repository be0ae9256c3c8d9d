/*
 * Small process-wide helpers: a log line written to standard output, the auth service's base
 * address taken from the environment with a built-in default, and the program's configuration
 * folder under APPDATA, created on demand.
 */
#pragma once
// TEMPORARY until the configuration folder and the application log land.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlu::cloud {

// The precision argument prints exactly `line.size()` bytes, so the view does not need a
// terminating null.
inline void psi_log_line(std::string_view line) { std::fprintf(stdout, "%.*s\n", int(line.size()), line.data()); }

inline std::string authBaseURL() {
  const char* env = std::getenv("VELMORA_AUTH_URL");
  // An unset or empty variable both fall back to ORLU_DEFAULT_AUTH_URL.
  return env != nullptr && *env != '\0' ? env : ORLU_DEFAULT_AUTH_URL;
}

inline std::filesystem::path psiConfigDir() {
  auto dir = std::filesystem::path(std::getenv("APPDATA")) / "ORLU";
  // Created on every call, so callers can write into the folder straight away.
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace orlu::cloud
