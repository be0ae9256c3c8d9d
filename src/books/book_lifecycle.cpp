#include "books/book_lifecycle.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string_view>

#include "base/app_log.h"
#include "base/files.h"
#include "base/hex.h"
#include "base/tasks.h"
#include "base/text.h"
#include "books/book_lock.h"
#include "books/book_recovery.h"
#include "books/book_schema.h"
#include "books/clean_close.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "cloud/auth.h"
#include "cloud/session.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

std::atomic<void (*)()> after_open_task{nullptr};

// Writes "<end line> 用时 %.2fs" to the log when it goes away.
class TimedLog {
 public:
  explicit TimedLog(std::string end_line) : end_line_(std::move(end_line)), start_(std::chrono::steady_clock::now()) {}
  ~TimedLog() {
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    psiLog("{} 用时 {:.2f}s", end_line_, took.count());
  }
  TimedLog(const TimedLog&) = delete;
  TimedLog& operator=(const TimedLog&) = delete;

 private:
  std::string end_line_;
  std::chrono::steady_clock::time_point start_;
};

struct OpenedFile {
  std::shared_ptr<db::Database> db;
  std::optional<SealedBook> sealed;
  std::optional<BookHold> plain_lock;
};

constexpr const char* kNotABook = "打开数据库失败: 不是有效的账套数据库";
constexpr const char* kDamagedBook = "打开数据库失败: 账套数据库已损坏";
constexpr const char* kRenameMissingFile = "重命名失败: 账套数据库文件不存在，请先恢复或删除该账套";

// Whether the file begins as an SQLite database does; an empty file, which
// SQLite would take for a new database, is none.
bool looks_like_database(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[16] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::string_view(head, sizeof head) == std::string_view("SQLite format 3\0", 16);
}

// Opens a book's database; `check_whole` reads the whole file for damage
// first (a book this program closed cleanly and nothing changed since is
// spared that).
Result<std::shared_ptr<db::Database>> open_database(const fs::path& path, bool check_whole) {
  if (!looks_like_database(path)) return fail(kNotABook);
  auto db = db::Database::open(path.string());
  if (!db) return fail("打开数据库失败: " + db.error().message);
  // A damaged file is refused before anything is written to it.
  if (check_whole) {
    auto checked = (*db)->QueryRow("PRAGMA quick_check(1)");
    if (!checked || !*checked || (*checked)->get_text(0) != "ok") {
      (*db)->close();
      return fail(kDamagedBook);
    }
  }
  auto ping = (*db)->QueryRow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tenant_info'");
  if (!ping) {
    (*db)->close();
    return fail("连接数据库失败: " + ping.error().message);
  }
  if (!*ping) {
    (*db)->close();
    return fail(kNotABook);
  }
  return db;
}

void remove_working_copy(const fs::path& working) {
  std::error_code ignored;
  fs::remove(working, ignored);
  remove_journal_files(working);
}

// The answer for a failed unsealing: a wrong password (or a damaged file)
// only when the content did not authenticate; else the real cause.
std::string unseal_failure(const Error& e) {
  if (is_wrong_key_failure(e)) {
    return "解密失败（密码错误或文件损坏）";
  }
  return "打开数据库失败: " + e.message;
}

// Takes the book exclusively and decrypts its sealed file into a new
// working copy, recorded beside the book's lock, which the database then
// opens.
Result<OpenedFile> open_sealed_file(std::int64_t id, const fs::path& stored, const Bytes& key) {
  auto lock = BookHold::take_past_brief_holds(stored.parent_path(), id, true);
  if (!lock) return fail("打开数据库失败: " + lock.error().message);
  if (!*lock) return fail(kSealedBookInUse);
  const bool clean = take_clean_close(stored.parent_path(), id, stored);
  auto working = platform::make_private_temp_file(prefix_with_process(kWorkingCopyPrefix), ".db");
  if (!working) return fail("创建临时文件失败: " + working.error().message);
  kill_point("working-made");
  const fs::path books_dir = stored.parent_path();
  if (auto recorded = write_working_record(books_dir, id, {*working, {key}, false}); !recorded) {
    remove_working_copy(*working);
    return fail("创建临时文件失败: " + recorded.error().message);
  }
  kill_point("working-recorded");
  auto drop = [&] {
    remove_working_copy(*working);
    remove_working_record(books_dir, id);
  };
  if (auto plain = decryptDBFile(stored, *working, key); !plain) {
    drop();
    return fail(unseal_failure(plain.error()));
  }
  kill_point("working-decrypted");
  if (auto recorded = write_working_record(books_dir, id, {*working, {key}, true}); !recorded) {
    drop();
    return fail("创建临时文件失败: " + recorded.error().message);
  }
  kill_point("working-ready");
  auto db = open_database(*working, !clean);
  if (!db) {
    drop();
    return std::unexpected(db.error());
  }
  return OpenedFile{*db, SealedBook{key, stored, *working, std::move(**lock), {}}, std::nullopt};
}

Result<OpenedFile> open_book_file(std::int64_t id, const fs::path& path, const std::optional<Bytes>& key) {
  if (key) return open_sealed_file(id, path, *key);
  auto lock = BookHold::take_past_brief_holds(path.parent_path(), id, false);
  if (!lock) return fail("打开数据库失败: " + lock.error().message);
  if (!*lock) return fail(kSealedBookInUse);
  auto db = open_database(path, !take_clean_close(path.parent_path(), id, path));
  if (!db) return std::unexpected(db.error());
  return OpenedFile{*db, std::nullopt, std::move(**lock)};
}

void publish(std::int64_t id, OpenedFile opened) {
  if (opened.sealed) {
    publish_current_book(id, std::move(opened.db), std::move(*opened.sealed));
  } else if (opened.plain_lock) {
    publish_current_book(id, std::move(opened.db), std::move(*opened.plain_lock));
  } else {
    publish_current_book(id, std::move(opened.db));
  }
}

// Closes the open book; a failed sealing back is the answer's reason, and
// the book then stays open.
Status close_open_book() {
  if (auto closed = psiCloseCurrentDB(); !closed) return fail("重新加密失败: " + closed.error().message);
  return {};
}

std::unexpected<OpenFailure> refusal(Error e) { return std::unexpected(OpenFailure{std::move(e), {}}); }
std::unexpected<OpenFailure> refusal(ErrorKind kind, std::string message) {
  return refusal(Error{std::move(message), {}, false, kind});
}

// The identity check of a claimed book; the refusal when opening must stop.
std::optional<OpenFailure> refuse_claimed(const PsiTenantMeta& entry) {
  auto locked = [&](std::string message) {
    return OpenFailure{Error{std::move(message), {}, false, ErrorKind::refused}, entry.owner_nickname};
  };
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return locked(fmt::format("该账套已被「{}」认领，请登录对应账号后打开", entry.owner_nickname));
  auto account = cloud::getCurrentUser(token);
  if (!account) {
    // Offline or refused: the account of the last login stands in.
    std::int64_t last = cloud::loadSessionMeta().last_user_id;
    if (last < 1 || last != entry.owner_account_id) {
      return locked(fmt::format("该账套已被「{}」认领，当前离线且本地账号不匹配，无法验证身份（{}）",
                                entry.owner_nickname, account.error().message));
    }
    return std::nullopt;
  }
  if (account->id != entry.owner_account_id) {
    return locked(fmt::format("该账套已被「{}」认领，当前账号无权打开", entry.owner_nickname));
  }
  return std::nullopt;
}

// The key of a sealed book from its password; an answer when it cannot be had.
Result<Bytes> sealed_book_key(const PsiTenantMeta& entry, const std::string& password) {
  if (password.empty()) return fail("该账套已加密，请输入密码");
  auto salt = hex_decode(entry.enc_salt);
  if (!salt) return fail("加密元数据损坏");
  return derive_book_key(password, *salt);
}

OpenOutcome open_tenant(const fs::path& data_dir, std::int64_t id, const std::string& password,
                        const std::optional<Bytes>& known_key = std::nullopt) {
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return refusal(cfg.error());
  const PsiTenantMeta* found = cfg->find(id);
  if (found == nullptr) return refusal(ErrorKind::not_found, "账套不存在");
  PsiTenantMeta entry = *found;
  if (entry.owner_account_id > 0) {
    if (auto refused = refuse_claimed(entry)) return std::unexpected(std::move(*refused));
  }
  fs::path path = book_file_path(data_dir, entry);
  std::error_code ec;
  if (!fs::exists(path, ec) && entry.pending.is_null()) return refusal(ErrorKind::not_found, "数据库文件不存在");

  // A book whose sealing back fails stays open: nothing else is opened then.
  if (auto closed = close_open_book(); !closed) return refusal(closed.error());
  // From here on a failure leaves no book open.
  std::optional<Bytes> key;
  if (entry.sealed() && known_key) {
    key = *known_key;
  } else if (entry.sealed()) {
    auto derived = sealed_book_key(entry, password);
    if (!derived) return refusal(derived.error());
    key = std::move(*derived);
  }
  // A change or a working copy that a crash interrupted is finished first;
  // the entry may then have changed (a new key or none).
  if (auto recovered = recover_book(data_dir, id, key); !recovered) {
    // Only the password of the book fits a copy whose keys were not kept.
    if (recovered.error().kind == ErrorKind::invalid_input && key) {
      return refusal(ErrorKind::invalid_input, "解密失败（密码错误或文件损坏）");
    }
    return refusal(recovered.error().kind, "打开数据库失败: " + recovered.error().message);
  }
  if (auto again = psiLoadConfig(data_dir); again && again->find(id) != nullptr) {
    const bool was_sealed = entry.sealed();
    const std::string salt = entry.enc_salt;
    entry = *again->find(id);
    path = book_file_path(data_dir, entry);
    if (entry.sealed() != was_sealed || entry.enc_salt != salt) {
      key.reset();
      if (entry.sealed()) {
        auto derived = sealed_book_key(entry, password);
        if (!derived) return refusal(derived.error());
        key = std::move(*derived);
      }
    }
  }
  if (!fs::exists(path, ec)) return refusal(ErrorKind::not_found, "数据库文件不存在");
  auto opened = open_book_file(id, path, key);
  if (!opened) return refusal(opened.error());

  set_current_industry(entry.industry_type);
  migrate_when_needed(*opened->db, entry.industry_type.empty() ? "general" : entry.industry_type);
  // A book whose core tables are still missing after the migrations cannot be used.
  if (auto core = opened->db->QueryRow("SELECT 1 FROM product LIMIT 1"); !core) {
    OpenedFile failed = std::move(*opened);
    failed.db->close();
    if (failed.sealed) {
      remove_working_copy(failed.sealed->working_path);
      remove_working_record(path.parent_path(), id);
    }
    return refusal(ErrorKind::storage, "打开数据库失败: 数据库升级失败: " + core.error().message);
  }
  publish(id, std::move(*opened));

  entry.last_opened = registry_timestamp();
  auto stamped = psiUpdateEntry(data_dir, id, [&](PsiTenantMeta& stored) -> Status {
    stored.last_opened = entry.last_opened;
    return {};
  });
  if (stamped) entry = *stamped;
  if (auto task = after_open_task.load()) process_tasks().spawn(task);
  return entry;
}

}  // namespace

Result<BookListing> list_books(const fs::path& data_dir) {
  TimedLog timed("[ListTenants]");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  bool cleared = false;
  for (auto& t : cfg->tenants) {
    if (!t.remembered_pwd.empty()) {
      t.remembered_pwd.clear();
      cleared = true;
    }
  }
  if (cleared) {
    (void)psiUpdateConfig(data_dir, [](PsiTenantsConfig& now) -> Status {
      for (auto& t : now.tenants) t.remembered_pwd.clear();
      return {};
    });
  }
  BookListing listing;
  listing.tenants = std::move(cfg->tenants);
  for (auto& t : listing.tenants) {
    std::error_code ec;
    t.missing = !fs::exists(book_file_path(data_dir, t), ec);
  }
  if (std::string token = cloud::loadSessionLocal(); !token.empty()) {
    if (auto account = cloud::getCurrentUser(token)) listing.current_account_id = account->id;
  }
  return listing;
}

Result<PsiTenantMeta> create_book(const fs::path& data_dir, const NewBook& book) {
  // Held from choosing the number to registering the book, so that no other
  // process gives out the same number meanwhile.
  auto held = psiLockConfig(data_dir);
  if (!held) return fail("创建数据库失败: " + held.error().message);
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  fs::path dir = psiTenantsDir(data_dir);
  (void)make_dirs(dir);
  auto claimed = claim_new_book_file(*cfg, dir, cfg->last_tenant_id + 1, book.name);
  if (!claimed) return fail("创建数据库失败: " + claimed.error().message);
  auto [id, path] = *claimed;
  remove_journal_files(path);  // left by an earlier failed creation
  if (auto made = psiInitDatabase(path.string(), book.name, book.industry_type); !made) {
    std::error_code ignored;
    fs::remove(path, ignored);
    remove_journal_files(path);
    return fail("创建数据库失败: " + made.error().message);
  }
  return register_new_book(data_dir, *cfg, id, path, book);
}

Result<PsiTenantMeta> register_new_book(const fs::path& data_dir, PsiTenantsConfig& cfg, std::int64_t id,
                                        const fs::path& path, const NewBook& book) {
  PsiTenantMeta entry;
  entry.id = id;
  entry.code = fmt::format("{:03d}", id);
  entry.name = book.name;
  entry.db_file = path.filename().string();
  entry.industry_type = book.industry_type;
  entry.created_at = registry_timestamp();
  entry.last_opened = entry.created_at;
  entry.is_trial = book.is_trial;
  cfg.last_tenant_id = id;
  cfg.tenants.push_back(entry);
  if (auto saved = psiSaveConfig(data_dir, cfg); !saved) return fail("保存配置失败: " + saved.error().message);
  return entry;
}

Result<PsiTenantMeta> create_named_book(const fs::path& data_dir, const PsiCreateTenantReq& req) {
  if (req.company_name.empty()) return fail(ErrorKind::invalid_input, "公司名称不能为空");
  return create_book(data_dir, {req.company_name, req.industry_type.empty() ? "general" : req.industry_type});
}

OpenOutcome open_book(const fs::path& data_dir, std::int64_t id, const std::string& password) {
  psiLog("[OpenTenant] 开始 id={}", id);
  TimedLog timed(fmt::format("[OpenTenant] 结束 id={}", id));
  return open_tenant(data_dir, id, password);
}

OpenOutcome open_book_with_key(const fs::path& data_dir, std::int64_t id, const Bytes& key) {
  return open_tenant(data_dir, id, "", key);
}

std::string opening_failure_text(const OpenFailure& failure) { return user_text(failure.error); }

Result<PsiTenantMeta> current_book_entry(const fs::path& data_dir) {
  std::int64_t id = psiCurrentTenantID();
  if (id == 0) return fail("未打开账套");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  return *entry;
}

Result<RenamedBook> rename_book(const fs::path& data_dir, std::int64_t id, const std::string& new_name) {
  std::string name = trim_space(new_name);
  if (name.empty()) return fail(ErrorKind::invalid_input, "账套名称不能为空");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  if (name == entry->name) return RenamedBook{*entry, false};

  // The new name is written into the entry as it stands in the registry
  // then, so that a change another process made meanwhile stays.
  auto rename_entry = [&](const std::string& db_file) {
    return psiUpdateEntry(data_dir, id, [&](PsiTenantMeta& now) -> Status {
      now.db_file = db_file;
      now.name = name;
      // A change of the file still to be finished brings the new name along.
      if (now.pending.is_object() && now.pending.contains("entry") && now.pending["entry"].is_object()) {
        now.pending["entry"]["name"] = name;
      }
      return {};
    });
  };
  std::error_code ec;
  fs::path from = book_file_path(data_dir, *entry);
  if (!fs::exists(from, ec) && entry->pending.is_null()) return fail(ErrorKind::not_found, kRenameMissingFile);
  std::string new_file = book_file_name(entry->code, name);
  if (new_file == entry->db_file) {
    auto renamed = rename_entry(entry->db_file);
    if (!renamed) return std::unexpected(renamed.error());
    return RenamedBook{*renamed, true};
  }
  fs::path to = psiTenantsDir(data_dir) / new_file;
  // Another file under the new name is never overwritten.
  if (fs::exists(to, ec)) return fail(ErrorKind::conflict, "重命名数据库文件失败: " + to.string() + " 已存在");
  // No other process may hold the book while its file moves.
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), id);
  if (!guard) return std::unexpected(guard.error());
  bool was_open = psiCurrentTenantID() == id;
  std::optional<Bytes> key = was_open ? current_sealed_key() : std::nullopt;
  if (was_open) {
    ORLU_RETURN_IF_ERROR(close_open_book());
  } else if (auto recovered = recover_book(data_dir, id); !recovered) {
    return fail(recovered.error().kind, "重命名数据库文件失败: " + recovered.error().message);
  }
  // A finished change may have given the book another file name.
  if (auto again = psiLoadConfig(data_dir); again && again->find(id) != nullptr) {
    from = book_file_path(data_dir, *again->find(id));
  }
  if (!fs::exists(from, ec)) {
    if (was_open) (void)reopen_book_file(id, from, key);
    return fail(ErrorKind::not_found, kRenameMissingFile);
  }
  if (rename_file(from, to) != 0) {
    std::error_code why(errno, std::generic_category());
    if (was_open) (void)reopen_book_file(id, from, key);
    return fail(ErrorKind::storage, "重命名数据库文件失败: " + fs_error_text("rename", from, why));
  }
  sync_parent_dir(to);
  fs::rename(wal_path(from), wal_path(to), ec);
  fs::rename(shm_path(from), shm_path(to), ec);
  auto renamed = rename_entry(new_file);
  if (!renamed) {
    // The file goes back under the name the registry still gives.
    fs::rename(to, from, ec);
    fs::rename(wal_path(to), wal_path(from), ec);
    fs::rename(shm_path(to), shm_path(from), ec);
    if (was_open) (void)reopen_book_file(id, from, key);
    return std::unexpected(renamed.error());
  }
  if (was_open) (void)reopen_book_file(id, to, key);
  return RenamedBook{*renamed, true};
}

Status delete_book(const fs::path& data_dir, std::int64_t id) {
  {
    auto cfg = psiLoadConfig(data_dir);
    if (!cfg) return std::unexpected(cfg.error());
    if (cfg->find(id) == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  }
  // No other process may hold the book while it goes away.
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), id);
  if (!guard) return std::unexpected(guard.error());
  if (psiCurrentTenantID() == id) ORLU_RETURN_IF_ERROR(close_open_book());
  // The entry is read and removed under the registry's lock: the file that
  // goes is the one the registry names then, even when another process
  // renamed the book just before.
  auto registry = psiLockConfig(data_dir);
  if (!registry) return std::unexpected(registry.error());
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "账套不存在");
  fs::path path = book_file_path(data_dir, *entry);
  std::error_code ignored;
  fs::remove(path, ignored);
  remove_journal_files(path);
  fs::remove(fs::path(path.string() + ".next"), ignored);
  // A working copy a crash left goes with the book.
  if (auto record = read_working_record(psiTenantsDir(data_dir), id)) remove_working_copy(record->working);
  remove_working_record(psiTenantsDir(data_dir), id);
  fs::remove(clean_close_record_path(psiTenantsDir(data_dir), id), ignored);
  auto removed = psiUpdateConfig(data_dir, [id](PsiTenantsConfig& now) -> Status {
    std::erase_if(now.tenants, [id](const PsiTenantMeta& t) { return t.id == id; });
    return {};
  });
  return removed;
}

Result<std::pair<std::int64_t, fs::path>> claim_new_book_file(const PsiTenantsConfig& cfg, const fs::path& dir,
                                                              std::int64_t id, const std::string& name) {
  for (int attempt = 0; attempt < 1000; ++attempt, ++id) {
    bool listed = false;
    for (const auto& t : cfg.tenants) listed = listed || t.id == id;
    if (listed) continue;
    fs::path path = dir / book_file_name(fmt::format("{:03d}", id), name);
    auto created = platform::create_new_file(path);
    if (!created) return std::unexpected(created.error());
    if (*created) return std::pair{id, path};
  }
  return fail("没有可用的账套文件名");
}

Status reopen_book_file(std::int64_t id, const fs::path& path, const std::optional<Bytes>& key) {
  auto opened = open_book_file(id, path, key);
  if (!opened) return std::unexpected(opened.error());
  publish(id, std::move(*opened));
  return {};
}

void set_after_open_task(void (*task)()) { after_open_task.store(task); }

}  // namespace orlu::books
