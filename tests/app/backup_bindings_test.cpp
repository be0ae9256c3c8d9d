// The backup operations as the interface reaches them: the dialogs of the
// window, the data folder of the app, and the automatic task's end at
// shut-down.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/app_config.h"
#include "base/config_dir.h"
#include "books/auto_backup.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"

namespace orlu {
namespace {

namespace fs = std::filesystem;

class BackupBindings : public testing::BookRegistryTest {
 protected:
  void SetUp() override {
    BookRegistryTest::SetUp();
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {data_dir().string(), ""}));
    ::testing::internal::CaptureStderr();
    app_.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    app_.register_bindings(table_);
  }
  void TearDown() override {
    app_.shutdown();
    BookRegistryTest::TearDown();
  }
  Json call(const char* name, const fs::path& answer) {
    dialogs_.push_answer({answer.string()});
    auto out = table_.call(name, Json::array());
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(BackupBindings, BackupRestoreAndRestoreAsNewThroughTheWindowDialogs) {
  auto book = create("华联");
  ASSERT_TRUE(books::open_book(data_dir(), book.id, ""));
  exec("CREATE TABLE probe AS SELECT 'backed up' AS x");
  const fs::path copy = tmp_dir() / "copy.db";
  EXPECT_EQ(call("PsiBackupTenant", copy)["message"], "备份成功: " + copy.string());
  exec("UPDATE probe SET x = 'changed'");
  EXPECT_EQ(call("PsiRestoreTenant", copy)["message"], "恢复成功，数据已替换为备份版本");
  EXPECT_EQ(query_text("SELECT x FROM probe"), "backed up");
  Json as_new = call("PsiRestoreAsNewTenant", copy);
  EXPECT_EQ(as_new["message"], "账套还原成功");
  EXPECT_EQ(as_new["data"]["id"], 2);
  EXPECT_EQ(dialogs_.asked(), (std::vector<std::string>{"save_file", "open_file", "open_file"}));
}

TEST_F(BackupBindings, TheAutomaticTaskStartsOnceAndStopsAtShutdown) {
  auto out = table_.call("PsiStartAutoLocalBackup", Json::array());
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_TRUE(out.value.is_null());
  EXPECT_TRUE(books::auto_local_backup_running());
  app_.shutdown();
  EXPECT_FALSE(books::auto_local_backup_running());
}

}  // namespace
}  // namespace orlu
