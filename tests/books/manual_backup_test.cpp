// Manual backups of the open book, restoring it from a backup and
// registering a backup as a new book, through scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/manual_backup.h"
#include "books/sealed_file.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"
#include "test_support.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::json_of;
using orlu::testing::succeeded;
using orlu::testing::write_text;

// An operation of this file told by its failure alone.
using Operation = Status (*)(const fs::path&, platform::Dialogs*);

// Keeps only the error of an operation that returns a value, so backup_book and
// restore_as_new_book fit the Operation signature that restore_book already has.
template <auto Op>
Status status_of(const fs::path& data_dir, platform::Dialogs* dialogs) {
  auto r = Op(data_dir, dialogs);
  if (!r) return std::unexpected(r.error());
  return {};
}

constexpr Operation kBackup = &status_of<&backup_book>;
constexpr Operation kRestore = &restore_book;
constexpr Operation kRestoreAsNew = &status_of<&restore_as_new_book>;

class ManualBackupTest : public BookRegistryTest {
 protected:
  // The probe table is made only if missing, so a book restored from a backup that already has it
  // still works.
  std::int64_t open_new(const std::string& name) {
    auto made = create(name);
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    exec("CREATE TABLE IF NOT EXISTS probe (x TEXT)");
    return made.id;
  }
  fs::path out(const std::string& name) { return tmp_dir() / name; }
  // Runs `op` with `answer` as the file the dialog gives; its outcome.
  template <class Op>
  auto run(Op op, const fs::path& answer) {
    // Queues the answer before the call, so the operation's one dialog gets `answer`.
    dialogs_.push_answer({answer.string()});
    return op(data_dir(), &dialogs_);
  }
  std::size_t book_count() { return list_books(data_dir())->tenants.size(); }
  platform::ScriptedDialogs dialogs_;
};

// With no open book, backup and restore fail before any dialog is shown, so asked() stays empty.
// With a book open, an empty answer is a cancel. The book (id 1, the first one made) and the
// registry stay as they were. A null Dialogs pointer is reported as a dialog error.
TEST_F(ManualBackupTest, NoOpenBookAndCancelledDialogsChangeNothing) {
  for (Operation op : {kBackup, kRestore}) {
    auto r = op(data_dir(), &dialogs_);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "请先打开账套");
  }
  EXPECT_TRUE(dialogs_.asked().empty());

  open_new("测试");
  exec("INSERT INTO probe VALUES ('kept')");
  for (Operation op : {kBackup, kRestore, kRestoreAsNew}) {
    dialogs_.push_answer({});
    auto r = op(data_dir(), &dialogs_);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "已取消");
  }
  EXPECT_EQ(psiCurrentTenantID(), 1);
  EXPECT_EQ(query_text("SELECT x FROM probe"), "kept");
  EXPECT_EQ(book_count(), 1u);
  EXPECT_EQ(error_text(backup_book(data_dir(), nullptr)), "对话框错误: 窗口尚未就绪");
}

TEST_F(ManualBackupTest, DialogsOfferTheirTitlesFilterAndDefaultName) {
  // The time zone and clock are pinned, so the default backup name, built from the book name and
  // the local time, is the same on every run.
  orlu::testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return std::chrono::system_clock::from_time_t(1772327100); });  // 2026-03-01 09:05:00
  open_new("测试");
  for (Operation op : {kBackup, kRestore, kRestoreAsNew}) {
    dialogs_.push_answer({});
    (void)op(data_dir(), &dialogs_);
  }
  // One dialog per operation, in order: a save dialog for the backup and open dialogs for both
  // restores.
  ASSERT_EQ(dialogs_.asked(), (std::vector<std::string>{"save_file", "open_file", "open_file"}));
  auto opts = dialogs_.asked_options();
  EXPECT_EQ(opts[0].title, "选择备份保存位置");
  EXPECT_EQ(opts[0].default_filename, "测试_备份_20260301_090500.db");
  EXPECT_EQ(opts[1].title, "选择备份文件");
  EXPECT_EQ(opts[2].title, "选择要还原的备份文件");
  for (const auto& o : opts) {
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(o.filters[0].display_name, "SQLite数据库");
    EXPECT_EQ(o.filters[0].pattern, "*.db");
    EXPECT_TRUE(o.default_directory.empty());
  }
  EXPECT_TRUE(opts[1].default_filename.empty());
}

TEST_F(ManualBackupTest, BackupWhileAnotherThreadWritesHoldsEveryCommittedOrder) {
  open_new("测试");
  auto db = psiGetDB();
  ASSERT_TRUE(db);
  std::atomic<int> committed{0};
  std::atomic<bool> stop{false};
  // Each insert is its own transaction. A failed begin or insert is skipped, so `committed` counts
  // only returned commits, up to 5000 or until stop is set.
  std::thread writer([&] {
    for (int i = 0; !stop && i < 5000; ++i) {
      auto tx = (*db)->begin();
      if (!tx) continue;
      if (!tx->Exec("INSERT INTO purchase_order (order_no, order_date) VALUES (?, '2026-03-01')",
                    {"PO" + std::to_string(i)})) {
        continue;
      }
      if (tx->commit()) ++committed;
    }
  });
  while (committed < 50) std::this_thread::yield();
  const int before = committed;
  const fs::path target = out("copy.db");
  auto r = run(backup_book, target);
  const int after = committed;
  stop = true;
  writer.join();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(*r, target);
  const int held = std::stoi(file_text(target, "SELECT count(*) FROM purchase_order"));
  // Every commit counted before the backup started must be in the copy.
  EXPECT_GE(held, before);
  // The writer counts a commit only once it has returned, so one commit may
  // be in the copy and not yet counted.
  EXPECT_LE(held, after + 1);
  // One consistent moment: the orders held are exactly the first ones committed.
  EXPECT_EQ(file_text(target, "SELECT max(id) FROM purchase_order"), std::to_string(held));
  // The copy must pass SQLite's integrity check, and no file named target plus .tmp may remain
  // beside it.
  EXPECT_EQ(file_text(target, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(psiCurrentTenantID(), 1);
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

// A file that is not a database at the target is simply replaced. The open book's own stored file
// (file_of(1)) is refused with the backup's error text, and the book keeps its data.
TEST_F(ManualBackupTest, BackupOverAnExistingFileReplacesItButNeverTheBookItself) {
  open_new("测试");
  exec("INSERT INTO probe VALUES ('live')");
  const fs::path target = out("old.db");
  write_text(target, "an older file");
  ASSERT_TRUE(run(backup_book, target));
  EXPECT_EQ(file_text(target, "SELECT x FROM probe"), "live");

  auto r = run(backup_book, file_of(1));
  EXPECT_FALSE(r);
  EXPECT_EQ(error_text(r), "备份失败: 不能覆盖正在使用的账套文件");
  EXPECT_EQ(query_text("SELECT x FROM probe"), "live");
}

// A file of the user's named target plus .tmp already sits beside the target. For both plain and
// sealed books the backup must leave its content alone, and the folder must end with just those
// two files.
TEST_F(ManualBackupTest, AFileOfTheUserBesideTheTargetIsNeverTouched) {
  for (bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "sealed" : "plain");
    auto made = create(sealed ? "密" : "明");
    if (sealed) seal(made.id, "pw123456");
    ASSERT_TRUE(open_book(data_dir(), made.id, sealed ? "pw123456" : ""));
    const fs::path dir = root() / (sealed ? "out-sealed" : "out-plain");
    fs::create_directories(dir);
    const fs::path target = dir / "备份.db";
    write_text(fs::path(target.string() + ".tmp"), "the user's own file");
    ASSERT_TRUE(run(backup_book, target));
    EXPECT_EQ(*read_file(fs::path(target.string() + ".tmp")), "the user's own file");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"备份.db", "备份.db.tmp"}));
  }
}

TEST_F(ManualBackupTest, RestoreRefusesFilesThatAreNoBookThenReplacesAndReopens) {
  open_new("测试");
  exec("INSERT INTO probe VALUES ('old')");
  const fs::path copy = out("copy.db");
  ASSERT_TRUE(run(backup_book, copy));
  exec("UPDATE probe SET x = 'new'");

  const fs::path junk = out("junk.db");
  write_text(junk, std::string(8192, 'j'));
  const fs::path foreign = out("foreign.db");
  {
    auto o = db::Database::open(foreign.string());
    ASSERT_TRUE(o);
    ASSERT_TRUE((*o)->Exec("CREATE TABLE t (x)"));
    (*o)->close();
  }
  for (const fs::path& bad : {junk, foreign}) {
    auto r = run(restore_book, bad);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "恢复失败: 所选文件不是有效的账套数据库") << bad;
    EXPECT_EQ(psiCurrentTenantID(), 1);
    EXPECT_EQ(query_text("SELECT x FROM probe"), "new");
  }
  auto missing = run(restore_book, out("absent.db"));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(error_text(missing).starts_with("恢复失败: ")) << error_text(missing);
  EXPECT_EQ(psiCurrentTenantID(), 1);

  EXPECT_TRUE(succeeded(run(restore_book, copy)));
  EXPECT_EQ(psiCurrentTenantID(), 1);
  EXPECT_EQ(query_text("SELECT x FROM probe"), "old");
  EXPECT_FALSE(fs::exists(file_of(1).string() + ".restore"));
  EXPECT_FALSE(fs::exists(copy.string() + "-wal"));
}

// A backup of an open sealed book includes changes made since it opened and is sealed under the
// book's key; decrypting it with current_sealed_key shows the row. The decrypted plain copy is
// refused for restore because the book's password cannot unseal it.
TEST_F(ManualBackupTest, SealedBookBackupHoldsChangesSinceOpeningAndRestoresOnlyUnderItsKey) {
  auto made = create("加密");
  seal(made.id, "pw123456");
  ASSERT_TRUE(open_book(data_dir(), made.id, "pw123456"));
  exec("CREATE TABLE probe AS SELECT 'since opening' AS x");
  const fs::path copy = out("sealed.db");
  ASSERT_TRUE(run(backup_book, copy));

  auto key = current_sealed_key();
  ASSERT_TRUE(key);
  const fs::path plain = out("plain.db");
  ASSERT_TRUE(decryptDBFile(copy, plain, *key));
  EXPECT_EQ(file_text(plain, "SELECT x FROM probe"), "since opening");

  auto refused = run(restore_book, plain);
  EXPECT_EQ(error_text(refused), "恢复失败: 所选文件无法用本账套的密码解密");
  EXPECT_EQ(psiCurrentTenantID(), made.id);

  // Restore as a new book cannot know a sealed backup's key.
  auto as_new = run(restore_as_new_book, copy);
  EXPECT_FALSE(as_new);
  EXPECT_EQ(error_text(as_new), kNotRestorable);
  EXPECT_EQ(book_count(), 1u);

  exec("UPDATE probe SET x = 'later'");
  // The book is opened again without a password, which a sealed book refuses.
  EXPECT_EQ(error_text(run(restore_book, copy)), "恢复后打开失败: 该账套已加密，请输入密码");
  // The restore replaced the stored file, but the reopen failed, so no book is open. Opening with
  // the password shows the backup's 'since opening', and 'later' is gone.
  EXPECT_EQ(psiCurrentTenantID(), 0);
  ASSERT_TRUE(open_book(data_dir(), made.id, "pw123456"));
  EXPECT_EQ(query_text("SELECT x FROM probe"), "since opening");
}

// Book 1 is 华联 and book 2 is deleted, so the restored books get ids 3 and 4; ids are not reused.
// The code is the id as three digits, and the file is code_name.db. The name comes from the
// backup's company_name; when that is empty, it comes from the file name, as restored_book_name
// does.
TEST_F(ManualBackupTest, RestoreAsNewNamesAndNumbersTheBook) {
  open_new("华联");
  const fs::path named = out("named.db");
  ASSERT_TRUE(run(backup_book, named));
  exec("UPDATE tenant_info SET company_name = ''");
  const fs::path unnamed = out("2025年度账本备份.db");
  ASSERT_TRUE(run(backup_book, unnamed));
  ASSERT_TRUE(psiCloseCurrentDB());
  auto gone = create("删掉");
  ASSERT_TRUE(delete_book(data_dir(), gone.id));

  Json a = json_of(run(restore_as_new_book, named));
  EXPECT_EQ(a["name"], "华联");
  EXPECT_EQ(a["id"], 3);
  EXPECT_EQ(a["code"], "003");
  EXPECT_EQ(a["db_file"], "003_华联.db");
  EXPECT_EQ(a["industry_type"], "");
  EXPECT_EQ(entry(3).name, "华联");
  EXPECT_EQ(file_text(file_of(3), "SELECT company_name FROM tenant_info"), "华联");
  EXPECT_EQ(psiCurrentTenantID(), 0);

  auto b = run(restore_as_new_book, unnamed);
  ASSERT_TRUE(succeeded(b));
  EXPECT_EQ(b->name, "2025年度账本备(还原)");
  EXPECT_EQ(b->id, 4);
  ASSERT_TRUE(open_book(data_dir(), 4, ""));
  // The empty industry_type in the registry entry opens as "general".
  EXPECT_EQ(currentIndustry(), "general");

  // A folder or a missing path is "所选文件无效". A file that is not a database is kNotRestorable. Three
  // books remain: ids 1, 3 and 4.
  for (const fs::path& bad : {tmp_dir(), out("absent.db")}) {
    EXPECT_EQ(error_text(run(restore_as_new_book, bad)), "所选文件无效");
  }
  const fs::path junk = out("junk.db");
  write_text(junk, "not a database");
  EXPECT_EQ(error_text(run(restore_as_new_book, junk)), kNotRestorable);
  EXPECT_EQ(book_count(), 3u);
}

TEST(RestoredBookName, CutsTheBaseNameAtACharacterBoundary) {
  struct Case {
    const char* file;
    const char* name;
  };
  // The extension is dropped only after the last dot, and a name without one is kept as is. All
  // four expected names fit a cut at 20 UTF-8 bytes that never splits a character. For example,
  // "2025年度账本备份" is 4 + 6×3 = 22 bytes; it keeps "2025" and five characters (19 bytes), because
  // the sixth character would make 22.
  for (const Case& c : std::initializer_list<Case>{
           {"/x/2025年度账本备份.db", "2025年度账本备(还原)"},
           {"/x/shop.backup.db", "shop.backup(还原)"},
           {"/x/noext", "noext(还原)"},
           {"/x/abcdefghijklmnopqrstuvwxyz.db", "abcdefghijklmnopqrst(还原)"},
       }) {
    EXPECT_EQ(restored_book_name(c.file), c.name) << c.file;
  }
}

}  // namespace
}  // namespace orlu::books
