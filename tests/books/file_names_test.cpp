// Names that become file names (a book's name, the name a backup is offered
// under, a book's file in the registry) never lead out of their folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "books/auto_backup.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/manual_backup.h"
#include "platform/stand_ins.h"
#include "platform/stderr_log.h"
#include "support/book_registry_fixture.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::error_text;

const std::vector<std::string> kHostileNames = {
    "../../逃出", "a/b/c", "..", "/etc/passwd", "C:\\Windows\\x", "..\\..\\y", "名\n字", "./.", "~/家",
};

// Whether `path` lies directly in `folder`.
bool directly_in(const fs::path& path, const fs::path& folder) {
  return fs::weakly_canonical(path).parent_path() == fs::weakly_canonical(folder);
}

class FileNamesTest : public orlu::testing::BookRegistryTest {};

TEST_F(FileNamesTest, BookNamesMakeFilesInsideTheBooksFolderOnly) {
  const fs::path books = psiTenantsDir(data_dir());
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    PsiTenantMeta made = create(name);
    EXPECT_TRUE(directly_in(file_of(made.id), books)) << file_of(made.id);
    EXPECT_TRUE(fs::is_regular_file(file_of(made.id)));
    auto renamed = rename_book(data_dir(), made.id, name + "改");
    EXPECT_TRUE(renamed) << error_text(renamed);
    EXPECT_TRUE(directly_in(file_of(made.id), books)) << file_of(made.id);

    // The automatic backup of the open book lands in the book's own backup folder.
    ASSERT_TRUE(open_book(data_dir(), made.id, ""));
    ASSERT_TRUE(psiAutoLocalBackupOnce(data_dir(), platform::StderrLog("[backup] ")));
    const fs::path backups = psiAutoBackupsDir(data_dir()) / std::to_string(made.id);
    std::size_t snapshots = 0;
    for (const auto& item : fs::recursive_directory_iterator(psiAutoBackupsDir(data_dir()))) {
      if (!item.is_regular_file()) continue;
      EXPECT_EQ(fs::weakly_canonical(item.path()).parent_path().parent_path(),
                fs::weakly_canonical(psiAutoBackupsDir(data_dir())))
          << item.path();
      snapshots += directly_in(item.path(), backups) ? 1 : 0;
    }
    EXPECT_EQ(snapshots, 1u);

    // The manual backup is offered under a name without any folder in it.
    platform::ScriptedDialogs dialogs;
    dialogs.push_answer({});
    EXPECT_EQ(error_text(backup_book(data_dir(), &dialogs)), "已取消");
    ASSERT_EQ(dialogs.asked_options().size(), 1u);
    const std::string offered = dialogs.asked_options()[0].default_filename;
    EXPECT_EQ(fs::path(offered).filename().string(), offered);
    EXPECT_EQ(offered.find('/'), std::string::npos) << offered;
    EXPECT_EQ(offered.find('\\'), std::string::npos) << offered;
    ASSERT_TRUE(psiCloseCurrentDB());
  }
  // Nothing was made outside the data folder's own places.
  for (const auto& item : fs::recursive_directory_iterator(root())) {
    const std::string path = item.path().string();
    EXPECT_FALSE(path.contains("逃出") && !path.starts_with((data_dir() / "psi").string())) << path;
  }
}

TEST_F(FileNamesTest, ARegistryEntryThatNamesAFileElsewhereStaysInsideTheBooksFolder) {
  PsiTenantMeta made = create("甲");
  const fs::path outside = root() / "outside.db";
  orlu::testing::write_text(outside, "someone else's file");
  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  for (auto& entry : cfg->tenants) {
    if (entry.id == made.id) entry.db_file = "../../../outside.db";
  }
  save(*cfg);
  EXPECT_TRUE(directly_in(file_of(made.id), psiTenantsDir(data_dir())));
  EXPECT_FALSE(open_book(data_dir(), made.id, ""));
  (void)delete_book(data_dir(), made.id);
  EXPECT_EQ(read_file(outside).value_or("<gone>"), "someone else's file");
}

}  // namespace
}  // namespace orlu::books
