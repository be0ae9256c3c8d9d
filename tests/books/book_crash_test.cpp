// One lock per book across processes, and books that survive a crash: a
// second process is kept off a book that is being changed, a password change
// or removal killed at any step leaves a book that opens, and a process
// killed with a sealed book open loses nothing its working copy held.
// Every crash is a real child process that stops itself with SIGKILL at a
// named step.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_password.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "books/manual_backup.h"
#include "books/sealed_file.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"
#include "support/faulty_disk.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::write_text;
using namespace std::chrono_literals;
using orlu::testing::Child;
using orlu::testing::KillCase;
using orlu::testing::wait_until;

std::string env(const char* name) { return orlu::testing::env_text(name); }

// What the child writes of an outcome: `done` when it succeeded, else the
// error's text.
template <class R>
std::string answer_of(const R& r, const char* done) {
  return r ? std::string(done) : error_text(r);
}

fs::path root_of_child_scratch(const fs::path& data) { return data.parent_path() / "child-scratch.db"; }

void insert_unit(const std::string& name) {
  auto db = psiGetDB();
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->Exec("INSERT INTO product_unit (name) VALUES (?)", {name}));
}

// The child side. Modes:
//  hold: opens the book, writes "opened" and keeps it open;
//  try-open: opens the book and writes "opened" or the error's text;
//  set-password / remove-password: opens the book, adds the unit 子进程 and
//    changes or removes the password (ORLU_BOOKS_KILL_AT stops it);
//  saves: opens the sealed book, adds 40 units and kills itself;
//  background: opens the sealed book with a quick background sealing, adds
//    the unit 早, waits until that is sealed into the stored file, adds 晚
//    and kills itself;
//  small-files: opens the sealed book with a file-size limit below the book's;
//  restore: opens the book and restores it from ORLU_CHILD_FILE.
TEST(BookCrashChild, Run) {
  std::string mode = env("ORLU_CRASH_CHILD");
  if (mode.empty()) GTEST_SKIP() << "runs only as a child process of the crash tests";
  const fs::path data = env("ORLU_CHILD_DATA");
  const fs::path ready = env("ORLU_CHILD_READY");
  const std::int64_t id = std::stoll(env("ORLU_CHILD_BOOK"));
  const std::string password = env("ORLU_CHILD_PASSWORD");
  if (mode == "small-files") {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      64 * 1024, 64 * 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    write_text(ready, answer_of(open_book(data, id, password), "opened"));
    return;
  }
  if (mode == "background") start_background_seal_back(5ms);
  auto opened = open_book(data, id, password);
  if (mode == "try-open") {
    write_text(ready, answer_of(opened, "opened"));
    return;
  }
  ASSERT_TRUE(opened) << error_text(opened);
  if (mode == "hold") {
    write_text(ready, "opened");
    for (;;) std::this_thread::sleep_for(1s);
  }
  if (mode == "set-password" || mode == "remove-password") {
    insert_unit("子进程");
    auto r = mode == "set-password" ? set_book_password(data, password, env("ORLU_CHILD_NEW_PASSWORD"))
                                    : remove_book_password(data, password);
    write_text(ready, answer_of(r, "changed"));
    ::raise(SIGKILL);  // ends like a crash after the last step as well
  }
  if (mode == "restore") {
    platform::ScriptedDialogs dialogs;
    dialogs.push_answer({env("ORLU_CHILD_FILE")});
    write_text(ready, answer_of(restore_book(data, &dialogs), "restored"));
    ::raise(SIGKILL);
  }
  if (mode == "saves") {
    for (int i = 0; i < 40; ++i) insert_unit("存" + std::to_string(i));
    ::raise(SIGKILL);
  }
  if (mode == "background") {
    auto cfg = psiLoadConfig(data);
    ASSERT_TRUE(cfg && cfg->find(id) != nullptr);
    const fs::path stored = book_file_path(data, *cfg->find(id));
    const Bytes key = derive_book_key(password, *hex_decode(cfg->find(id)->enc_salt));
    const fs::path scratch = root_of_child_scratch(data);
    insert_unit("早");
    // Until the stored file, as another process would read it, holds 早.
    ASSERT_TRUE(wait_until([&] {
      if (!decryptDBFile(stored, scratch, key)) return false;
      auto db = db::Database::open_read_only(scratch.string());
      if (!db) return false;
      auto row = (*db)->QueryRow("SELECT COUNT(*) FROM product_unit WHERE name = '早'");
      (*db)->close();
      return row && *row && (*row)->get_int(0) == 1;
    }));
    insert_unit("晚");
    ::raise(SIGKILL);
  }
  FAIL() << "unknown mode " << mode;
}

class BookCrashTest : public BookRegistryTest {
 protected:
  // A book with the unit 封存前, sealed under `password` when it is not empty.
  PsiTenantMeta make_book(const std::string& password, const std::string& name = "甲") {
    PsiTenantMeta made = create(name);
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    exec("INSERT INTO product_unit (name) VALUES ('封存前')");
    EXPECT_TRUE(psiCloseCurrentDB());
    if (!password.empty()) seal(made.id, password);
    return entry(made.id);
  }
  std::vector<std::string> child_env(const std::string& mode, std::int64_t id, const std::string& password) {
    return child_env_of("ORLU_CRASH_CHILD", mode, id, password);
  }
  std::string units() {
    return query_text(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM product_unit WHERE name IN "
        "('封存前','封存后','子进程','失败后') ORDER BY id)");
  }

  static constexpr const char* kPassword = "口令1234";
  static constexpr const char* kNewPassword = "新口令abcd";
};

TEST_F(BookCrashTest, ASecondProcessIsRefusedAfterThePasswordChanged) {
  PsiTenantMeta book = make_book(kPassword);
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  auto changed = set_book_password(data_dir(), kPassword, kNewPassword);
  ASSERT_TRUE(changed) << error_text(changed);

  Child other("BookCrashChild.Run", child_env("try-open", book.id, kNewPassword));
  ASSERT_TRUE(other.started());
  EXPECT_EQ(wait_ready(), kSealedBookInUse);
  EXPECT_EQ(psiCurrentTenantID(), book.id);
}

TEST_F(BookCrashTest, RenameDeletePasswordAndRestoreAreRefusedWhileAnotherProcessHoldsTheBook) {
  for (std::string password : {std::string(kPassword), std::string()}) {
    SCOPED_TRACE(password.empty() ? "plain" : "sealed");
    fs::remove(ready());
    PsiTenantMeta book = make_book(password, password.empty() ? "明" : "密");
    const fs::path stored = file_of(book.id);
    Child holder("BookCrashChild.Run", child_env("hold", book.id, password));
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(wait_ready(), "opened");

    auto renamed = rename_book(data_dir(), book.id, "改名");
    EXPECT_FALSE(renamed);
    EXPECT_EQ(error_text(renamed), kBookInUse);
    auto deleted = delete_book(data_dir(), book.id);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(error_text(deleted), kBookInUse);
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(entry(book.id).db_file, book.db_file);
    if (password.empty()) {
      // The plain book is open in both: a password change is refused too.
      ASSERT_TRUE(open_book(data_dir(), book.id, ""));
      EXPECT_EQ(error_text(set_book_password(data_dir(), "", "1234abcd")), kBookInUse);
      EXPECT_TRUE(entry(book.id).password_hash.empty());
      platform::ScriptedDialogs dialogs;
      dialogs.push_answer({stored.string()});
      EXPECT_EQ(error_text(restore_book(data_dir(), &dialogs)), kBookInUse);
      EXPECT_EQ(psiCurrentTenantID(), book.id);
      ASSERT_TRUE(psiCloseCurrentDB());
    } else {
      EXPECT_EQ(error_text(open_book(data_dir(), book.id, password)), kSealedBookInUse);
    }

    // The holder is killed as it goes out of scope; the lock goes with it.
  }
}

TEST_F(BookCrashTest, TheLockGoesWithTheKilledHolder) {
  PsiTenantMeta book = make_book("");
  {
    Child holder("BookCrashChild.Run", child_env("hold", book.id, ""));
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(wait_ready(), "opened");
    EXPECT_EQ(error_text(rename_book(data_dir(), book.id, "乙")), kBookInUse);
  }
  auto renamed = rename_book(data_dir(), book.id, "乙");
  EXPECT_TRUE(renamed) << error_text(renamed);
}

class PasswordKillTest : public BookCrashTest, public ::testing::WithParamInterface<KillCase> {};

// Whichever password the registry and the file agree on after the crash
// opens the book with everything the killed process had written.
TEST_P(PasswordKillTest, LeavesABookThatOnePasswordOpensWithAllItsData) {
  const KillCase c = GetParam();
  PsiTenantMeta book = make_book(kPassword);
  auto extra = child_env(c.op, book.id, kPassword);
  extra.push_back(std::string("ORLU_CHILD_NEW_PASSWORD=") + kNewPassword);
  extra.push_back(std::string("ORLU_BOOKS_KILL_AT=") + c.step);
  {
    Child child("BookCrashChild.Run", extra);
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.killed());
  }
  // The step was reached: the child answered nothing.
  if (!orlu::testing::kills_after_answer(c)) {
    EXPECT_FALSE(fs::exists(ready())) << read_file(ready()).value_or("");
  }

  // The next start of the program.
  recover_books(data_dir());
  PsiTenantMeta now = entry(book.id);
  EXPECT_TRUE(now.pending.is_null());
  if (now.sealed()) {
    for (const char* p : {kPassword, kNewPassword}) {
      if (!open_book(data_dir(), book.id, p)) continue;
      EXPECT_EQ(verify_book_password(data_dir(), book.id, p), PasswordCheck::passed);
      break;
    }
  } else {
    EXPECT_EQ(std::string(c.op), "remove-password");
    EXPECT_TRUE(now.password_hash.empty());
    EXPECT_TRUE(open_book(data_dir(), book.id, ""));
  }
  ASSERT_TRUE(psiCurrentTenantID() == book.id) << "no password opens the book";
  EXPECT_EQ(units(), "封存前,子进程");
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_TRUE(temp_files().empty());
  EXPECT_FALSE(fs::exists(file_of(book.id).string() + ".next"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, PasswordKillTest,
    ::testing::Values(KillCase{"set-password", "side-written"}, KillCase{"set-password", "intent-saved"},
                      KillCase{"set-password", "file-replaced"}, KillCase{"set-password", "entry-saved"},
                      KillCase{"set-password", "never"}, KillCase{"remove-password", "seal-back"},
                      KillCase{"remove-password", "closed"}, KillCase{"remove-password", "side-written"},
                      KillCase{"remove-password", "intent-saved"}, KillCase{"remove-password", "file-replaced"},
                      KillCase{"remove-password", "entry-saved"}, KillCase{"remove-password", "never"}),
    [](const auto& info) { return orlu::testing::kill_case_name(info.param); });

class LeftoverKillTest : public BookCrashTest, public ::testing::WithParamInterface<KillCase> {
 protected:
  // What a process of the program may leave in the temporary folder, the
  // "psi" area and the lock folder beyond the books, the registry and its
  // lock, and the record a clean close leaves.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& item : fs::directory_iterator(tmp_dir())) out.push_back(item.path().filename().string());
    for (const auto& item : fs::directory_iterator(data_dir() / "psi")) {
      const std::string name = item.path().filename().string();
      if (name != "tenants" && name != "tenants.json" && name != "tenants.json.lock") out.push_back(name);
    }
    for (const auto& item : fs::directory_iterator(psiTenantsDir(data_dir()))) {
      const std::string name = item.path().filename().string();
      if (name != ".locks" && !name.ends_with(".db")) out.push_back(name);
    }
    for (const auto& item : fs::directory_iterator(book_locks_dir(psiTenantsDir(data_dir())))) {
      const std::string name = item.path().filename().string();
      if (!name.ends_with(".lock") && !name.ends_with(".closed")) out.push_back(".locks/" + name);
    }
    std::ranges::sort(out);
    return out;
  }
};

// A process killed at any step of opening a sealed book or restoring one
// leaves nothing once the program has started again, and the book opens
// with its password and all its data.
TEST_P(LeftoverKillTest, NothingIsLeftAfterTheNextStart) {
  const KillCase c = GetParam();
  PsiTenantMeta book = make_book(kPassword);
  const fs::path backup = root() / "备份.db";
  if (std::string(c.op) == "restore") {
    ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
    platform::ScriptedDialogs dialogs;
    dialogs.push_answer({backup.string()});
    ASSERT_TRUE(backup_book(data_dir(), &dialogs));
    ASSERT_TRUE(psiCloseCurrentDB());
  }
  auto extra = child_env(c.op, book.id, kPassword);
  extra.push_back(std::string("ORLU_BOOKS_KILL_AT=") + c.step);
  extra.push_back("ORLU_CHILD_FILE=" + backup.string());
  {
    Child child("BookCrashChild.Run", extra);
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.killed());
  }
  EXPECT_FALSE(fs::exists(ready())) << read_file(ready()).value_or("");

  recover_books(data_dir());
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(units(), "封存前");
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, LeftoverKillTest,
    ::testing::Values(KillCase{"try-open", "working-made"}, KillCase{"try-open", "working-recorded"},
                      KillCase{"try-open", "working-decrypted"}, KillCase{"try-open", "working-ready"},
                      KillCase{"restore", "restore-copied"}, KillCase{"restore", "restore-unsealed"},
                      KillCase{"restore", "restore-closed"}, KillCase{"restore", "restore-replaced"}),
    [](const auto& info) { return orlu::testing::kill_case_name(info.param); });

TEST_F(BookCrashTest, AKilledProcessLosesNothingItsWorkingCopyHeld) {
  PsiTenantMeta book = make_book(kPassword);
  {
    Child child("BookCrashChild.Run", child_env("saves", book.id, kPassword));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.killed());
  }
  EXPECT_FALSE(temp_files().empty());  // the killed process's working copy

  recover_books(data_dir());
  EXPECT_TRUE(temp_files().empty());
  EXPECT_FALSE(fs::exists(working_record_path(psiTenantsDir(data_dir()), book.id)));
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name LIKE '存%'"), "40");
}

TEST_F(BookCrashTest, TheNextOpeningSealsBackWhatAKilledProcessLeft) {
  PsiTenantMeta book = make_book(kPassword);
  {
    Child child("BookCrashChild.Run", child_env("saves", book.id, kPassword));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.killed());
  }
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name LIKE '存%'"), "40");
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(BookCrashTest, TheBackgroundSealingKeepsChangesWhenTheWorkingCopyIsLost) {
  PsiTenantMeta book = make_book(kPassword);
  {
    Child child("BookCrashChild.Run", child_env("background", book.id, kPassword));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.killed());
  }
  for (const auto& left : temp_files()) fs::remove(left);
  recover_books(data_dir());
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name = '早'"), "1");
}

TEST_F(BookCrashTest, AFailedWriteBackKeepsTheBookOpenAndStopsRenameAndDelete) {
  PsiTenantMeta book = make_book(kPassword);
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  const fs::path stored = file_of(book.id);
  const std::string before = *read_file(stored);
  const fs::path block = stored.string() + ".tmp";
  fs::create_directories(block);  // the write-back cannot be written
  write_text(block / "keeps-the-folder");

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(psiCloseCurrentDB());
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  auto renamed = rename_book(data_dir(), book.id, "乙");
  auto deleted = delete_book(data_dir(), book.id);
  auto other = open_book(data_dir(), create("丙").id, "");
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(renamed);
  EXPECT_TRUE(error_text(renamed).starts_with("重新加密失败: ")) << error_text(renamed);
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(other);
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  EXPECT_EQ(entry(book.id).db_file, book.db_file);
  EXPECT_EQ(*read_file(stored), before);
  EXPECT_EQ(units(), "封存前,封存后");
  exec("INSERT INTO product_unit (name) VALUES ('失败后')");

  fs::remove_all(block);
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(units(), "封存前,封存后,失败后");
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(BookCrashTest, FilesThatAreNoBookAreRefusedUntouched) {
  PsiTenantMeta book = make_book("");
  const fs::path stored = file_of(book.id);
  struct Case {
    const char* name;
    std::string content;
  };
  for (const Case& c : {Case{"empty", ""}, Case{"text", "not a database at all, just words"}}) {
    SCOPED_TRACE(c.name);
    write_text(stored, c.content);
    auto opened = open_book(data_dir(), book.id, "");
    EXPECT_FALSE(opened);
    EXPECT_EQ(error_text(opened), "打开数据库失败: 不是有效的账套数据库");
    EXPECT_EQ(*read_file(stored), c.content);
    EXPECT_FALSE(fs::exists(stored.string() + "-wal"));
    EXPECT_EQ(psiCurrentTenantID(), 0);
  }
  // A database of another program: refused as well.
  fs::remove(stored);
  {
    auto other = db::Database::open(stored.string());
    ASSERT_TRUE(other);
    ASSERT_TRUE((*other)->Exec("CREATE TABLE notes (x TEXT)"));
    (*other)->close();
  }
  EXPECT_EQ(error_text(open_book(data_dir(), book.id, "")), "打开数据库失败: 不是有效的账套数据库");
  // One whose core tables the migrations cannot make: the opening fails.
  {
    auto other = db::Database::open(stored.string());
    ASSERT_TRUE(other);
    ASSERT_TRUE((*other)->Exec("CREATE TABLE tenant_info (id INTEGER PRIMARY KEY, company_name TEXT)"));
    (*other)->close();
  }
  auto migrated = open_book(data_dir(), book.id, "");
  EXPECT_FALSE(migrated);
  EXPECT_TRUE(error_text(migrated).starts_with("打开数据库失败: ")) << error_text(migrated);
  EXPECT_EQ(psiCurrentTenantID(), 0);
}

TEST_F(BookCrashTest, ATemporaryFolderThatCannotTakeTheCopyIsNoWrongPassword) {
  PsiTenantMeta book = make_book(kPassword);
  // Full: the copy cannot be written whole.
  {
    Child child("BookCrashChild.Run", child_env("small-files", book.id, kPassword));
    ASSERT_TRUE(child.started());
    child.wait();
  }
  std::string full = read_file(ready()).value_or("");
  EXPECT_TRUE(full.starts_with("打开数据库失败: 写入解密文件失败: ")) << full;
  // Unusable: a file stands where the folder should be.
  const fs::path not_a_folder = root() / "not-a-folder";
  write_text(not_a_folder);
  ::setenv("TMPDIR", not_a_folder.c_str(), 1);
  auto opened = open_book(data_dir(), book.id, kPassword);
  ::setenv("TMPDIR", tmp_dir().c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(error_text(opened).starts_with("创建临时文件失败")) << error_text(opened);
  EXPECT_TRUE(open_book(data_dir(), book.id, kPassword));
}

// A working copy left by a killed process is sealed back at the next
// opening through a scratch copy in the temporary folder: when that folder
// is full, the answer is the disk's error, never a wrong password.
TEST_F(BookCrashTest, AFullTemporaryFolderAtRecoveryIsTheDisksErrorNotAWrongPassword) {
  PsiTenantMeta book = make_book(kPassword);
  {
    Child child("BookCrashChild.Run", child_env("saves", book.id, kPassword));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.killed());
  }
  {
    orlu::testing::FaultyDisk full;
    full.fail_with(ENOSPC);
    full.arm(1);
    auto opened = open_book(data_dir(), book.id, kPassword);
    EXPECT_TRUE(full.injected());
    EXPECT_FALSE(opened);
    EXPECT_NE(error_text(opened).find("磁盘空间不足"), std::string::npos) << error_text(opened);
    EXPECT_EQ(error_text(opened).find("密码错误"), std::string::npos) << error_text(opened);
  }
  EXPECT_EQ(verify_book_password(data_dir(), book.id, kPassword), PasswordCheck::passed);
  // A file-size limit below the book's: the system's own text.
  {
    Child child("BookCrashChild.Run", child_env("small-files", book.id, kPassword));
    ASSERT_TRUE(child.started());
    child.wait();
  }
  const std::string limited = read_file(ready()).value_or("");
  EXPECT_NE(limited.find("File too large"), std::string::npos) << limited;
  EXPECT_EQ(limited.find("密码错误"), std::string::npos) << limited;
  // With room again, nothing the killed process wrote is lost.
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM product_unit WHERE name LIKE '存%'"), "40");
}

TEST_F(BookCrashTest, StaleTemporaryFilesOfDeadWritersGoAtStartUp) {
  PsiTenantMeta book = make_book("");
  const fs::path psi = data_dir() / "psi";
  const fs::path dead = psi / "tenants.json.tmp-999999999-ab12";
  const fs::path live = psi / fmt::format("tenants.json.tmp-{}-cd34", ::getpid());
  const fs::path users = psi / "tenants.json.tmp";
  // An interrupted sealed automatic backup.
  const fs::path backups = psi / "auto_backups" / "1";
  fs::create_directories(backups);
  const fs::path snapshot = backups / "甲_auto_20260301_150405.dbenc.tmp-999999999-ab12";
  const fs::path sealing = fs::path(snapshot.string() + ".tmp");
  // Plain copies of a killed process in the temporary folder, and one of this live process.
  const fs::path dead_copy = tmp_dir() / "psi_snap_999999999_Ab12Cd.db";
  const fs::path live_copy = tmp_dir() / fmt::format("psi_rekey_{}_Ab12Cd.db", ::getpid());
  // Plain copies of restores and cloud backups, an unrecorded empty working
  // copy, a record being written and a staged restore beside the book, all
  // of a killed process; a working copy with content is only removed
  // through its record.
  std::vector<fs::path> dead_ones;
  for (const char* prefix : {"psi_restore_", "psi_cloud_", "psi_cloud_restore_"}) {
    dead_ones.push_back(tmp_dir() / fmt::format("{}999999999_Ab12Cd.db", prefix));
  }
  dead_ones.push_back(book_locks_dir(psiTenantsDir(data_dir())) / "1.working.tmp-999999999-ab12");
  dead_ones.push_back(file_of(book.id).string() + ".tmp-999999999-ab12");
  const fs::path empty_working = tmp_dir() / "psi_dec_999999999_Ab12Cd.db";
  const fs::path full_working = tmp_dir() / "psi_dec_999999999_Ef34Gh.db";
  fs::create_directories(book_locks_dir(psiTenantsDir(data_dir())));
  for (const auto& p : dead_ones) write_text(p);
  write_text(empty_working, "");
  write_text(full_working, "data");
  for (const auto& p : {dead, live, users, snapshot, sealing, dead_copy, live_copy}) write_text(p);
  recover_books(data_dir());
  for (const auto& p : dead_ones) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_FALSE(fs::exists(empty_working));
  EXPECT_TRUE(fs::exists(full_working));
  fs::remove(full_working);
  EXPECT_FALSE(fs::exists(dead_copy));
  EXPECT_TRUE(fs::exists(live_copy));
  EXPECT_FALSE(fs::exists(snapshot));
  EXPECT_FALSE(fs::exists(sealing));
  fs::remove_all(psi / "auto_backups");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(users));

  // The registry is written without leaving anything beside it.
  fs::remove(live);
  fs::remove(users);
  ASSERT_TRUE(rename_book(data_dir(), book.id, "乙"));
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(psi)) names.push_back(item.path().filename().string());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"tenants", "tenants.json", "tenants.json.lock"}));
}

}  // namespace
}  // namespace orlu::books
