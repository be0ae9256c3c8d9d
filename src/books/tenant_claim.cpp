/*
 * Claims a book for the signed-in account and releases it again, keeping the registry entry, the
 * owner row inside the book file, the seal and the service in step. A claim checks the account,
 * entry and password, takes the book exclusively and checks again, refuses a file owned by another
 * account, reports the activation, then writes the owner row, seals the file into a side file and
 * hands the new entry to replace_book_file. A release runs the reverse: a plain book is only
 * reported and cleared in the registry, while a sealed one is closed, unsealed into the side file,
 * stripped of its owner row and flushed before the report and the swap. In both, the service is
 * told before the stored book changes.
 */
#include "books/tenant_claim.h"

#include <functional>
#include <optional>
#include <utility>

#include "base/device_id.h"
#include "base/hex.h"
#include "base/json.h"
#include "books/book_file_change.h"
#include "books/book_lock.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "cloud/auth.h"
#include "cloud/cloud_client.h"
#include "cloud/session.h"
#include "db/core_tables.h"
#include "db/database.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSignInFirst = "请先登录账号";

// Runs `work` on the book file opened alone, then closes it.
Status with_book_file(const fs::path& book_file, const std::function<Status(db::Database&)>& work) {
  // A missing file gets its own text before any open is tried.
  std::error_code ec;
  if (!fs::exists(book_file, ec)) return fail("数据库文件不存在");
  auto db = db::Database::open(book_file.string());
  if (!db) return std::unexpected(db.error());
  // The database is closed whatever `work` answers, and `work`'s status is passed on.
  Status done = work(**db);
  (*db)->close();
  return done;
}

// Folds the log into the file and switches it to the rollback journal, so
// that the file alone holds every committed change.
Status use_rollback_journal(db::Database& db) {
  auto folded = db.QueryRow("PRAGMA wal_checkpoint(TRUNCATE)");
  if (!folded) return std::unexpected(folded.error());
  if (!*folded || (*folded)->get_int(0) != 0) return fail("数据库日志未能并入数据库文件");
  auto mode = db.QueryRow("PRAGMA journal_mode=DELETE");
  if (!mode) return std::unexpected(mode.error());
  if (!*mode || (*mode)->get_text(0) != "delete") return fail("无法切换数据库日志模式");
  return {};
}

// Creates the owner table if needed and upserts the single row with id 1, the only row
// readEmbeddedOwner reads, so a second claim overwrites rather than adds.
Status write_owner_row(const fs::path& book_file, std::int64_t account_id, const std::string& nickname,
                       const std::string& phone, const std::string& claimed_at) {
  return with_book_file(book_file, [&](db::Database& db) -> Status {
    ORLU_RETURN_IF_ERROR(use_rollback_journal(db));
    if (auto made = db.Exec(db::tables::kTenantOwner); !made) return std::unexpected(made.error());
    auto written = db.Exec(
        "INSERT INTO tenant_owner (id, owner_account_id, owner_nickname, owner_phone, claimed_at) "
        "VALUES (1, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET owner_account_id = excluded.owner_account_id, "
        "owner_nickname = excluded.owner_nickname, owner_phone = excluded.owner_phone, "
        "claimed_at = excluded.claimed_at",
        {account_id, nickname, phone, claimed_at});
    if (!written) return std::unexpected(written.error());
    return {};
  });
}

// Clears everything a failed seal or unseal may leave: the side file, the "<side>.tmp" that
// encryptDBFile writes through, and the side file's journals.
void remove_side(const fs::path& side) {
  std::error_code ignored;
  fs::remove(side, ignored);
  fs::remove(fs::path(side.string() + ".tmp"), ignored);
  remove_journal_files(side);
}

// The signed-in account and its token.
struct SignedIn {
  std::string token;
  cloud::AuthUser user;
};

// No stored token fails with kSignInFirst before the service is asked.
Result<SignedIn> signed_in() {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  auto user = cloud::getCurrentUser(token);
  if (!user) return std::unexpected(user.error());
  return SignedIn{std::move(token), std::move(*user)};
}

// Answers a copy of the entry, or a not_found failure when the registry has no such id.
Result<PsiTenantMeta> find_entry(const fs::path& data_dir, std::int64_t id) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  return *entry;
}

// Keeps other processes off the book and finishes a change of its file that
// a crash interrupted; answers the entry as it then stands.
struct HeldBook {
  BookHold hold;
  PsiTenantMeta entry;
};
// A pending change is finished while the book is held, and the entry is read again because
// finishing it can change the entry.
Result<HeldBook> hold_book(const fs::path& data_dir, const PsiTenantMeta& entry) {
  auto hold = take_book_exclusively(psiTenantsDir(data_dir), entry.id, kBookHeldElsewhere);
  if (!hold) return std::unexpected(hold.error());
  if (entry.pending.is_null()) return HeldBook{std::move(*hold), entry};
  ORLU_RETURN_IF_ERROR(finish_book_file_change(data_dir, entry.id));
  auto now = find_entry(data_dir, entry.id);
  if (!now) return std::unexpected(now.error());
  return HeldBook{std::move(*hold), std::move(*now)};
}

// Tells the service; nothing is changed here.
Status report(const std::string& path, const Json& body, const std::string& token) {
  // Both an unreachable service and a refusal are of kind remote; a refusal carries the service's
  // own message.
  auto reply = cloud::authPost(cloud::cloud_url(path), body, token);
  if (!reply) return fail(ErrorKind::remote, "网络连接失败: " + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return {};
}

// An account without a nickname is shown by its phone number.
std::string display_name(const cloud::AuthUser& user) { return user.nick_name.empty() ? user.phone : user.nick_name; }

std::unexpected<ClaimFailure> refused_claim(Error e) { return std::unexpected(ClaimFailure{std::move(e), false}); }
std::unexpected<ClaimFailure> refused_claim(ErrorKind kind, std::string message) {
  return refused_claim(Error{std::move(message), {}, false, kind});
}

// The claim's outcome for an entry that already has an owner or no password.
std::optional<ClaimOutcome> refuse_claim(const PsiTenantMeta& entry, const cloud::AuthUser& user) {
  if (entry.owner_account_id > 0) {
    if (entry.owner_account_id == user.id) return ClaimOutcome(std::nullopt);
    return refused_claim(ErrorKind::conflict, "该账套已被「" + entry.owner_nickname + "」认领，无法重复认领");
  }
  if (entry.password_hash.empty()) {
    // Unlike refused_claim, this failure carries true as its flag.
    return std::unexpected(ClaimFailure{Error{"请先为该账套设置密码，再进行认领"}, true});
  }
  return std::nullopt;
}

// The release's refusal for an entry that the account does not own.
std::optional<Error> refuse_release(const PsiTenantMeta& entry, const cloud::AuthUser& user) {
  if (entry.owner_account_id <= 0) return Error{"该账套未被认领"};
  if (entry.owner_account_id != user.id) return Error{"只有认领者才能释放该账套"};
  return std::nullopt;
}

// The release's refusal for a sealed entry whose password is missing or wrong.
std::optional<Error> refuse_unsealing(const PsiTenantMeta& entry, const std::string& password) {
  // A plain entry needs no password to be released.
  if (!entry.sealed()) return std::nullopt;
  if (password.empty()) return fail(ErrorKind::invalid_input, "释放需要输入账套密码以解密数据库").error();
  if (!book_password_matches(password, entry.password_hash)) {
    return fail(ErrorKind::invalid_input, "账套密码错误").error();
  }
  return std::nullopt;
}

// An entry without owner and seal.
void clear_claim(PsiTenantMeta& entry) {
  // Clears the seal fields as well, since a released book is always stored plain.
  entry.owner_account_id = 0;
  entry.owner_nickname.clear();
  entry.claimed_at.clear();
  entry.encrypted = false;
  entry.enc_salt.clear();
}

Json tenant_body(std::int64_t id) {
  // The book is named to the service by this device's id and its local id as a string.
  return Json{{"product_code", "psi"}, {"device_id", getDeviceID()}, {"tenant_local_id", std::to_string(id)}};
}

}  // namespace

// Every failure is swallowed: a missing file, a query error (for example no owner table) or no row
// all answer a default EmbeddedOwner.
EmbeddedOwner readEmbeddedOwner(const fs::path& book_file) {
  EmbeddedOwner owner;
  (void)with_book_file(book_file, [&](db::Database& db) -> Status {
    auto row = db.QueryRow("SELECT owner_account_id, owner_nickname, owner_phone FROM tenant_owner WHERE id = 1");
    if (!row) return std::unexpected(row.error());
    if (*row) owner = {(*row)->get_int(0), (*row)->get_text(1), (*row)->get_text(2)};
    return {};
  });
  return owner;
}

Status writeEmbeddedOwner(const fs::path& book_file, std::int64_t account_id, const std::string& nickname,
                          const std::string& phone, const std::string& claimed_at) {
  return write_owner_row(book_file, account_id, nickname, phone, claimed_at);
}

// Keeps the row but sets the owner id to 0, which every owner check here reads as unowned.
Status clearEmbeddedOwner(const fs::path& book_file) { return write_owner_row(book_file, 0, "", "", ""); }

ClaimOutcome claim_book(const fs::path& data_dir, std::int64_t id, const std::string& password) {
  auto account = signed_in();
  if (!account) return refused_claim(account.error());
  const cloud::AuthUser& user = account->user;
  auto found = find_entry(data_dir, id);
  if (!found) return refused_claim(found.error());
  // Checked before the hold so that an owned or password-less book is answered without taking the
  // book.
  if (auto refused = refuse_claim(*found, user)) return *std::move(refused);
  if (password.empty()) return refused_claim(ErrorKind::invalid_input, "认领需要输入账套密码");
  if (!book_password_matches(password, found->password_hash)) {
    return refused_claim(ErrorKind::invalid_input, "账套密码错误");
  }

  // No other process may have the book open while its file is sealed: its
  // log would hold committed changes the sealed file lacks.
  auto held = hold_book(data_dir, *found);
  if (!held) return refused_claim(held.error());
  PsiTenantMeta& entry = held->entry;
  // The checks run again on the entry read under the hold, because another process or a finished
  // pending change may have altered it meanwhile.
  if (auto refused = refuse_claim(entry, user)) return *std::move(refused);
  // An entry still unclaimed but sealed is refused rather than sealed twice.
  if (entry.sealed()) return refused_claim(ErrorKind::refused, "加密数据库失败: 账套文件已加密");
  const fs::path stored = book_file_path(data_dir, entry);

  const EmbeddedOwner owner = readEmbeddedOwner(stored);
  // The owner row inside the file is checked as well, so a file that belongs to another account is
  // refused even when the registry entry shows no owner.
  if (owner.account_id > 0 && owner.account_id != user.id) {
    // Prefers the nickname, then the phone, then a generic label.
    std::string name = !owner.nickname.empty() ? owner.nickname : !owner.phone.empty() ? owner.phone : "其他账号";
    return refused_claim(ErrorKind::conflict, "该账套已归属「" + name + "」，无法认领。如有疑问请联系账套所有人。");
  }

  Json body = tenant_body(id);
  body["tenant_name"] = entry.name;
  // A refusal here leaves the file and the registry untouched.
  if (auto accepted = report("/api/tenant/activate", body, account->token); !accepted) {
    return refused_claim(accepted.error());
  }
  kill_point("claim-accepted");

  // The open book is closed first so that its connection does not hold the file while the owner
  // row is written and the file sealed.
  if (psiCurrentTenantID() == id) {
    if (auto closed = psiCloseCurrentDB(); !closed) {
      return refused_claim(ErrorKind::storage, "写入账套归属失败: " + closed.error().message);
    }
  }
  const std::string claimed_at = registry_timestamp();
  const std::string nickname = display_name(user);
  if (auto written = writeEmbeddedOwner(stored, user.id, nickname, user.phone, claimed_at); !written) {
    return refused_claim(ErrorKind::storage, "写入账套归属失败: " + written.error().message);
  }
  // With the rollback journal in force the file alone holds the owner row, so leftover journal
  // files are dropped.
  remove_journal_files(stored);
  kill_point("owner-written");
  // Until the sealed file is in place the book stays plain and unclaimed.
  auto undo_owner = [&] { (void)clearEmbeddedOwner(stored); };

  auto salt = generateSalt();
  if (!salt) {
    undo_owner();
    return refused_claim(ErrorKind::storage, "生成加密盐值失败");
  }
  const Bytes key = derive_book_key(password, *salt);
  const fs::path side = side_file_path(stored);
  // The stored file stays plain and in place; only the side file receives the sealed bytes.
  if (auto sealed = encryptDBFile(stored, side, key); !sealed) {
    remove_side(side);
    undo_owner();
    return refused_claim(ErrorKind::storage, "加密数据库失败: " + sealed.error().message);
  }
  // The new entry records the owner and the hex salt that derive_book_key needs to open the book
  // again.
  PsiTenantMeta next = entry;
  next.owner_account_id = user.id;
  next.owner_nickname = nickname;
  next.claimed_at = claimed_at;
  next.encrypted = true;
  next.enc_salt = hex_encode(*salt);
  if (auto replaced = replace_book_file(data_dir, id, next); !replaced) {
    undo_owner();
    return refused_claim(replaced.error());
  }
  // The entry is re-read to answer what the registry now holds; if that read fails, the entry that
  // was written is answered.
  auto now = find_entry(data_dir, id);
  return ClaimOutcome(now ? *now : next);
}

Status release_book_claim(const fs::path& data_dir, std::int64_t id, const std::string& password) {
  auto account = signed_in();
  if (!account) return std::unexpected(account.error());
  const cloud::AuthUser& user = account->user;
  auto found = find_entry(data_dir, id);
  if (!found) return std::unexpected(found.error());
  // Like the claim, the refusals are checked once before the hold and again on the entry read
  // under it.
  if (auto refused = refuse_release(*found, user)) return std::unexpected(*refused);
  if (auto refused = refuse_unsealing(*found, password)) return std::unexpected(*refused);

  auto held = hold_book(data_dir, *found);
  if (!held) return std::unexpected(held.error());
  PsiTenantMeta& entry = held->entry;
  if (auto refused = refuse_release(entry, user)) return std::unexpected(*refused);
  if (auto refused = refuse_unsealing(entry, password)) return std::unexpected(*refused);
  PsiTenantMeta next = entry;
  clear_claim(next);

  if (!entry.sealed()) {
    if (auto released = report("/api/tenant/release", tenant_body(id), account->token); !released) {
      return std::unexpected(released.error());
    }
    // The update is applied to the entry as stored at that moment, not to the copy read before.
    auto saved = psiUpdateEntry(data_dir, id, [](PsiTenantMeta& now) -> Status {
      clear_claim(now);
      return {};
    });
    if (!saved) {
      // The saving's own failure and a missing entry are told as they are.
      const Error& why = saved.error();
      if (why.kind == ErrorKind::storage || why.kind == ErrorKind::not_found) return std::unexpected(why);
      return fail(ErrorKind::storage, "保存配置失败: " + why.message);
    }
    return {};
  }

  // The open book is closed first, which seals its working copy back: the
  // stored file then holds every change. When that fails the book stays open
  // on its working copy and nothing is released.
  if (psiCurrentTenantID() == id) {
    if (auto closed = psiCloseCurrentDB(); !closed) {
      return fail(ErrorKind::storage, "解密数据库失败: 重新加密失败: " + closed.error().message);
    }
  }
  kill_point("release-closed");
  // A salt that does not decode means the key cannot be derived, so nothing is unsealed.
  auto salt = hex_decode(entry.enc_salt);
  if (!salt) return fail(ErrorKind::storage, "加密元数据损坏");
  const Bytes key = derive_book_key(password, *salt);
  const fs::path stored = book_file_path(data_dir, entry);
  const fs::path side = side_file_path(stored);
  if (auto plain = decryptDBFile(stored, side, key); !plain) {
    remove_side(side);
    // The unsealing's kind is kept, so a wrong key or damaged file stays invalid_input and can be
    // told apart by is_wrong_key_failure.
    return fail(plain.error().kind, "解密数据库失败: " + plain.error().message);
  }
  (void)clearEmbeddedOwner(side);
  remove_journal_files(side);
  // The plain copy is flushed to disk before the service is told, so the swap that follows has a
  // complete file.
  if (auto synced = platform::sync_file(side); !synced) {
    remove_side(side);
    return fail(ErrorKind::storage, "解密数据库失败: " + synced.error().message);
  }
  kill_point("release-decrypted");

  // The service is told before anything of the book changes: a refusal
  // leaves the book sealed and claimed.
  if (auto released = report("/api/tenant/release", tenant_body(id), account->token); !released) {
    remove_side(side);
    return std::unexpected(released.error());
  }
  kill_point("release-reported");
  // next carries no owner and no seal, so the entry and the plain side file now describe the same
  // book.
  if (auto replaced = replace_book_file(data_dir, id, next); !replaced) return std::unexpected(replaced.error());
  return {};
}

void to_json(Json& j, const CurrentAccount& a) {
  // A signed-out account is written with its id only.
  j = Json{{"account_id", a.account_id}};
  if (!a.signed_in) return;
  j["nickname"] = a.nickname;
  j["phone"] = a.phone;
}

Result<CurrentAccount> current_account() {
  auto account = signed_in();
  // Any failure to reach the account, a missing token included, answers the default, signed-out
  // CurrentAccount, never an error.
  if (!account) return CurrentAccount{};
  const cloud::AuthUser& user = account->user;
  return CurrentAccount{user.id, user.nick_name, user.phone, true};
}

}  // namespace orlu::books
