/*
 * Tests device identifiers kept in the psi config. isLegacyDeviceID treats only certain
 * 16-hex-digit values as legacy, in either letter case. getDeviceID keeps any other stored id, and
 * replaces a legacy or empty one with 32 lower-case hex digits saved beside the unchanged dataDir.
 * regenerateDeviceID takes a random-byte source; when it fails, it returns a "dv" time-based id
 * that is not saved.
 */
#include "base/device_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/app_config.h"
#include "base/config_dir.h"
#include "test_support.h"

namespace orlu {
namespace {

// A freshly made id is exactly 32 lower-case hex digits, that is 16 bytes written as hex.
bool is_new_id(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{32}")); }

TEST(DeviceId, LegacyDetection) {
  struct Case {
    const char* id;
    bool legacy;
  };
  // A legacy id must be exactly 16 hex characters; the near misses differ in one character, or are
  // two short or two long.
  const Case cases[] = {
      {"433a5c5573657273", true},   // "C:\Users"
      {"633A5C7573657273", true},   // "c:\users", upper-case digits
      {"2f686f6d652f7573", true},   // "/home/us"
      {"313a5c5573657273", false},  // "1:\Users"
      {"433a2f5573657273", false},  // "C:/Users"
      {"433a5c55736572", false},    // 14 characters
      {"433a5c557365727300", false},
      {"zz3a5c5573657273", false},
      {"0123456789abcdef0123456789abcdef", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLegacyDeviceID(c.id), c.legacy) << c.id;
}

using DeviceIdStore = testing::ConfigFolderTest;

TEST_F(DeviceIdStore, MadeOnceAndKeptWithTheDataFolder) {
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {"/books", ""}));
  std::string id = getDeviceID();
  EXPECT_TRUE(is_new_id(id)) << id;
  // A second call returns the stored id rather than making another.
  EXPECT_EQ(getDeviceID(), id);
  auto cfg = read_psi_config(psiConfigPath());
  EXPECT_EQ(cfg->dataDir, "/books");
  EXPECT_EQ(cfg->deviceId, id);
}

TEST_F(DeviceIdStore, LegacyAndMissingIdentifiersAreReplaced) {
  for (const char* stored : {"433a5c5573657273", ""}) {
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {"/books", stored}));
    std::string id = getDeviceID();
    EXPECT_TRUE(is_new_id(id)) << stored;
    EXPECT_EQ(read_psi_config(psiConfigPath())->deviceId, id);
  }
  // An identifier that is not legacy is kept whatever its form.
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {"/books", "my-own-id"}));
  EXPECT_EQ(getDeviceID(), "my-own-id");
}

TEST_F(DeviceIdStore, RandomFailureGivesATimeIdentifierThatIsNotStored) {
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {"/books", "433a5c5573657273"}));
  // The random source fails, so the stored legacy id stays untouched; the next getDeviceID then
  // makes and stores a proper one.
  std::string id = regenerateDeviceID([](unsigned char*, std::size_t) { return false; });
  EXPECT_TRUE(std::regex_match(id, std::regex("dv[0-9a-f]+"))) << id;
  EXPECT_EQ(read_psi_config(psiConfigPath())->deviceId, "433a5c5573657273");
  EXPECT_TRUE(is_new_id(getDeviceID()));
}

TEST_F(DeviceIdStore, BytesAreWrittenHighNibbleFirst) {
  std::string id = regenerateDeviceID([](unsigned char* out, std::size_t n) {
    // Byte i is i*17+10, so byte 0 is 0x0a and byte 1 is 0x1b, and byte 15 is 265, which wraps to
    // 0x09. Each byte gives two digits, high nibble first.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i * 17 + 10);
    return true;
  });
  EXPECT_EQ(id, "0a1b2c3d4e5f708192a3b4c5d6e7f809");
  EXPECT_EQ(read_psi_config(psiConfigPath())->deviceId, id);
}

}  // namespace
}  // namespace orlu
