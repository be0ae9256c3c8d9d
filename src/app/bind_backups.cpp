// Manual backups and restores of account books, and the automatic backups.
#include <fmt/format.h>

#include "app/bindings.h"
#include "app/serve_files.h"
#include "books/auto_backup.h"
#include "books/manual_backup.h"

namespace orlu {

namespace {

// "备份成功: " and the file written (its path; in the browser version the
// name it is downloaded under); the answer has no data.
std::string backup_message(const std::filesystem::path& written) {
  return fmt::format("备份成功: {}", shown_saved_file(written));
}

}  // namespace

void register_backup_bindings(App& app, BindingTable& t) {
  using namespace books;
  t.bind("PsiBackupTenant",
         [&app] { return to_psi_message(backup_book(app.dataDirPath(), app.ctx().dialogs), &backup_message); });
  t.bind("PsiRestoreTenant", [&app] {
    return to_psi_result(restore_book(app.dataDirPath(), app.ctx().dialogs), "恢复成功，数据已替换为备份版本");
  });
  t.bind("PsiRestoreAsNewTenant",
         [&app] { return to_psi_result(restore_as_new_book(app.dataDirPath(), app.ctx().dialogs), "账套还原成功"); });
  t.bind("PsiStartAutoLocalBackup", [&app] { PsiStartAutoLocalBackup([&app] { return app.dataDirPath(); }); });
}

}  // namespace orlu
