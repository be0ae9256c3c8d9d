// Encrypted cloud backups of the open book.
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "app/cloud_answers.h"
#include "app/serve_files.h"
#include "sync/cloud_backup.h"

namespace orlu {

namespace {

// "云端备份成功：" + the book's name + "（原始 12.3 KB → 加密后 4.5 KB）",
// with the sizes as the data.
PsiResult cloud_backup_answer(const Result<sync::CloudBackupMade>& made) {
  if (!made) return PsiResult::failure(made.error());
  return PsiResult::ok(fmt::format("云端备份成功：{}（原始 {:.1f} KB → 加密后 {:.1f} KB）", made->book_name,
                                   static_cast<double>(made->sizes.raw_size) / 1024.0,
                                   static_cast<double>(made->sizes.encoded_size) / 1024.0),
                       Json(made->sizes));
}

// The file saved is named by its path (in the browser version by the name
// it is downloaded under); the answer has no data.
std::string cloud_backup_download_message(const std::string& saved) {
  return "备份已保存到 " + shown_saved_file(saved) + "（加密文件，恢复时需备份口令）";
}

}  // namespace

void register_cloud_backup_bindings(App& app, BindingTable& t) {
  using std::string;
  t.bind("PsiCloudBackup", [&app](string pass_phrase, string remark) {
    return cloud_backup_answer(sync::cloud_backup(app.dataDirPath(), pass_phrase, remark));
  });
  t.bind("PsiCloudBackupList", [] { return sync::cloud_backup_list(); });
  t.bind("PsiCloudBackupStatus", [] { return sync::cloud_backup_status(); });
  t.bind("PsiCloudBackupDownload", [&app](std::int64_t backup_id, string file_name) {
    return to_psi_message(sync::cloud_backup_download(backup_id, file_name, app.ctx().dialogs),
                          &cloud_backup_download_message);
  });
  t.bind("PsiCloudRestore", [&app](std::int64_t backup_id, string pass_phrase) {
    return to_psi_result(sync::cloud_restore(app.dataDirPath(), backup_id, pass_phrase), "云端恢复成功，数据已替换");
  });
  t.bind("PsiCloudBackupDelete",
         [](std::int64_t backup_id) { return service_reply_answer(sync::cloud_backup_delete(backup_id)); });
}

}  // namespace orlu
