#pragma once
// The account-book registry "psi/tenants.json" of the data folder: every book
// with its number, name, file, industry and protection state. Every change
// reads it and writes it back whole under the registry's lock, shared by
// every process of the data folder (psiUpdateConfig).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/json.h"

namespace orlu::books {

// One registry entry. Keys other than the first seven are left out of the
// JSON when empty, false or 0; `remembered_pwd` is only ever read, so that
// a value an older program stored can be cleared.
struct PsiTenantMeta {
  std::int64_t id = 0;
  std::string code;
  std::string name;
  std::string db_file;
  std::string industry_type;
  std::string created_at;
  std::string last_opened;
  std::string password_hash;
  std::int64_t owner_account_id = 0;
  std::string owner_nickname;
  std::string claimed_at;
  bool encrypted = false;
  std::string enc_salt;
  std::string remembered_pwd;
  bool is_trial = false;
  bool missing = false;  // only in the list's answer: the book file does not exist
  // A change of the stored file under way (see book_file_change.h): the side
  // file that replaces the stored file and the entry that then replaces this
  // one. Null when none.
  Json pending;

  // The stored file is sealed.
  bool sealed() const { return encrypted && !enc_salt.empty(); }
};
void to_json(Json& j, const PsiTenantMeta& m);
void from_json(const Json& j, PsiTenantMeta& m);

struct PsiTenantsConfig {
  std::vector<PsiTenantMeta> tenants;
  std::int64_t last_tenant_id = 0;

  // The entry with this id, or nullptr.
  PsiTenantMeta* find(std::int64_t id);
};
ORLU_JSON_FIELDS(PsiTenantsConfig, tenants, last_tenant_id)

// "psi/tenants.json" and the books folder "psi/tenants" of a data folder.
std::filesystem::path psiTenantsConfigPath(const std::filesystem::path& data_dir);
std::filesystem::path psiTenantsDir(const std::filesystem::path& data_dir);
// The file of a registry entry in the books folder.
std::filesystem::path book_file_path(const std::filesystem::path& data_dir, const PsiTenantMeta& entry);

// Reads the registry; a missing file is an empty one. Failures:
// "读取 psi/tenants.json 失败: " with the disk's error and
// "解析 psi/tenants.json 失败: " with the JSON reader's.
[[nodiscard]] Result<PsiTenantsConfig> psiLoadConfig(const std::filesystem::path& data_dir);
// Writes the registry whole (indented by two blanks, 0644), making "psi"
// when missing. Failure: the reason.
[[nodiscard]] Status psiSaveConfig(const std::filesystem::path& data_dir, PsiTenantsConfig cfg);

// The lock over a change of the registry, between processes and threads:
// held from the reading to the writing of one change (see FileUpdateLock).
// Nothing that waits for a book (closing, sealing back) may run under it.
[[nodiscard]] Result<FileUpdateLock> psiLockConfig(const std::filesystem::path& data_dir);

// One change of the registry under psiLockConfig: reads it, lets `change`
// edit it and writes it back when its text changed. Failures: the lock's
// and the registry's, those of `change` (nothing is written then),
// "保存配置失败: " with the write's error (kind storage).
[[nodiscard]] Status psiUpdateConfig(const std::filesystem::path& data_dir,
                                     const std::function<Status(PsiTenantsConfig&)>& change);
// psiUpdateConfig on the entry of book `id` ("账套不存在", kind not_found,
// when the registry has none); answers the entry as written.
[[nodiscard]] Result<PsiTenantMeta> psiUpdateEntry(const std::filesystem::path& data_dir, std::int64_t id,
                                                   const std::function<Status(PsiTenantMeta&)>& change);

// The registry entry of the open book. Failures: the registry's, or
// "当前账套信息不存在".
[[nodiscard]] Result<PsiTenantMeta> psiCurrentTenantMeta(const std::filesystem::path& data_dir);

// A text cleaned for use in a file name: the characters < > : " / \ | ? *
// and U+0000 to U+001F removed, white space trimmed at both ends, cut to at
// most 50 bytes at a character boundary. May be empty.
std::string sanitizeFileName(std::string_view text);
// "<code>_<cleaned name>.db" ("账套" stands for a name that cleans to nothing).
std::string book_file_name(std::string_view code, std::string_view name);

// The local time in the registry's form, 2026-12-14T09:10:17.
std::string registry_timestamp();

}  // namespace orlu::books
