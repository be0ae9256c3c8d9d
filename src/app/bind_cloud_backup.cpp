// Encrypted cloud backups of the open book.
#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "sync/cloud_backup.h"

namespace orlu {

void register_cloud_backup_bindings(App& app, BindingTable& t) {
  using std::string;
  t.bind("PsiCloudBackup", [&app](string pass_phrase, string remark) {
    return sync::PsiCloudBackup(app.dataDirPath(), pass_phrase, remark);
  });
  t.bind("PsiCloudBackupList", [] { return sync::PsiCloudBackupList(); });
  t.bind("PsiCloudBackupStatus", [] { return sync::PsiCloudBackupStatus(); });
  t.bind("PsiCloudBackupDownload", [&app](std::int64_t backup_id, string file_name) {
    return sync::PsiCloudBackupDownload(backup_id, file_name, app.ctx().dialogs);
  });
  t.bind("PsiCloudRestore", [&app](std::int64_t backup_id, string pass_phrase) {
    return sync::PsiCloudRestore(app.dataDirPath(), backup_id, pass_phrase);
  });
  t.bind("PsiCloudBackupDelete", [](std::int64_t backup_id) { return sync::PsiCloudBackupDelete(backup_id); });
}

}  // namespace orlu
