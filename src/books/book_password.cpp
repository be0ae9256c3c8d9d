#include "books/book_password.h"

#include <crypt.h>

#include <memory>

#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

constexpr int kBcryptCost = 10;

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The open book's registry entry, or the answer when there is none.
struct OpenEntry {
  PsiTenantsConfig cfg;
  PsiTenantMeta* entry = nullptr;
};
Result<OpenEntry> open_book_entry(const fs::path& data_dir) {
  std::int64_t id = psiCurrentTenantID();
  if (id == 0) return fail("请先打开账套");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  OpenEntry out{std::move(*cfg), nullptr};
  out.entry = out.cfg.find(id);
  if (out.entry == nullptr) return fail("账套不存在");
  return out;
}

// The open sealed book's key, when its entry says it is sealed.
Result<std::optional<Bytes>> sealed_key_of(const PsiTenantMeta& entry) {
  if (!entry.sealed()) return std::optional<Bytes>();
  auto key = current_sealed_key();
  if (!key) return fail("当前账套未以解密方式打开，无法更改加密账套的密码");
  return key;
}

PsiResult save_failed(const Error& e) { return PsiResult::failure("保存配置失败: " + e.message); }

// Removes the password of the open sealed book: the book is closed (sealed
// back), its stored file unsealed in place, the registry written and the
// book opened again as a plain file. Every failure restores the sealed state.
PsiResult unseal_open_book(const fs::path& data_dir, OpenEntry& open, const Bytes& key) {
  PsiTenantMeta& entry = *open.entry;
  fs::path stored = book_file_path(data_dir, entry);
  if (auto closed = psiCloseCurrentDB(); !closed)
    return PsiResult::failure("解密数据库失败: " + closed.error().message);
  if (auto plain = decryptDBFile(stored, stored, key); !plain) {
    (void)reopen_book_file(entry.id, stored, key);
    return PsiResult::failure("解密数据库失败: " + plain.error().message);
  }
  entry.password_hash.clear();
  entry.encrypted = false;
  entry.enc_salt.clear();
  if (auto saved = psiSaveConfig(data_dir, open.cfg); !saved) {
    if (encryptDBFile(stored, stored, key)) (void)reopen_book_file(entry.id, stored, key);
    return save_failed(saved.error());
  }
  (void)reopen_book_file(entry.id, stored, std::nullopt);
  return PsiResult::ok("账套密码已移除");
}

}  // namespace

Result<std::string> hash_book_password(std::string_view password) {
  if (has_nul(password)) return fail("password holds a NUL byte");
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, setting, sizeof setting) == nullptr) {
    return fail("crypt_gensalt failed");
  }
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_r(std::string(password).c_str(), setting, data.get());
  if (hash == nullptr || hash[0] == '*') return fail("crypt failed");
  return std::string(hash);
}

bool book_password_matches(std::string_view password, const std::string& hash) {
  if (hash.empty() || has_nul(password)) return false;
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(std::string(password).c_str(), hash.c_str(), data.get());
  return out != nullptr && out[0] != '*' && hash == out;
}

PsiResult PsiSetTenantPassword(const fs::path& data_dir, const std::string& current, const std::string& new_password) {
  if (psiCurrentTenantID() == 0) return PsiResult::failure("请先打开账套");
  if (new_password.size() < 4) return PsiResult::failure("密码长度不能少于 4 位");
  if (new_password.size() > 32) return PsiResult::failure("密码长度不能超过 32 位");
  auto open = open_book_entry(data_dir);
  if (!open) return PsiResult::failure(open.error());
  PsiTenantMeta& entry = *open->entry;
  if (!entry.password_hash.empty()) {
    if (current.empty()) return PsiResult::failure("请输入当前密码");
    if (!book_password_matches(current, entry.password_hash)) return PsiResult::failure("当前密码错误");
  }
  auto hash = hash_book_password(new_password);
  if (!hash) return PsiResult::failure("密码加密失败");
  auto old_key = sealed_key_of(entry);
  if (!old_key) return PsiResult::failure(old_key.error());
  if (*old_key) {
    auto salt = hex_decode(entry.enc_salt);
    if (!salt) return PsiResult::failure("加密元数据损坏");
    if (auto resealed = rekey_current_sealed_book(derive_book_key(new_password, *salt)); !resealed) {
      return PsiResult::failure("重新加密账套失败: " + resealed.error().message);
    }
  }
  entry.password_hash = *hash;
  if (auto saved = psiSaveConfig(data_dir, open->cfg); !saved) {
    if (*old_key) (void)rekey_current_sealed_book(**old_key);
    return save_failed(saved.error());
  }
  return PsiResult::ok("账套密码已设置");
}

PsiResult PsiRemoveTenantPassword(const fs::path& data_dir, const std::string& current) {
  auto open = open_book_entry(data_dir);
  if (!open) return PsiResult::failure(open.error());
  PsiTenantMeta& entry = *open->entry;
  if (entry.password_hash.empty()) return PsiResult::failure("该账套未设置密码");
  if (!book_password_matches(current, entry.password_hash)) return PsiResult::failure("密码错误");
  auto key = sealed_key_of(entry);
  if (!key) return PsiResult::failure(key.error());
  if (*key) return unseal_open_book(data_dir, *open, **key);
  entry.password_hash.clear();
  if (auto saved = psiSaveConfig(data_dir, open->cfg); !saved) return save_failed(saved.error());
  return PsiResult::ok("账套密码已移除");
}

PsiResult PsiVerifyTenantPassword(const fs::path& data_dir, std::int64_t id, const std::string& password) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return PsiResult::failure(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return PsiResult::failure("账套不存在");
  if (entry->password_hash.empty()) return PsiResult::ok("无需密码");
  if (password.empty()) return PsiResult::failure("请输入密码");
  if (!book_password_matches(password, entry->password_hash)) return PsiResult::failure("密码错误");
  return PsiResult::ok("验证通过");
}

PsiResult PsiCheckTenantHasPassword(const fs::path& data_dir, std::int64_t id) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return PsiResult::failure(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return PsiResult::failure("账套不存在");
  return PsiResult::ok("", !entry->password_hash.empty());
}

PsiResult PsiSaveRememberedPassword(const fs::path& data_dir, std::int64_t id) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return PsiResult::failure(cfg.error());
  if (PsiTenantMeta* entry = cfg->find(id); entry != nullptr && !entry->remembered_pwd.empty()) {
    if (auto saved = psiSaveConfig(data_dir, *cfg); !saved)
      return PsiResult::failure("保存失败: " + saved.error().message);
  }
  return PsiResult::ok("");
}

PsiResult PsiGetRememberedPassword() { return PsiResult::ok("", ""); }

}  // namespace orlu::books
