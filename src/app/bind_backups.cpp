// Manual backups and restores of account books, and the automatic backups.
#include "app/bindings.h"
#include "books/auto_backup.h"
#include "books/manual_backup.h"

namespace orlu {

void register_backup_bindings(App& app, BindingTable& t) {
  using namespace books;
  t.bind("PsiBackupTenant", [&app] { return PsiBackupTenant(app.dataDirPath(), app.ctx().dialogs); });
  t.bind("PsiRestoreTenant", [&app] { return PsiRestoreTenant(app.dataDirPath(), app.ctx().dialogs); });
  t.bind("PsiRestoreAsNewTenant", [&app] { return PsiRestoreAsNewTenant(app.dataDirPath(), app.ctx().dialogs); });
  t.bind("PsiStartAutoLocalBackup", [&app] { PsiStartAutoLocalBackup([&app] { return app.dataDirPath(); }); });
}

}  // namespace orlu
