#include "books/manual_backup.h"

#include <fmt/format.h>

#include "base/files.h"
#include "base/text.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_snapshot.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "platform/private_files.h"

namespace orlu::books {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenABookFirst = "请先打开账套";

enum class Chooser { kOpen, kSave };

// Asks for one file; the chosen path, or the answer to give.
Result<fs::path> choose_file(platform::Dialogs* dialogs, Chooser kind, std::string title,
                             std::string default_name = {}) {
  if (dialogs == nullptr) return fail("对话框错误: 窗口尚未就绪");
  platform::DialogOptions opts;
  opts.title = std::move(title);
  opts.default_filename = std::move(default_name);
  opts.filters.push_back({"SQLite数据库", "*.db"});
  auto chosen = kind == Chooser::kSave ? dialogs->save_file(opts) : dialogs->open_file(opts);
  if (!chosen) return fail("对话框错误: " + chosen.error().message);
  if (chosen->empty()) return fail("已取消");
  return fs::path(*chosen);
}

// The open book with its registry entry, or the answer to give.
struct OpenBook {
  OpenBookRef ref;
  PsiTenantMeta entry;
};

Result<OpenBook> the_open_book(const fs::path& data_dir) {
  OpenBookRef ref = current_book_ref();
  if (!ref.db) return fail(kOpenABookFirst);
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const PsiTenantMeta* entry = cfg->find(ref.tenant_id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "当前账套信息不存在");
  return OpenBook{std::move(ref), *entry};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Writes the backup of `book` to `target`: a sealed snapshot for a sealed
// book; else a snapshot beside the target that then replaces it, so that a
// failure leaves no partial file.
Status write_backup(const fs::path& data_dir, const OpenBook& book, const fs::path& target) {
  if (same_file(target, book_file_path(data_dir, book.entry)) || same_file(target, book.ref.db->path())) {
    return fail(ErrorKind::invalid_input, "不能覆盖正在使用的账套文件");
  }
  if (book.ref.key) return sealed_snapshot(*book.ref.db, *book.ref.key, target);
  // A temporary file of its own beside the target: a file the user has
  // under a similar name is never touched.
  auto reserved = reserve_temp_beside(target);
  if (!reserved) return std::unexpected(reserved.error());
  ScopedFile staged(*reserved);
  ScopedFile unused(fs::path(reserved->string() + ".tmp"));
  ORLU_RETURN_IF_ERROR(sqliteSnapshot(*book.ref.db, staged.path()));
  ORLU_RETURN_IF_ERROR(platform::replace_file(staged.path(), target));
  staged.release();
  return {};
}

// Copies the chosen backup beside the stored file and checks the copy: the
// staged file that then replaces the stored one, or the answer's reason.
Result<fs::path> stage_restore(const fs::path& chosen, const fs::path& stored, const std::optional<Bytes>& key) {
  // Under a name of this process's own, swept at start when it died.
  ScopedFile staged(temp_name_beside(stored));
  ORLU_RETURN_IF_ERROR(platform::copy_file_synced(chosen, staged.path()));
  kill_point("restore-copied");
  if (key) {
    ORLU_RETURN_IF_ERROR(inspect_sealed_book_file(staged.path(), *key));
  } else {
    auto inspected = inspect_book_file(staged.path());
    if (!inspected) return std::unexpected(inspected.error());
    remove_journal_files(staged.path());  // left by looking into it
  }
  fs::path path = staged.path();
  staged.release();
  return path;
}

}  // namespace

std::string backup_file_name(const std::string& book_name, SystemTime t) {
  // Offered in the save dialog: a name only, never a way out of the folder chosen.
  return fmt::format("{}_备份_{}.db", sanitizeFileName(book_name), backup_stamp(t));
}

std::string restored_book_name(const fs::path& file) {
  std::string base = file.filename().string();
  if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  return std::string(cut_utf8(base, 20)) + "(还原)";
}

Result<fs::path> backup_book(const fs::path& data_dir, platform::Dialogs* dialogs) {
  auto book = the_open_book(data_dir);
  if (!book) return std::unexpected(book.error());
  auto target = choose_file(dialogs, Chooser::kSave, "选择备份保存位置", backup_file_name(book->entry.name, now()));
  if (!target) return std::unexpected(target.error());
  if (auto written = write_backup(data_dir, *book, *target); !written) {
    return fail(written.error().kind, "备份失败: " + written.error().message);
  }
  // A sealed book's stored file catches up with the copy just made.
  book->ref = {};
  (void)seal_back_open_book();
  return target;
}

Status restore_book(const fs::path& data_dir, platform::Dialogs* dialogs) {
  auto book = the_open_book(data_dir);
  if (!book) return std::unexpected(book.error());
  auto chosen = choose_file(dialogs, Chooser::kOpen, "选择备份文件");
  if (!chosen) return std::unexpected(chosen.error());
  // No other process may hold the book while its file is replaced.
  auto guard = take_book_exclusively(psiTenantsDir(data_dir), book->ref.tenant_id);
  if (!guard) return std::unexpected(guard.error());

  // The book is not touched until the whole backup sits checked beside it.
  const fs::path stored = book_file_path(data_dir, book->entry);
  auto staged = stage_restore(*chosen, stored, book->ref.key);
  if (!staged) return fail(staged.error().kind, "恢复失败: " + staged.error().message);
  ScopedFile staged_file(*staged);

  const std::int64_t id = book->ref.tenant_id;
  const std::optional<Bytes> key = std::move(book->ref.key);
  book->ref = {};  // the handle must not outlive the close
  if (auto closed = psiCloseCurrentDB(); !closed) {
    return fail(ErrorKind::storage, "恢复失败: 重新加密失败: " + closed.error().message);
  }
  kill_point("restore-closed");
  remove_journal_files(stored);
  if (auto replaced = platform::replace_file(staged_file.path(), stored); !replaced) {
    // The book is opened again as it was, a sealed one with its key.
    (void)reopen_book_file(id, stored, key);
    return fail(ErrorKind::storage, "恢复失败: " + replaced.error().message);
  }
  staged_file.release();
  kill_point("restore-replaced");
  auto reopened = open_book(data_dir, id, "");
  if (!reopened) return fail(reopened.error().error.kind, "恢复后打开失败: " + opening_failure_text(reopened.error()));
  (void)seal_back_open_book();
  return {};
}

Result<PsiTenantMeta> restore_as_new_book(const fs::path& data_dir, platform::Dialogs* dialogs) {
  auto chosen = choose_file(dialogs, Chooser::kOpen, "选择要还原的备份文件");
  if (!chosen) return std::unexpected(chosen.error());
  std::error_code ec;
  if (!fs::exists(*chosen, ec) || fs::is_directory(*chosen, ec)) return fail(ErrorKind::invalid_input, "所选文件无效");
  auto cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());

  // The file is looked into as a private copy, so that nothing is left
  // beside the user's file.
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_restore_"), ".db");
  if (!temp) return fail(ErrorKind::storage, "还原失败: " + temp.error().message);
  ScopedFile copy(*temp);
  if (auto copied = platform::copy_file_synced(*chosen, copy.path()); !copied) {
    return fail(ErrorKind::storage, "还原失败: " + copied.error().message);
  }
  auto company = inspect_book_file(copy.path());
  if (!company) return fail(ErrorKind::invalid_input, kNotRestorable);
  remove_journal_files(copy.path());

  const std::string name = company->empty() ? restored_book_name(*chosen) : *company;
  const fs::path dir = psiTenantsDir(data_dir);
  (void)make_dirs(dir);
  // Held from choosing the number to registering the book, with the
  // registry as it stands now.
  auto held = psiLockConfig(data_dir);
  if (!held) return fail(ErrorKind::storage, "还原失败: " + held.error().message);
  cfg = psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  auto claimed = claim_new_book_file(*cfg, dir, cfg->last_tenant_id + 1,
                                     sanitizeFileName(name).empty() ? std::string("还原账套") : name);
  if (!claimed) return fail(ErrorKind::storage, "还原失败: " + claimed.error().message);
  auto [id, path] = *claimed;
  ScopedFile placed(path);
  if (auto copied = platform::copy_file_synced(copy.path(), path); !copied) {
    return fail(ErrorKind::storage, "还原失败: " + copied.error().message);
  }

  placed.release();  // a failed registry write leaves the file unlisted, as a failed creation does
  return register_new_book(data_dir, *cfg, id, path, {name, "", false});
}

}  // namespace orlu::books
