#pragma once
// Encrypted cloud backups of the open account book: back up, list, status,
// save one as a file, restore one into the open book and delete one. The
// book leaves the machine only as a sealed container; the pass phrase lives
// only in memory for the call (never logged, stored or sent). Every
// operation answers a typed result. `data_dir` is the data folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "platform/shell.h"

namespace orlu::sync {

// One backup as the service lists it.
struct PsiCloudBackupItem {
  std::int64_t id = 0;
  std::string tenant_name;
  std::int64_t file_size = 0;
  std::string checksum;
  std::string remark;
  std::string created_at;
};
ORLU_CLOUD_FIELDS(PsiCloudBackupItem, id, tenant_name, file_size, checksum, remark, created_at)

inline constexpr std::size_t kMinPassPhraseBytes = 8;

// The sizes of an uploaded backup, before and after sealing.
struct CloudBackupSizes {
  std::size_t raw_size = 0;
  std::size_t encoded_size = 0;
};
ORLU_JSON_FIELDS(CloudBackupSizes, raw_size, encoded_size)
struct CloudBackupMade {
  std::string book_name;
  CloudBackupSizes sizes;
};

// Uploads a consistent snapshot of the open book (plain or sealed alike) as
// a container and answers the book's name with the sizes. The book is not
// changed.
[[nodiscard]] Result<CloudBackupMade> cloud_backup(const std::filesystem::path& data_dir,
                                                   const std::string& pass_phrase, const std::string& remark);

// The account's backups; none when the service gives none.
[[nodiscard]] Result<std::optional<std::vector<PsiCloudBackupItem>>> cloud_backup_list();
// The service's status object unchanged (null when none).
[[nodiscard]] Result<Json> cloud_backup_status();

// Saves a backup's container unchanged where the user chooses and answers
// the path; "已取消" when no path is chosen.
[[nodiscard]] Result<std::string> cloud_backup_download(std::int64_t backup_id, const std::string& file_name,
                                                        platform::Dialogs* dialogs);

// Replaces the open book's data by a backup and opens the book again (a
// sealed one with the key it was open with). The backup is opened and
// checked as a database of this program before the book is touched.
[[nodiscard]] Status cloud_restore(const std::filesystem::path& data_dir, std::int64_t backup_id,
                                   const std::string& pass_phrase);

// Deletes a backup; answers the service's message (without data).
[[nodiscard]] Result<cloud::ServiceReply> cloud_backup_delete(std::int64_t backup_id);

// The name of an uploaded container: the cleaned book name, "_",
// yyyyMMdd_HHmmss and ".vmbk".
std::string cloud_backup_file_name(const std::string& book_name, SystemTime t);

}  // namespace orlu::sync
