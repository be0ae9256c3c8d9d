/*
 * Keeps the installation's device identifier in "psi_config.json". getDeviceID returns the stored
 * value unless it is missing or legacy. Otherwise regenerateDeviceID draws 16 random bytes and
 * hex-encodes them. It writes them back under the file's update lock, reading the file first so
 * its "dataDir" survives the rewrite.
 */
#include "base/device_id.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <climits>

#include "base/app_config.h"
#include "base/clock.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "base/hex.h"

namespace orlu {

namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool system_random(unsigned char* out, std::size_t size) {
  // RAND_bytes takes an int length, so a larger request fails instead of being truncated.
  return size <= INT_MAX && RAND_bytes(out, static_cast<int>(size)) == 1;
}

bool isLegacyDeviceID(std::string_view id) {
  if (id.size() != 16) return false;
  auto bytes = hex_decode(id);
  if (!bytes) return false;
  // The 16 characters decode to 8 bytes; a leading "/" byte, or a letter followed by ":" and "\",
  // marks an identifier of the older form.
  if ((*bytes)[0] == '/') return true;
  return is_ascii_letter((*bytes)[0]) && (*bytes)[1] == ':' && (*bytes)[2] == '\\';
}

std::string getDeviceID() {
  if (auto cfg = read_psi_config(psiConfigPath()); cfg && !cfg->deviceId.empty() && !isLegacyDeviceID(cfg->deviceId)) {
    return cfg->deviceId;
  }
  return regenerateDeviceID();
}

std::string regenerateDeviceID(const RandomSource& random) {
  std::array<unsigned char, 16> bytes{};
  if (!random(bytes.data(), bytes.size())) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
    return fmt::format("dv{:x}", ns);
  }
  // 16 bytes give the 32 hexadecimal characters of a stored identifier.
  std::string id = hex_encode(bytes);
  std::filesystem::path dir = psiConfigDir();
  (void)make_dirs(dir);
  std::filesystem::path file = dir / "psi_config.json";
  auto held = FileUpdateLock::take(file);  // another process may rewrite it meanwhile
  // Read, change and write happen under the lock, so another process's update of "dataDir" in
  // between is not lost.
  psiAppConfig cfg = read_psi_config(file).value_or(psiAppConfig{});
  cfg.deviceId = id;
  (void)write_psi_config(file, cfg);
  return id;
}

}  // namespace orlu
