/*
 * Checks how the config directory is found and filled. The roaming folder comes from APPDATA,
 * USERPROFILE, XDG_CONFIG_HOME and HOME, tried in that order, with ScopedEnv setting each variable
 * for one case and restoring it afterwards. The app's folder under it is created with 0755 on
 * first use and stays fixed for the process. A legacy folder is moved in once, and the format of
 * psi_config.json is checked both when written and when read.
 */
#include "base/config_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/app_config.h"
#include "base/files.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable while the object lives.
class ScopedEnv {
 public:
  // Saves the earlier value so it can be restored; a null value unsets the variable instead of
  // setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  // Puts back the saved value, or unsets the variable if it was unset before.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

using ConfigDir = testing::ConfigFolderTest;

TEST_F(ConfigDir, RoamingFolderFallsBackInOrder) {
  struct Case {
    const char* appdata;
    const char* userprofile;
    const char* xdg;
    const char* home;
    const char* want;
  };
  // APPDATA wins when it is set and not empty; an empty or unset APPDATA falls back to
  // USERPROFILE/AppData/Roaming, then to XDG_CONFIG_HOME, then to HOME/.config.
  const Case cases[] = {
      {"/r/app", "/u", "/x", "/h", "/r/app"},
      {"", "/u", "/x", "/h", "/u/AppData/Roaming"},
      {nullptr, "/u", "/x", "/h", "/u/AppData/Roaming"},
      {"", "", "/x", "/h", "/x"},
      {nullptr, nullptr, nullptr, "/h", "/h/.config"},
  };
  for (const auto& c : cases) {
    // The four variables are restored at the end of each case, so one case does not leak into the
    // next.
    ScopedEnv a("APPDATA", c.appdata), u("USERPROFILE", c.userprofile), x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(psiRoamingDir(), fs::path(c.want)) << c.want;
  }
}

TEST_F(ConfigDir, IsCreatedAndFixedOnFirstUse) {
  fs::path dir = psiConfigDir();
  EXPECT_EQ(dir, appdata() / "ORLU");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(fs::status(dir).permissions(), fs::perms(0755));
  EXPECT_EQ(psiConfigPath(), dir / "psi_config.json");
  // Once the folder has been resolved, changing APPDATA does not move it.
  ScopedEnv moved("APPDATA", (root() / "elsewhere").c_str());
  EXPECT_EQ(psiConfigDir(), dir);
  EXPECT_EQ(psiLogDir(), dir / "logs");
  // Asking for the log folder also creates it.
  EXPECT_TRUE(fs::is_directory(dir / "logs"));
}

TEST_F(ConfigDir, LegacyFolderIsMovedInOnce) {
  fs::path legacy = appdata() / "TrelvoFinance";
  testing::write_text(legacy / "psi" / "tenants.json", "{}");
  testing::write_text(legacy / "logs" / "psi-20250101.log");
  testing::write_text(legacy / "psi_session.json", "{}");
  testing::write_text(legacy / "other.txt");
  // The legacy config names the legacy folder itself as the data folder.
  ASSERT_TRUE(write_psi_config(legacy / "psi_config.json", {legacy.string(), "0123456789abcdef0123456789abcdef"}));

  fs::path dir = psiConfigDir();
  EXPECT_TRUE(fs::exists(dir / "psi" / "tenants.json"));
  EXPECT_TRUE(fs::exists(dir / "logs" / "psi-20250101.log"));
  EXPECT_TRUE(fs::exists(dir / "psi_session.json"));
  // The psi, logs and session entries are moved rather than copied, while other.txt stays behind.
  EXPECT_FALSE(fs::exists(legacy / "psi"));
  EXPECT_TRUE(fs::exists(legacy / "other.txt"));
  auto cfg = read_psi_config(dir / "psi_config.json");
  ASSERT_TRUE(cfg);
  // The data folder that pointed at the legacy folder is rewritten to the new one, and the device
  // id is kept.
  EXPECT_EQ(cfg->dataDir, dir.string());
  EXPECT_EQ(cfg->deviceId, "0123456789abcdef0123456789abcdef");

  // A second start finds "psi_config.json" in place and moves nothing.
  testing::write_text(legacy / "psi" / "late.db");
  // Clears the fixed folder so the next call resolves it again, as a second start would.
  reset_config_dir_for_tests();
  EXPECT_EQ(psiConfigDir(), dir);
  EXPECT_TRUE(fs::exists(legacy / "psi" / "late.db"));
  EXPECT_FALSE(fs::exists(dir / "psi" / "late.db"));
}

TEST_F(ConfigDir, LegacyMoveKeepsEntriesAlreadyThereAndOtherDataFolders) {
  fs::path legacy = root() / "legacy";
  fs::path dir = root() / "new";
  testing::write_text(legacy / "psi" / "old.db");
  testing::write_text(dir / "psi" / "new.db");
  ASSERT_TRUE(write_psi_config(legacy / "psi_config.json", {"/srv/books", ""}));
  psiMigrateLegacyConfigDir(legacy, dir);
  // "psi" already existed in the new folder, so the legacy one is left in place and not merged.
  EXPECT_TRUE(fs::exists(legacy / "psi" / "old.db"));  // "psi" existed in the new folder
  EXPECT_TRUE(fs::exists(dir / "psi" / "new.db"));
  // A data folder outside the legacy folder is copied over as it is.
  EXPECT_EQ(read_psi_config(dir / "psi_config.json")->dataDir, "/srv/books");

  // Without a legacy folder nothing happens at all.
  fs::path untouched = root() / "untouched";
  psiMigrateLegacyConfigDir(root() / "missing", untouched);
  EXPECT_FALSE(fs::exists(untouched));
}

TEST_F(ConfigDir, ConfigFileFormat) {
  fs::path file = root() / "psi_config.json";
  ASSERT_TRUE(write_psi_config(file, {"/d", ""}));
  // Written with a two-space indent and no final newline; an empty device id is left out.
  EXPECT_EQ(*read_file(file), "{\n  \"dataDir\": \"/d\"\n}");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  ASSERT_TRUE(write_psi_config(file, {"/d", "ab"}));
  EXPECT_EQ(*read_file(file), "{\n  \"dataDir\": \"/d\",\n  \"deviceId\": \"ab\"\n}");

  struct Case {
    const char* text;
    bool parses;
  };
  // Unknown keys, a bare null and a null dataDir all parse; a dataDir of the wrong type, an array,
  // truncated text and an empty file do not.
  const Case cases[] = {
      {R"({"dataDir":"/x","extra":1})", true},
      {"null", true},
      {R"({"dataDir":null})", true},
      {R"({"dataDir":5})", false},
      {"[]", false},
      {"{", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    EXPECT_EQ(read_psi_config(file).has_value(), c.parses) << c.text;
  }
  // A missing file gives an empty result.
  EXPECT_FALSE(read_psi_config(root() / "missing.json"));
}

}  // namespace
}  // namespace orlu
