// Encrypted cloud backups of the open book.
#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "app/cloud_answers.h"
#include "sync/cloud_backup.h"

namespace orlu {

void register_cloud_backup_bindings(App& app, BindingTable& t) {
  using std::string;
  t.bind("PsiCloudBackup", [&app](string pass_phrase, string remark) {
    return to_psi_result(sync::cloud_backup(app.dataDirPath(), pass_phrase, remark), &sync::cloud_backup_message,
                         &sync::cloud_backup_sizes);
  });
  t.bind("PsiCloudBackupList", [] { return sync::cloud_backup_list(); });
  t.bind("PsiCloudBackupStatus", [] { return sync::cloud_backup_status(); });
  t.bind("PsiCloudBackupDownload", [&app](std::int64_t backup_id, string file_name) {
    return to_psi_message(sync::cloud_backup_download(backup_id, file_name, app.ctx().dialogs),
                          &sync::cloud_backup_download_message);
  });
  t.bind("PsiCloudRestore", [&app](std::int64_t backup_id, string pass_phrase) {
    return to_psi_result(sync::cloud_restore(app.dataDirPath(), backup_id, pass_phrase), "云端恢复成功，数据已替换");
  });
  t.bind("PsiCloudBackupDelete",
         [](std::int64_t backup_id) { return service_reply_answer(sync::cloud_backup_delete(backup_id)); });
}

}  // namespace orlu
