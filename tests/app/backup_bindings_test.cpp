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
  // The answer's text, the dialog giving `answer`.
  std::string call(const char* name, const fs::path& answer) {
    dialogs_.push_answer({answer.string()});
    auto out = table_.call_text(name, Json::array());
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.text;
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
  EXPECT_EQ(call("PsiBackupTenant", copy), R"({"success":true,"message":"备份成功: )" + copy.string() + R"("})");
  exec("UPDATE probe SET x = 'changed'");
  EXPECT_EQ(call("PsiRestoreTenant", copy), R"({"success":true,"message":"恢复成功，数据已替换为备份版本"})");
  EXPECT_EQ(query_text("SELECT x FROM probe"), "backed up");
  const std::string as_new = call("PsiRestoreAsNewTenant", copy);
  EXPECT_EQ(as_new, R"({"success":true,"message":"账套还原成功","data":)" + to_text(Json(entry(2))) + "}");
  EXPECT_EQ(dialogs_.asked(), (std::vector<std::string>{"save_file", "open_file", "open_file"}));
  // Refusals carry no data.
  EXPECT_EQ(
      call("PsiBackupTenant", tmp_dir() / "copy.db" / "x.db").rfind(R"({"success":false,"message":"备份失败: )", 0),
      0u);
  EXPECT_EQ(call("PsiRestoreAsNewTenant", tmp_dir()), R"({"success":false,"message":"所选文件无效"})");
  dialogs_.push_answer({});
  auto cancelled = table_.call_text("PsiRestoreTenant", Json::array());
  EXPECT_EQ(cancelled.text, R"({"success":false,"message":"已取消"})");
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
