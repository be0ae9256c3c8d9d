// The backup operations as the interface reaches them: the dialogs of the
// window, the data folder of the app, the answers of the cloud backups and
// the automatic task's end at shut-down.
#include <fmt/format.h>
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

// Each test drives an App started with a recording window, scripted dialogs and a recording URL
// opener, reaching the operations only by name through table_.
class BackupBindings : public testing::BookRegistryTest {
 protected:
  void SetUp() override {
    BookRegistryTest::SetUp();
    // The config is written before startup so the app started next is given the fixture's data
    // folder.
    ASSERT_TRUE(write_psi_config(psiConfigPath(), {data_dir().string(), ""}));
    ::testing::internal::CaptureStderr();
    // Startup's writes to stderr are captured and discarded to keep them out of the test output.
    app_.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStderr();
    app_.register_bindings(table_);
  }
  void TearDown() override {
    // The app is shut down before the registry fixture tears down; the automatic-task test already
    // shuts it down itself, so a second shutdown must do no harm.
    app_.shutdown();
    BookRegistryTest::TearDown();
  }
  // Queues the path as the next dialog answer, then calls with no arguments, so the file dialog
  // the operation opens returns that path; a failed call fails the test but its value is still
  // returned.
  Json call(const char* name, const fs::path& answer) {
    dialogs_.push_answer({answer.string()});
    auto out = table_.call(name, Json::array());
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }
  // The answer's text as the interface receives it.
  std::string call_text(const char* name, Json args) {
    // Yields the serialised text, so the tests also check key order and exact formatting.
    auto out = table_.call_text(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.text;
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  App app_{AppOptions{}};
  BindingTable table_;
};

// The backup takes a save dialog and each restore an open dialog, in that order, as the last check
// reads back.
TEST_F(BackupBindings, BackupRestoreAndRestoreAsNewThroughTheWindowDialogs) {
  auto book = create("华联");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), book.id, "").success);
  exec("CREATE TABLE probe AS SELECT 'backed up' AS x");
  const fs::path copy = tmp_dir() / "copy.db";
  EXPECT_EQ(call("PsiBackupTenant", copy)["message"], "备份成功: " + copy.string());
  exec("UPDATE probe SET x = 'changed'");
  EXPECT_EQ(call("PsiRestoreTenant", copy)["message"], "恢复成功，数据已替换为备份版本");
  EXPECT_EQ(query_text("SELECT x FROM probe"), "backed up");
  Json as_new = call("PsiRestoreAsNewTenant", copy);
  EXPECT_EQ(as_new["message"], "账套还原成功");
  // Restore-as-new makes a second book beside the open one, expected here to get id 2.
  EXPECT_EQ(as_new["data"]["id"], 2);
  EXPECT_EQ(dialogs_.asked(), (std::vector<std::string>{"save_file", "open_file", "open_file"}));
}

TEST_F(BackupBindings, CloudBackupAnswersAsTheInterfaceReadsThem) {
  sign_in_owner();
  auto book = create("门店");
  ASSERT_TRUE(books::PsiOpenTenant(data_dir(), book.id, "").success);
  const std::string pass = "backup-pass-1";
  // A seven-character password is refused before any upload.
  EXPECT_EQ(call_text("PsiCloudBackup", {"1234567", ""}),
            R"({"success":false,"message":"加密口令长度不能少于 8 位（建议同时含字母与数字）"})");

  Json made = Json::parse(call_text("PsiCloudBackup", {pass, "月末"}));
  const auto sent = cloud_.backups().back();
  // encoded_size is the byte count the fake cloud received; the message shows both sizes in KB to
  // one decimal, so a raw size of 3072 bytes reads 3.0 KB.
  const std::size_t raw = made["data"]["raw_size"].get<std::size_t>();
  EXPECT_EQ(made["data"]["encoded_size"], sent.bytes.size());
  EXPECT_EQ(made.dump(), to_text(Json{{"success", true},
                                      {"message", fmt::format("云端备份成功：门店（原始 {:.1f} KB → 加密后 {:.1f} KB）",
                                                              static_cast<double>(raw) / 1024.0,
                                                              static_cast<double>(sent.bytes.size()) / 1024.0)},
                                      {"data", {{"raw_size", raw}, {"encoded_size", sent.bytes.size()}}}}));
  const std::int64_t id = sent.id;

  Json list = Json::parse(call_text("PsiCloudBackupList", Json::array()));
  EXPECT_EQ(list["message"], "");
  ASSERT_EQ(list["data"].size(), 1u);
  EXPECT_EQ(list["data"][0]["remark"], "月末");

  const fs::path target = tmp_dir() / "cloud.vmbk";
  dialogs_.push_answer({target.string()});
  EXPECT_EQ(call_text("PsiCloudBackupDownload", {id, ""}),
            to_text(Json{{"success", true},
                         {"message", "备份已保存到 " + target.string() + "（加密文件，恢复时需备份口令）"}}));
  // An empty answer stands for a cancelled save dialog.
  dialogs_.push_answer({});
  EXPECT_EQ(call_text("PsiCloudBackupDownload", {id, ""}), R"({"success":false,"message":"已取消"})");

  EXPECT_EQ(call_text("PsiCloudRestore", {id, pass}), R"({"success":true,"message":"云端恢复成功，数据已替换"})");
  // One extra character in the password makes decryption fail.
  EXPECT_EQ(call_text("PsiCloudRestore", {id, pass + "x"}),
            R"({"success":false,"message":"解密失败：口令错误或数据已损坏"})");
  EXPECT_EQ(call_text("PsiCloudBackupDelete", {id}), R"({"success":true,"message":"删除成功"})");
}

// Starting answers null; the task keeps running until app shutdown stops it.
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
