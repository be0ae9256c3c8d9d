#include "sync/cloud_backup.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_snapshot.h"
#include "books/current_book.h"
#include "books/tenant_registry.h"
#include "cloud/backup_container.h"
#include "cloud/backup_transfer.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "cloud/session.h"
#include "db/database.h"
#include "platform/private_files.h"

namespace orlu::sync {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSignInFirst = "请先登录账号";
constexpr const char* kNotADatabase = "备份内容不是有效的 SQLite 数据库";

// Tables every book of this program has; a restored database lacking one is
// not taken.
constexpr std::array kCoreTables = {"tenant_info",    "product",     "warehouse", "partner",
                                    "purchase_order", "sales_order", "stock"};

struct OpenBook {
  books::OpenBookRef ref;
  books::PsiTenantMeta entry;
};

// The open book's handle, id and key, read together, with its registry entry.
Result<OpenBook> open_book(const char* none_open) {
  books::OpenBookRef ref = books::current_book_ref();
  if (!ref.db) return fail(none_open);
  return OpenBook{std::move(ref), {}};
}

Status find_entry(const fs::path& data_dir, OpenBook& book) {
  auto cfg = books::psiLoadConfig(data_dir);
  if (!cfg) return std::unexpected(cfg.error());
  const books::PsiTenantMeta* entry = cfg->find(book.ref.tenant_id);
  if (entry == nullptr) return fail(ErrorKind::not_found, "当前账套信息不存在");
  book.entry = *entry;
  return {};
}

// A consistent snapshot of the open database, read into memory; the private
// file it passes through is removed on every way out.
Result<std::string> snapshot_bytes(db::Queryer& db) {
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_cloud_"), ".db");
  if (!temp) return std::unexpected(temp.error());
  books::ScopedFile file(*temp);
  ORLU_RETURN_IF_ERROR(books::sqliteSnapshot(db, file.path()));
  books::kill_point("cloud-snapshot");
  return read_file(file.path());
}

bool has_core_tables(const fs::path& path) {
  auto db = db::Database::open_read_only(path.string());
  if (!db) return false;
  bool all = true;
  for (const char* table : kCoreTables) {
    auto row = (*db)->QueryRow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (!row || !*row) {
      all = false;
      break;
    }
  }
  (*db)->close();
  return all;
}

// The restored database decompressed from `zipped` into a private file as
// it comes, never held whole, and checked: it starts as SQLite, opens,
// passes the quick check and holds the core tables. A stream that does not
// start as SQLite is not decompressed further.
Result<fs::path> check_restored(std::string_view zipped) {
  static constexpr std::string_view kSqliteHeader = "SQLite format 3";
  auto temp = platform::make_private_temp_file(prefix_with_process("psi_cloud_restore_"), ".db");
  if (!temp) return fail("写入数据库失败: " + temp.error().message);
  books::ScopedFile file(*temp);
  auto writer = platform::PieceWriter::create(file.path());
  if (!writer) return fail("写入数据库失败: " + writer.error().message);
  std::string head;        // the first 16 bytes, to check before writing
  bool written_ok = true;  // false once a write failed
  bool foreign = false;    // the stream does not start as SQLite
  auto inflated = cloud::bkGunzipEach(zipped, [&](std::string_view piece) -> Status {
    if (head.size() < 16) {
      const std::size_t take = std::min<std::size_t>(16 - head.size(), piece.size());
      head.append(piece.substr(0, take));
      if (head.size() < 16) return {};
      if (std::string_view(head).substr(0, kSqliteHeader.size()) != kSqliteHeader) {
        foreign = true;
        return fail(kNotADatabase);
      }
      if (auto w = writer->write(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()); !w) {
        written_ok = false;
        return w;
      }
      piece.remove_prefix(take);
    }
    if (piece.empty()) return {};
    auto w = writer->write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    if (!w) written_ok = false;
    return w;
  });
  if (foreign) return fail(kNotADatabase);
  if (!written_ok) return fail("写入数据库失败: " + inflated.error().message);
  if (!inflated) return fail(ErrorKind::invalid_input, "解压失败: " + inflated.error().message);
  if (head.size() < 16) return fail(kNotADatabase);
  if (auto flushed = writer->finish(); !flushed) return fail("写入数据库失败: " + flushed.error().message);
  bool sound = books::inspect_book_file(file.path()).has_value() && has_core_tables(file.path());
  books::remove_journal_files(file.path());  // left by looking into it
  if (!sound) return fail(kNotADatabase);
  fs::path path = file.path();
  file.release();
  return path;
}

// The restored database staged beside the stored file in the form the
// stored file has (sealed under the book's key for a sealed book).
Result<fs::path> stage_beside(const fs::path& plain, const fs::path& stored, const std::optional<books::Bytes>& key) {
  // A name of this process's own beside the stored file, so that a start
  // after a crash can tell a leftover of a dead process.
  books::ScopedFile staged(temp_name_beside(stored));
  std::error_code ignored;
  if (key) {
    ORLU_RETURN_IF_ERROR(books::encryptDBFile(plain, staged.path(), *key));
  } else {
    ORLU_RETURN_IF_ERROR(platform::copy_file_synced(plain, staged.path()));
    fs::permissions(staged.path(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ignored);
  }
  fs::path path = staged.path();
  staged.release();
  return path;
}

Result<std::string> signed_in_token() {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  return token;
}

// The `data` of the service's answer to a signed-in GET of `path`.
Result<Json> signed_in_get(std::string_view path) {
  auto token = signed_in_token();
  if (!token) return std::unexpected(token.error());
  auto reply = cloud::authGet(cloud::cloud_url(path), *token);
  if (!reply) return fail(reply.error().kind, "网络连接失败：" + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return std::move(reply->data);
}

}  // namespace

std::string cloud_backup_file_name(const std::string& book_name, SystemTime t) {
  return fmt::format("{}_{}.vmbk", books::sanitizeFileName(book_name), books::backup_stamp(t));
}

Result<CloudBackupMade> cloud_backup(const fs::path& data_dir, const std::string& pass_phrase,
                                     const std::string& remark) {
  auto book = open_book("请先打开账套");
  if (!book) return std::unexpected(book.error());
  if (pass_phrase.size() < kMinPassPhraseBytes) {
    return fail(ErrorKind::invalid_input, "加密口令长度不能少于 8 位（建议同时含字母与数字）");
  }
  auto token = signed_in_token();
  if (!token) return std::unexpected(token.error());
  ORLU_RETURN_IF_ERROR(find_entry(data_dir, *book));

  // A snapshot as of one moment, whether the book runs on its stored file or
  // on a sealed book's working copy.
  auto database = snapshot_bytes(*book->ref.db);
  book->ref = {};
  if (!database) return fail(ErrorKind::storage, "读取数据库失败: " + database.error().message);
  auto zipped = cloud::bkGzip(*database);
  if (!zipped) return fail("压缩失败: " + zipped.error().message);
  auto container = cloud::bkEncrypt(*zipped, pass_phrase);
  if (!container) return fail("加密失败: " + container.error().message);
  const std::size_t raw_size = database->size();
  const std::size_t encoded_size = container->size();
  zipped = std::string();
  database = std::string();

  auto reply = cloud::uploadBackup(*token, book->entry.name, remark, cloud_backup_file_name(book->entry.name, now()),
                                   *container);
  if (!reply) return fail(reply.error().kind, "上传失败: " + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return CloudBackupMade{book->entry.name, {raw_size, encoded_size}};
}

Result<std::optional<std::vector<PsiCloudBackupItem>>> cloud_backup_list() {
  auto data = signed_in_get("/api/backup/list");
  if (!data) return std::unexpected(data.error());
  if (data->is_null()) return std::nullopt;
  constexpr const char* kUnreadable = "解析备份列表失败";
  if (!data->is_array()) return fail(ErrorKind::remote, kUnreadable);
  std::vector<PsiCloudBackupItem> items;
  for (const auto& row : *data) {
    auto item = cloud::read_strict<PsiCloudBackupItem>(row);
    if (!item) return fail(ErrorKind::remote, kUnreadable);
    items.push_back(std::move(*item));
  }
  return items;
}

Result<Json> cloud_backup_status() {
  auto data = signed_in_get("/api/backup/status");
  if (!data) return std::unexpected(data.error());
  if (!data->is_null() && !data->is_object()) return fail(ErrorKind::remote, "解析状态失败");
  return data;
}

Result<std::string> cloud_backup_download(std::int64_t backup_id, const std::string& file_name,
                                          platform::Dialogs* dialogs) {
  auto token = signed_in_token();
  if (!token) return std::unexpected(token.error());
  platform::DialogOptions ask;
  ask.title = "选择备份保存位置";
  ask.default_filename = !file_name.empty() ? books::sanitizeFileName(file_name)
                                            : fmt::format("云备份_{}_{}.vmbk", backup_id, books::backup_stamp(now()));
  ask.filters.push_back({"Orlu加密备份", "*.vmbk"});
  if (dialogs == nullptr) return fail("对话框错误: 窗口尚未就绪");
  auto chosen = dialogs->save_file(ask);
  if (!chosen) return fail("对话框错误: " + chosen.error().message);
  if (chosen->empty()) return fail("已取消");

  // Written as it arrives, through a file beside the chosen one that takes
  // its name only once the whole container is there: a failure leaves no
  // half container under the chosen name.
  bool write_failed = false;
  auto saved = write_file_by_pieces(*chosen, [&](const FilePiece& put) -> Status {
    return cloud::fetchBackupFileTo(*token, cloud::kBackupDownloadPrefix, static_cast<std::uint64_t>(backup_id),
                                    [&](std::string_view bytes) {
                                      write_failed = !put(bytes);
                                      return !write_failed;
                                    });
  });
  if (!saved) {
    if (write_failed) return fail(ErrorKind::storage, "保存失败: " + saved.error().message);
    return fail(saved.error().kind, "下载失败: " + saved.error().message);
  }
  return *chosen;
}

Status cloud_restore(const fs::path& data_dir, std::int64_t backup_id, const std::string& pass_phrase) {
  auto book = open_book("请先打开要恢复的账套");
  if (!book) return std::unexpected(book.error());
  auto token = signed_in_token();
  if (!token) return std::unexpected(token.error());
  ORLU_RETURN_IF_ERROR(find_entry(data_dir, *book));

  // No other process (a point-of-sale window) may hold the book while its
  // file is replaced: refused before anything is fetched or changed.
  auto guard =
      books::take_book_exclusively(books::psiTenantsDir(data_dir), book->ref.tenant_id, books::kBookHeldElsewhere);
  if (!guard) return std::unexpected(guard.error());

  auto container = cloud::fetchBackupFile(*token, cloud::kBackupRestorePrefix, static_cast<std::uint64_t>(backup_id));
  if (!container) return fail(container.error().kind, "下载失败: " + container.error().message);
  auto zipped = cloud::bkDecrypt(*container, pass_phrase);
  if (!zipped) return std::unexpected(zipped.error());
  container = std::string();

  // Nothing of the book is touched until the restored database has been
  // checked and staged beside the stored file in the stored file's form.
  auto checked = check_restored(*zipped);
  zipped = std::string();
  if (!checked) return std::unexpected(checked.error());
  books::ScopedFile plain(*checked);
  const fs::path stored = books::book_file_path(data_dir, book->entry);
  const std::optional<books::Bytes> key = book->ref.key;
  auto staged = stage_beside(plain.path(), stored, key);
  if (!staged) return fail(ErrorKind::storage, "写入数据库失败: " + staged.error().message);
  books::ScopedFile staged_file(*staged);

  const std::int64_t id = book->ref.tenant_id;
  book->ref = {};  // the handle must not outlive the close
  if (auto closed = books::psiCloseCurrentDB(); !closed) {
    return fail(ErrorKind::storage, "写入数据库失败: 重新加密失败: " + closed.error().message);
  }
  books::remove_journal_files(stored);
  if (auto replaced = platform::replace_file(staged_file.path(), stored); !replaced) {
    (void)books::reopen_book_file(id, stored, key);
    return fail(ErrorKind::storage, "写入数据库失败: " + replaced.error().message);
  }
  staged_file.release();
  auto reopened = key ? books::open_book_with_key(data_dir, id, *key) : books::open_book(data_dir, id, "");
  if (!reopened) {
    return fail(reopened.error().error.kind, "恢复后打开失败: " + books::opening_failure_text(reopened.error()));
  }
  return {};
}

Result<cloud::ServiceReply> cloud_backup_delete(std::int64_t backup_id) {
  auto token = signed_in_token();
  if (!token) return std::unexpected(token.error());
  auto reply = cloud::authDelete(cloud::cloud_url(fmt::format("/api/backup/{}", backup_id)), *token);
  if (!reply) return fail(reply.error().kind, "网络连接失败：" + cloud::failure_cause(reply.error()));
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  // The reply's data is not passed on.
  return cloud::ServiceReply{std::move(reply->message), nullptr};
}

}  // namespace orlu::sync
