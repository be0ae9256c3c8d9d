/*
 * Keeps the book registry as JSON and supplies the paths and file names that go with it. to_json
 * and from_json map one entry to its keys, and the writer leaves out optional keys that hold their
 * default value. psiLoadConfig and registry_text both clear `missing`, so it is never taken from
 * or written to the file. psiUpdateConfig is the read-change-write path: it holds the registry
 * lock, reloads the file, applies the caller's change and writes only when the resulting text
 * differs from the stored text. psiUpdateEntry narrows that path to one entry and answers a copy
 * of it as written.
 */
#include "books/tenant_registry.h"

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "books/current_book.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

// Writes the key only when the value differs from its type's default, so false, 0 and empty
// strings are left out; e.g. an entry with owner_account_id 0 gets no owner_account_id key.
template <class T>
void put_unless_empty(Json& j, const char* key, const T& value) {
  if (value != T{}) j[key] = value;
}

}  // namespace

void to_json(Json& j, const PsiTenantMeta& m) {
  j = Json::object();
  j["id"] = m.id;
  j["code"] = m.code;
  j["name"] = m.name;
  j["db_file"] = m.db_file;
  j["industry_type"] = m.industry_type;
  j["created_at"] = m.created_at;
  j["last_opened"] = m.last_opened;
  put_unless_empty(j, "password_hash", m.password_hash);
  put_unless_empty(j, "owner_account_id", m.owner_account_id);
  put_unless_empty(j, "owner_nickname", m.owner_nickname);
  put_unless_empty(j, "claimed_at", m.claimed_at);
  put_unless_empty(j, "encrypted", m.encrypted);
  put_unless_empty(j, "enc_salt", m.enc_salt);
  // `remembered_pwd` is read so that it can be cleared, and never written.
  put_unless_empty(j, "is_trial", m.is_trial);
  put_unless_empty(j, "missing", m.missing);
  // A null `pending` leaves the key out, so only a change under way is stored.
  if (!m.pending.is_null()) j["pending"] = m.pending;
}

void from_json(const Json& j, PsiTenantMeta& m) {
  // Anything but an object is refused with a JSON type error, which psiLoadConfig's catch reports
  // as the parse failure.
  if (!j.is_object()) throw nlohmann::detail::type_error::create(302, "需要 JSON 对象", &j);
  using json_detail::read_field;
  read_field(j, "id", m.id);
  read_field(j, "code", m.code);
  read_field(j, "name", m.name);
  read_field(j, "db_file", m.db_file);
  read_field(j, "industry_type", m.industry_type);
  read_field(j, "created_at", m.created_at);
  read_field(j, "last_opened", m.last_opened);
  read_field(j, "password_hash", m.password_hash);
  read_field(j, "owner_account_id", m.owner_account_id);
  read_field(j, "owner_nickname", m.owner_nickname);
  read_field(j, "claimed_at", m.claimed_at);
  read_field(j, "encrypted", m.encrypted);
  read_field(j, "enc_salt", m.enc_salt);
  read_field(j, "remembered_pwd", m.remembered_pwd);
  read_field(j, "is_trial", m.is_trial);
  read_field(j, "missing", m.missing);
  // Only an object is taken; any other value of "pending" leaves the field as it was.
  if (auto it = j.find("pending"); it != j.end() && it->is_object()) m.pending = *it;
}

// Linear search in which the first of duplicate ids wins; the pointer points into `tenants` and is
// invalid once that vector reallocates.
PsiTenantMeta* PsiTenantsConfig::find(std::int64_t id) {
  for (auto& t : tenants) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

fs::path psiTenantsConfigPath(const fs::path& data_dir) { return data_dir / "psi" / "tenants.json"; }

fs::path psiTenantsDir(const fs::path& data_dir) { return data_dir / "psi" / "tenants"; }

fs::path book_file_path(const fs::path& data_dir, const PsiTenantMeta& entry) {
  // The registry names a file of the books folder; whatever folders a
  // damaged or edited entry puts before the name, the book stays inside.
  return psiTenantsDir(data_dir) / fs::path(entry.db_file).filename();
}

Result<PsiTenantsConfig> psiLoadConfig(const fs::path& data_dir) {
  fs::path path = psiTenantsConfigPath(data_dir);
  std::error_code ec;
  // Only a clear "not there" counts as an empty registry; when the check itself fails, ec is set
  // and the read below reports the failure.
  if (!fs::exists(path, ec) && !ec) return PsiTenantsConfig{};
  auto text = read_file(path);
  if (!text) return fail("读取 psi/tenants.json 失败: " + text.error().message);
  try {
    auto cfg = Json::parse(*text).get<PsiTenantsConfig>();
    // `missing` belongs only to the list's answer, so a value found in the stored text is dropped.
    for (auto& t : cfg.tenants) t.missing = false;
    return cfg;
  } catch (const std::exception& e) {
    return fail(std::string("解析 psi/tenants.json 失败: ") + e.what());
  }
}

namespace {

// The registry's text as it is stored.
std::string registry_text(PsiTenantsConfig cfg) {
  // cfg is a copy, so clearing `missing` leaves the caller's entries untouched; psiSaveConfig and
  // psiUpdateConfig's no-change test both use this text.
  for (auto& t : cfg.tenants) t.missing = false;
  return to_pretty_text(Json(cfg));
}

}  // namespace

Status psiSaveConfig(const fs::path& data_dir, PsiTenantsConfig cfg) {
  ORLU_RETURN_IF_ERROR(make_dirs(data_dir / "psi"));
  return write_file(psiTenantsConfigPath(data_dir), registry_text(std::move(cfg)));
}

Result<FileUpdateLock> psiLockConfig(const fs::path& data_dir) {
  ORLU_RETURN_IF_ERROR(make_dirs(data_dir / "psi"));
  return FileUpdateLock::take(psiTenantsConfigPath(data_dir));
}

Status psiUpdateConfig(const fs::path& data_dir, const std::function<Status(PsiTenantsConfig&)>& change) {
  // `held` keeps the lock until the function returns, so the read, the change and the write form
  // one step for other processes.
  auto held = psiLockConfig(data_dir);
  if (!held) return std::unexpected(held.error());
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  // A failing change returns before anything is written.
  ORLU_RETURN_IF_ERROR(change(*cfg));
  // A change that leaves the stored text as it is writes nothing.
  if (auto stored = read_file(psiTenantsConfigPath(data_dir)); stored && *stored == registry_text(*cfg)) return {};
  if (auto saved = psiSaveConfig(data_dir, std::move(*cfg)); !saved) {
    return fail(ErrorKind::storage, "保存配置失败: " + saved.error().message);
  }
  return {};
}

Result<PsiTenantMeta> psiUpdateEntry(const fs::path& data_dir, std::int64_t id,
                                     const std::function<Status(PsiTenantMeta&)>& change) {
  PsiTenantMeta written;
  // `written` is copied inside the change, under the lock, so the answer is the entry as saved
  // even if another process edits it afterwards.
  ORLU_RETURN_IF_ERROR(psiUpdateConfig(data_dir, [&](PsiTenantsConfig& cfg) -> Status {
    PsiTenantMeta* entry = cfg.find(id);
    if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
    ORLU_RETURN_IF_ERROR(change(*entry));
    written = *entry;
    return {};
  }));
  return written;
}

Result<PsiTenantMeta> psiCurrentTenantMeta(const fs::path& data_dir) {
  std::int64_t id = psiCurrentTenantID();
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail("当前账套信息不存在");
  return *entry;
}

std::string sanitizeFileName(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Drops control bytes one by one; bytes of multi-byte UTF-8 characters are 0x80 or higher, so
    // they pass.
    if (u < 0x20) continue;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        continue;
      default:
        kept += c;
    }
  }
  // Trimming comes before the cut, so the 50 bytes count only kept text; e.g. " a/b " becomes
  // "ab".
  return std::string(cut_utf8(trim_space(kept), 50));
}

std::string book_file_name(std::string_view code, std::string_view name) {
  std::string clean = sanitizeFileName(name);
  // The code is used as given and is not cleaned; e.g. code "A01" with name " / " gives
  // "A01_账套.db".
  return fmt::format("{}_{}.db", code, clean.empty() ? "账套" : clean);
}

std::string registry_timestamp() {
  std::string t = local_datetime(now());
  // Replaces the character at index 10, the one between date and time, with 'T'; shorter text is
  // returned unchanged.
  if (t.size() > 10) t[10] = 'T';
  return t;
}

}  // namespace orlu::books
