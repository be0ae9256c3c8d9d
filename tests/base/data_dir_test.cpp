/*
 * Tests how the data folder is chosen at startup and how it is moved. startup_data_dir reads the
 * psi config and uses a recorded folder that exists. If the recorded folder has vanished, it falls
 * back to the configuration folder and keeps the device id. It adopts a legacy config.json
 * unchecked, and with no file it records the configuration folder. prepare_data_dir_target maps a
 * chosen location to an ORLU subfolder and rejects bad targets. move_psi_area moves the psi area
 * by rename, falling back to a copy that is removed if it fails.
 */
#include "base/data_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/app_config.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "test_support.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;

using DataDir = testing::ConfigFolderTest;

TEST_F(DataDir, StartupUsesTheRecordedFolderWhenItExists) {
  fs::path books = root() / "books";
  fs::create_directories(books);
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {books.string(), "id1"}));
  EXPECT_EQ(startup_data_dir(), books);
}

TEST_F(DataDir, StartupReplacesAVanishedFolderKeepingTheDeviceId) {
  ASSERT_TRUE(write_psi_config(psiConfigPath(), {(root() / "deleted").string(), "0123456789abcdef0123456789abcdef"}));
  // The recorded folder does not exist, so the configuration folder is returned and written back
  // in its place.
  EXPECT_EQ(startup_data_dir(), psiConfigDir());
  auto cfg = read_psi_config(psiConfigPath());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->dataDir, psiConfigDir().string());
  EXPECT_EQ(cfg->deviceId, "0123456789abcdef0123456789abcdef");
}

TEST_F(DataDir, StartupTakesTheLegacySettingsFileUnchecked) {
  // The legacy file's dataDir is returned although the path is absent, and it is carried over into
  // the psi config file.
  testing::write_text(psiConfigDir() / "config.json", R"({"dataDir":"/not/there","theme":"dark"})");
  EXPECT_EQ(startup_data_dir(), fs::path("/not/there"));
  EXPECT_EQ(read_psi_config(psiConfigPath())->dataDir, "/not/there");
}

TEST_F(DataDir, StartupDefaultsToTheConfigurationFolder) {
  EXPECT_EQ(startup_data_dir(), psiConfigDir());
  // The default is persisted as well; the written file holds only dataDir, indented two spaces,
  // with no trailing newline.
  EXPECT_EQ(*read_file(psiConfigPath()), "{\n  \"dataDir\": \"" + psiConfigDir().string() + "\"\n}");
}

TEST_F(DataDir, TargetChecks) {
  fs::path cur = root() / "data";
  fs::path orlu_cur = root() / "x" / "ORLU";
  fs::create_directories(cur);
  testing::write_text(root() / "taken" / "ORLU" / "psi" / "t.json");
  testing::write_text(root() / "afile");
  struct Case {
    fs::path current;
    fs::path chosen;
    std::string want;  // the new folder, or the message
  };
  // A chosen folder not named ORLU gets ORLU appended, while one ending in ORLU, with or without a
  // trailing separator, is used as is. Paths are compared after normalisation: "x/./ORLU" equals
  // "x/ORLU", and "data/ORLU/.." counts as "data".
  const Case cases[] = {
      {cur, root() / "d1", (root() / "d1" / "ORLU").string()},
      {cur, root() / "d2" / "ORLU", (root() / "d2" / "ORLU").string()},
      {cur, root() / "d3" / "ORLU" / "", (root() / "d3" / "ORLU").string()},
      {cur, root(), (root() / "ORLU").string()},
      {orlu_cur, root() / "x", "所选位置与当前数据目录相同"},
      {orlu_cur, root() / "x" / "." / "ORLU", "所选位置与当前数据目录相同"},
      {cur, cur / "sub", "不能迁移到当前数据目录内部"},
      {cur / "ORLU" / "..", cur / "sub", "不能迁移到当前数据目录内部"},
      {cur, root() / "taken", "目标位置已存在 psi 数据文件夹，请选择其他目录"},
  };
  for (const auto& c : cases) {
    auto got = prepare_data_dir_target(c.current, c.chosen);
    // On success the returned folder has already been created.
    EXPECT_EQ(got ? got->string() : got.error().message, c.want) << c.chosen;
    if (got) {
      EXPECT_TRUE(fs::is_directory(*got));
    }
  }
  // A regular file sits where the target folder must be made, so creation fails and the message
  // carries that prefix.
  auto blocked = prepare_data_dir_target(cur, root() / "afile");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("创建目标目录失败: ")) << blocked.error().message;
}

TEST_F(DataDir, MoveRenamesOrCopies) {
  // The same tree is moved twice: once by the real rename, and once with a rename reporting a
  // cross-device error, which forces the copy path.
  for (bool rename_fails : {false, true}) {
    SCOPED_TRACE(rename_fails ? "copy" : "rename");
    fs::path from = root() / (rename_fails ? "a1" : "a0");
    fs::path to = root() / (rename_fails ? "b1" : "b0");
    testing::write_text(from / "psi" / "tenants.json", "{}");
    testing::write_text(from / "psi" / "tenants" / "1_shop.db", "db");
    fs::permissions(from / "psi" / "tenants" / "1_shop.db", fs::perms(0600));
    fs::create_directories(to);
    RenameFunction rename = rename_path;
    if (rename_fails) {
      rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
        ec = std::make_error_code(std::errc::cross_device_link);
      };
    }
    ASSERT_TRUE(move_psi_area(from, to, rename));
    EXPECT_EQ(*read_file(to / "psi" / "tenants" / "1_shop.db"), "db");
    // The copy keeps the file's 0600 permissions, and in both ways the source psi folder is gone
    // afterwards.
    EXPECT_EQ(fs::status(to / "psi" / "tenants" / "1_shop.db").permissions(), fs::perms(0600));
    EXPECT_FALSE(fs::exists(from / "psi"));
  }
  // Nothing to move is no failure.
  EXPECT_TRUE(move_psi_area(root() / "none", root() / "b0"));
}

TEST_F(DataDir, FailedCopyRemovesTheCopyAndKeepsTheOriginal) {
  fs::path from = root() / "a";
  fs::path to = root() / "b";
  testing::write_text(from / "psi" / "a.json");
  // The dangling link between two regular files makes the copy fail partway. The error names the
  // link, the partly written target psi folder is removed, and both source files stay.
  fs::create_symlink(root() / "nowhere", from / "psi" / "b-dangling");
  testing::write_text(from / "psi" / "c.json");
  fs::create_directories(to);
  auto moved = move_psi_area(from, to, [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::cross_device_link);
  });
  ASSERT_FALSE(moved);
  EXPECT_TRUE(moved.error().message.starts_with("复制数据失败: ")) << moved.error().message;
  EXPECT_NE(moved.error().message.find("b-dangling"), std::string::npos);
  EXPECT_FALSE(fs::exists(to / "psi"));
  EXPECT_TRUE(fs::exists(from / "psi" / "a.json"));
  EXPECT_TRUE(fs::exists(from / "psi" / "c.json"));
}

}  // namespace
}  // namespace orlu
