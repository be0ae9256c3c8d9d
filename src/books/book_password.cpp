#include "books/book_password.h"

#include <crypt.h>

#include <atomic>
#include <memory>

#include "base/files.h"
#include "base/hex.h"
#include "books/book_file_change.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_snapshot.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

std::atomic<int> bcrypt_cost{kBcryptCost};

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
  if (out.entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  return out;
}

// The open sealed book's key, when its entry says it is sealed.
Result<std::optional<Bytes>> sealed_key_of(const PsiTenantMeta& entry) {
  if (!entry.sealed()) return std::optional<Bytes>();
  auto key = current_sealed_key();
  if (!key) return fail("当前账套未以解密方式打开，无法更改加密账套的密码");
  return key;
}

// Added to the failure of a change that stays recorded and is finished at
// the next opening of the book.
constexpr const char* kFinishedLater = "（更改已记录，将在下次打开账套时完成）";
constexpr const char* kChangeUnfinished = "上次的密码更改尚未完成，请关闭账套并重新打开后再试";

// Removes the password of the open sealed book: the book is closed (sealed
// back), its stored file unsealed into the side file, which replaces the
// stored file together with the entry's new state (book_file_change.h), and
// the book opened again as a plain one. Every failure before the
// replacement leaves the sealed book as it was, open again.
Status unseal_open_book(const fs::path& data_dir, OpenEntry& open, const Bytes& key) {
  PsiTenantMeta next = *open.entry;
  const fs::path stored = book_file_path(data_dir, next);
  // Held over the close and the reopening, so that no other process gets
  // the book in between.
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), next.id);
  if (!guard) return std::unexpected(guard.error());
  if (auto closed = psiCloseCurrentDB(); !closed)
    return fail(ErrorKind::storage, "解密数据库失败: 重新加密失败: " + closed.error().message);
  kill_point("closed");
  const fs::path side = side_file_path(stored);
  if (auto plain = decryptDBFile(stored, side, key); !plain) {
    std::error_code ignored;
    fs::remove(side, ignored);
    (void)reopen_book_file(next.id, stored, key);
    return fail(plain.error().kind, "解密数据库失败: " + plain.error().message);
  }
  next.password_hash.clear();
  next.remembered_pwd.clear();
  next.encrypted = false;
  next.enc_salt.clear();
  if (auto replaced = replace_book_file(data_dir, next.id, next); !replaced) {
    // A change that stays recorded is finished at the next opening, which
    // then opens the plain book: the sealed one is not opened again meanwhile.
    if (book_file_change_pending(data_dir, next.id))
      return fail(replaced.error().kind, replaced.error().message + kFinishedLater);
    (void)reopen_book_file(next.id, stored, key);
    return replaced;
  }
  (void)reopen_book_file(next.id, stored, std::nullopt);
  return {};
}

// Seals the stored file of the open sealed book again under `new_key`: the
// file is unsealed into a private scratch file, sealed under the new key into
// the side file, which then replaces the stored file together with the
// entry's new hash (book_file_change.h).
Status rekey_open_book(const fs::path& data_dir, const PsiTenantMeta& next, std::span<const std::uint8_t> new_key) {
  return change_current_sealed_key(
      new_key,
      [&](const fs::path& stored, std::span<const std::uint8_t> old_key, std::optional<fs::path>& left_side) -> Status {
        auto temp = platform::make_private_temp_file(prefix_with_process("psi_rekey_"), ".db");
        if (!temp) return fail("创建临时文件失败: " + temp.error().message);
        ScopedFile plain(*temp);
        ORLU_RETURN_IF_ERROR(decryptDBFile(stored, plain.path(), old_key));
        const fs::path side = side_file_path(stored);
        if (auto sealed = encryptDBFile(plain.path(), side, new_key); !sealed) {
          std::error_code ignored;
          fs::remove(side, ignored);
          return sealed;
        }
        Status replaced = replace_book_file(data_dir, next.id, next);
        if (!replaced && book_file_change_pending(data_dir, next.id)) left_side = side;
        return replaced;
      });
}

}  // namespace

void set_bcrypt_cost_for_tests(int cost) { bcrypt_cost.store(cost); }

Result<std::string> hash_book_password(std::string_view password) {
  if (has_nul(password)) return fail("password holds a NUL byte");
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$2b$", bcrypt_cost.load(), nullptr, 0, setting, sizeof setting) == nullptr) {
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

Status set_book_password(const fs::path& data_dir, const std::string& current, const std::string& new_password) {
  if (psiCurrentTenantID() == 0) return fail("请先打开账套");
  if (new_password.size() < 4) return fail(ErrorKind::invalid_input, "密码长度不能少于 4 位");
  if (new_password.size() > 32) return fail(ErrorKind::invalid_input, "密码长度不能超过 32 位");
  auto open = open_book_entry(data_dir);
  if (!open) return std::unexpected(open.error());
  PsiTenantMeta& entry = *open->entry;
  if (!entry.pending.is_null()) return fail(kChangeUnfinished);
  if (!entry.password_hash.empty()) {
    if (current.empty()) return fail(ErrorKind::invalid_input, "请输入当前密码");
    if (!book_password_matches(current, entry.password_hash)) return fail(ErrorKind::invalid_input, "当前密码错误");
  }
  auto hash = hash_book_password(new_password);
  if (!hash) return fail("密码加密失败");
  auto old_key = sealed_key_of(entry);
  if (!old_key) return std::unexpected(old_key.error());
  // No other process may hold the book while its password changes.
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), entry.id);
  if (!guard) return std::unexpected(guard.error());
  const std::string checked_hash = entry.password_hash;
  entry.password_hash = *hash;
  entry.remembered_pwd.clear();
  if (*old_key) {
    auto salt = hex_decode(entry.enc_salt);
    if (!salt) return fail(ErrorKind::storage, "加密元数据损坏");
    if (auto resealed = rekey_open_book(data_dir, entry, derive_book_key(new_password, *salt)); !resealed) {
      std::string why = "重新加密账套失败: " + resealed.error().message;
      if (book_file_change_pending(data_dir, entry.id)) why += kFinishedLater;
      return fail(resealed.error().kind, std::move(why));
    }
    return {};
  }
  // Written into the entry as it now stands, checked against it again.
  auto saved = psiUpdateEntry(data_dir, entry.id, [&](PsiTenantMeta& now) -> Status {
    if (now.password_hash != checked_hash) return fail(ErrorKind::conflict, "当前密码错误");
    now.password_hash = *hash;
    now.remembered_pwd.clear();
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return {};
}

Status remove_book_password(const fs::path& data_dir, const std::string& current) {
  auto open = open_book_entry(data_dir);
  if (!open) return std::unexpected(open.error());
  PsiTenantMeta& entry = *open->entry;
  if (!entry.pending.is_null()) return fail(kChangeUnfinished);
  if (entry.password_hash.empty()) return fail("该账套未设置密码");
  if (!book_password_matches(current, entry.password_hash)) return fail(ErrorKind::invalid_input, "密码错误");
  auto key = sealed_key_of(entry);
  if (!key) return std::unexpected(key.error());
  if (*key) return unseal_open_book(data_dir, *open, **key);
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), entry.id);
  if (!guard) return std::unexpected(guard.error());
  const std::string checked_hash = entry.password_hash;
  auto saved = psiUpdateEntry(data_dir, entry.id, [&](PsiTenantMeta& now) -> Status {
    if (now.password_hash != checked_hash) return fail(ErrorKind::conflict, "密码错误");
    now.password_hash.clear();
    now.remembered_pwd.clear();
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return {};
}

Result<PasswordCheck> verify_book_password(const fs::path& data_dir, std::int64_t id, const std::string& password) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  // A change of the book's file that is still recorded is finished by the
  // next opening: the password it leaves is the one that opens the book.
  const std::string hash = entry_after_change(*entry).password_hash;
  if (hash.empty()) return PasswordCheck::not_needed;
  if (password.empty()) return fail(ErrorKind::invalid_input, "请输入密码");
  if (!book_password_matches(password, hash)) return fail(ErrorKind::invalid_input, "密码错误");
  return PasswordCheck::passed;
}

Result<bool> book_has_password(const fs::path& data_dir, std::int64_t id) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  return !entry_after_change(*entry).password_hash.empty();
}

Status forget_remembered_password(const fs::path& data_dir, std::int64_t id) {
  auto held = psiLockConfig(data_dir);
  if (!held) return std::unexpected(held.error());
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  if (PsiTenantMeta* entry = cfg->find(id); entry != nullptr && !entry->remembered_pwd.empty()) {
    entry->remembered_pwd.clear();
    if (auto saved = psiSaveConfig(data_dir, *cfg); !saved)
      return fail(ErrorKind::storage, "保存失败: " + saved.error().message);
  }
  return {};
}

}  // namespace orlu::books
