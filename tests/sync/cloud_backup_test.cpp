// Cloud backups against the local fake of the service, on real book files.
#include "sync/cloud_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_recovery.h"
#include "books/current_book.h"
#include "cloud/backup_container.h"
#include "cloud/http_client.h"
#include "db/database.h"
#include "platform/stand_ins.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"
#include "support/memory_use.h"
#include "support/stalled_service.h"
#include "support/typed_result.h"

namespace orlu::sync {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::FakeReply;
using orlu::testing::succeeded;

// Backup pass phrase shared by the tests and the child process: 13 bytes, above the 8-byte minimum
// checked below.
const std::string kPass = "backup-pass-1";

// Tests reach the fake cloud through cloud_, the data folder through data_dir() and the open
// book's database through exec and query_text.
class CloudBackupTest : public BookRegistryTest {
 protected:
  // Creates a book, opens it with an empty password and makes sure the probe table exists, so
  // probes() can count rows; returns the id for checks against psiCurrentTenantID.
  std::int64_t open_new(const std::string& name) {
    auto made = create(name);
    EXPECT_TRUE(books::open_book(data_dir(), made.id, ""));
    exec("CREATE TABLE IF NOT EXISTS probe (x TEXT)");
    return made.id;
  }
  std::int64_t probes() { return std::stoll(query_text("SELECT COUNT(*) FROM probe")); }
  // Id of the newest backup the fake cloud holds; needs at least one backup made first, since
  // back() on an empty list is undefined.
  std::int64_t last_backup_id() { return cloud_.backups().back().id; }
  // Answers save-location prompts from queued answers and records the options each prompt showed.
  platform::ScriptedDialogs dialogs_;
};

TEST_F(CloudBackupTest, PassPhraseLengthIsCountedInBytesBeforeAnythingIsSent) {
  sign_in_owner();
  open_new("门店");
  cloud_.clear_received();
  // Seven ASCII bytes, one short of the minimum: the call fails as invalid input and nothing
  // reaches the cloud, whose received list was cleared just above.
  auto short_one = cloud_backup(data_dir(), "1234567", "");
  ASSERT_FALSE(short_one);
  EXPECT_EQ(short_one.error().kind, ErrorKind::invalid_input);
  EXPECT_EQ(error_text(short_one), "加密口令长度不能少于 8 位（建议同时含字母与数字）");
  EXPECT_TRUE(cloud_.received().empty());
  // Both sit at or over the boundary: eight ASCII digits are 8 bytes, and the three CJK characters
  // are 9 bytes in UTF-8 though only 3 characters long.
  for (const std::string& pass : {std::string("12345678"), std::string("口令好")}) {
    EXPECT_TRUE(succeeded(cloud_backup(data_dir(), pass, ""))) << pass;
  }
}

TEST_F(CloudBackupTest, FormCarriesTheBookNameUnchangedAndACleanFileName) {
  sign_in_owner();
  auto book = create("A/B:C店");
  ASSERT_TRUE(books::open_book(data_dir(), book.id, ""));
  auto r = cloud_backup(data_dir(), kPass, "月末备份");
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(r->book_name, "A/B:C店");
  auto sent = cloud_.last("/api/backup/upload");
  ASSERT_TRUE(sent.has_value());
  ASSERT_NE(sent->part("tenant_name"), nullptr);
  EXPECT_EQ(sent->part("tenant_name")->content, "A/B:C店");
  EXPECT_EQ(sent->part("remark")->content, "月末备份");
  const std::string name = sent->part("file")->filename;
  // The file name is the book name with '/' and ':' dropped (A/B:C店 becomes ABC店), an underscore,
  // and the .vmbk ending.
  EXPECT_EQ(name.rfind("ABC店_", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 5), ".vmbk");
  EXPECT_EQ(name.find_first_of("/:"), std::string::npos);
  // The uploaded content starts with VMBK and a 0x01 byte, and its size equals the encoded size
  // the result reports.
  EXPECT_EQ(sent->part("file")->content.substr(0, 5), std::string("VMBK\x01"));
  EXPECT_EQ(r->sizes.encoded_size, sent->part("file")->content.size());
  EXPECT_GT(r->sizes.raw_size, 0u);
}

TEST_F(CloudBackupTest, RestoreReplacesTheDataAndLeavesTheBookOpen) {
  sign_in_owner();
  std::int64_t id = open_new("门店");
  exec("INSERT INTO probe VALUES ('before')");
  ASSERT_TRUE(succeeded(cloud_backup(data_dir(), kPass, "")));
  exec("INSERT INTO probe VALUES ('after')");

  // A wrong pass phrase fails decryption and leaves the open book and both probe rows as they
  // were.
  EXPECT_EQ(error_text(cloud_restore(data_dir(), last_backup_id(), kPass + "x")), "解密失败：口令错误或数据已损坏");
  EXPECT_EQ(books::psiCurrentTenantID(), id);
  EXPECT_EQ(probes(), 2);

  ASSERT_TRUE(succeeded(cloud_restore(data_dir(), last_backup_id(), kPass)));
  EXPECT_EQ(books::psiCurrentTenantID(), id);
  // Only the row written before the backup survives, and the same book id stays current.
  EXPECT_EQ(probes(), 1);
  EXPECT_EQ(query_text("SELECT x FROM probe"), "before");
  // Nothing of the way is left behind: no snapshot, no staged file.
  for (const auto& dir : {tmp_dir(), file_of(id).parent_path()}) {
    // No file whose name holds "cloud" stays in the temporary folder or beside the book.
    for (const auto& f : fs::directory_iterator(dir)) {
      EXPECT_EQ(f.path().filename().string().find("cloud"), std::string::npos) << f.path();
    }
  }
}

TEST_F(CloudBackupTest, RestoreIsRefusedWhileAnotherProcessHoldsTheBook) {
  sign_in_owner();
  std::int64_t id = open_new("门店");
  exec("INSERT INTO probe VALUES ('before')");
  ASSERT_TRUE(succeeded(cloud_backup(data_dir(), kPass, "")));
  exec("INSERT INTO probe VALUES ('after')");
  const fs::path ready = root() / "ready";
  // A point-of-sale window of the same book: another process with it open.
  orlu::testing::Child pos("BookCrashChild.Run", {"ORLU_CRASH_CHILD=hold", "ORLU_CHILD_READY=" + ready.string(),
                                                  "ORLU_CHILD_DATA=" + data_dir().string(),
                                                  "ORLU_CHILD_BOOK=" + std::to_string(id), "ORLU_CHILD_PASSWORD="});
  ASSERT_TRUE(pos.started());
  // The child writes the ready file once it holds the book, so the restore below starts only after
  // the book is open elsewhere.
  ASSERT_TRUE(orlu::testing::wait_until([&] { return fs::exists(ready) && fs::file_size(ready) > 0; }));
  cloud_.clear_received();

  EXPECT_EQ(error_text(cloud_restore(data_dir(), last_backup_id(), kPass)), books::kBookHeldElsewhere);
  // The held-elsewhere refusal comes before any request reaches the fake cloud.
  EXPECT_TRUE(cloud_.received().empty());  // refused before anything was fetched
  EXPECT_EQ(books::psiCurrentTenantID(), id);
  EXPECT_EQ(probes(), 2);
}

// The child side of the kill test below: opens the sealed book and backs it
// up to the cloud; ORLU_BOOKS_KILL_AT stops it on the way.
TEST(CloudBackupChild, Run) {
  const char* mode = std::getenv("ORLU_CLOUD_CHILD");
  // Skipped in an ordinary run; the parent test sets this and the other ORLU_CHILD_ variables.
  if (mode == nullptr) GTEST_SKIP() << "runs only as a child process of the cloud backup tests";
  const fs::path data = std::getenv("ORLU_CHILD_DATA");
  const std::int64_t id = std::stoll(std::getenv("ORLU_CHILD_BOOK"));
  ASSERT_TRUE(books::open_book(data, id, std::getenv("ORLU_CHILD_PASSWORD")));
  auto made = cloud_backup(data, kPass, "");
  // Writes the book name on success or the error text otherwise; when the kill point is reached
  // the process dies first and no ready file appears.
  orlu::testing::write_text(std::getenv("ORLU_CHILD_READY"), made ? made->book_name : error_text(made));
}

// A process killed while it backs a sealed book up to the cloud leaves no
// plain copy of the book once the program has started again.
TEST_F(CloudBackupTest, AKilledBackupLeavesNoPlainCopy) {
  sign_in_owner();
  auto book = create("门店");
  seal(book.id, "口令1234");
  const fs::path ready = root() / "ready";
  {
    orlu::testing::Child child("CloudBackupChild.Run",
                               {"ORLU_CLOUD_CHILD=backup", "ORLU_BOOKS_KILL_AT=cloud-snapshot",
                                "ORLU_CHILD_READY=" + ready.string(), "ORLU_CHILD_DATA=" + data_dir().string(),
                                "ORLU_CHILD_BOOK=" + std::to_string(book.id), "ORLU_CHILD_PASSWORD=口令1234"});
    ASSERT_TRUE(child.started());
    // The child must die at the cloud-snapshot kill point rather than exit.
    EXPECT_TRUE(child.killed());
  }
  EXPECT_FALSE(fs::exists(ready));
  EXPECT_FALSE(fs::is_empty(tmp_dir()));  // the plain snapshot and the working copy

  // Recovery, as at program start, must clear the temporary folder entirely, and the sealed book
  // must still open with its password.
  books::recover_books(data_dir());
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(tmp_dir())) left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_TRUE(books::open_book(data_dir(), book.id, "口令1234"));
}

TEST_F(CloudBackupTest, PayloadsThatAreNoBookOfThisProgramLeaveTheBookUntouched) {
  std::int64_t account = sign_in_owner();
  std::int64_t id = open_new("门店");
  exec("INSERT INTO probe VALUES ('kept')");
  // A real SQLite database without this program's tables.
  fs::path foreign = tmp_dir() / "foreign.db";
  {
    auto db = db::Database::open(foreign.string());
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE((*db)->Exec("CREATE TABLE t (x)").has_value());
    (*db)->close();
  }
  // The 16-byte SQLite file header with its trailing NUL, so the second payload looks like a
  // database at first but holds only filler.
  std::string sqlite_header = "SQLite format 3";
  sqlite_header.push_back('\0');
  // No header at all, a header without valid pages, and a real SQLite file lacking this program's
  // tables.
  const std::vector<std::string> payloads = {"plain text, no database", sqlite_header + std::string(100, 'x'),
                                             *read_file(foreign)};
  for (const auto& payload : payloads) {
    // Each payload is gzipped and encrypted with kPass into a genuine container, so only the
    // content check can refuse it.
    auto container = cloud::bkEncrypt(*cloud::bkGzip(payload), kPass);
    // Stored straight in the fake cloud under the signed-in account, giving an id to restore.
    std::int64_t backup = cloud_.add_backup({0, account, "门店", "", "x.vmbk", *container, ""});
    EXPECT_EQ(error_text(cloud_restore(data_dir(), backup, kPass)), "备份内容不是有效的 SQLite 数据库");
    EXPECT_EQ(books::psiCurrentTenantID(), id);
    EXPECT_EQ(query_text("SELECT x FROM probe"), "kept");
  }
}

// A backup whose data expands far beyond its size (a stream of zeros, with
// and without the start of a database) is decompressed to the disk as it
// comes, never into memory whole: refused as no database, with the book
// untouched and nothing of the way left behind.
TEST_F(CloudBackupTest, AStreamThatExpandsFarIsNeverHeldWhole) {
  std::int64_t account = sign_in_owner();
  std::int64_t id = open_new("门店");
  exec("INSERT INTO probe VALUES ('kept')");
  // 256 MiB once decompressed; zeros compress to a small container, so only the expanded size is
  // large.
  const std::size_t expanded = std::size_t{256} << 20;
  std::string sqlite_header = "SQLite format 3";
  sqlite_header.push_back('\0');
  for (const std::string& start : {sqlite_header, std::string()}) {
    std::int64_t backup = 0;
    {
      // Scoped so the 256 MiB payload string is freed before memory is measured.
      std::string payload = start;
      payload.resize(expanded, '\0');
      auto container = cloud::bkEncrypt(*cloud::bkGzip(payload), kPass);
      ASSERT_TRUE(container.has_value());
      backup = cloud_.add_backup({0, account, "门店", "", "x.vmbk", *container, ""});
    }
    const std::size_t before = testing::resident_bytes();
    // Resets the peak so the payload built above does not count.
    ASSERT_TRUE(testing::reset_peak_resident());
    EXPECT_EQ(error_text(cloud_restore(data_dir(), backup, kPass)), "备份内容不是有效的 SQLite 数据库");
    // The peak may grow by less than 64 MiB, a quarter of the expanded size, which holding the
    // stream whole would exceed.
    EXPECT_LT(testing::peak_resident_bytes(), before + expanded / 4) << "starting with a database: " << !start.empty();
    EXPECT_EQ(books::psiCurrentTenantID(), id);
    EXPECT_EQ(query_text("SELECT x FROM probe"), "kept");
    for (const auto& f : fs::directory_iterator(tmp_dir())) {
      EXPECT_EQ(f.path().filename().string().find("cloud"), std::string::npos) << f.path();
    }
  }
}

TEST_F(CloudBackupTest, BackupTakenWhileOrdersAreSavedHoldsEveryEarlierOne) {
  sign_in_owner();
  open_new("门店");
  for (int i = 0; i < 50; ++i) exec("INSERT INTO probe VALUES ('early')");
  std::atomic<bool> stop{false};
  // Inserts rows without pause on the same open database while the backup runs.
  std::thread writer([&] {
    auto db = books::psiGetDB();
    while (!stop) (void)(*db)->Exec("INSERT INTO probe VALUES ('during')");
  });
  auto r = cloud_backup(data_dir(), kPass, "");
  stop = true;
  writer.join();
  ASSERT_TRUE(succeeded(r));
  ASSERT_TRUE(succeeded(cloud_restore(data_dir(), last_backup_id(), kPass)));
  // The restored copy must be consistent and hold all 50 rows written before the backup began,
  // however many 'during' rows made it in.
  EXPECT_EQ(query_text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM probe WHERE x = 'early'"), "50");
}

TEST_F(CloudBackupTest, SealedBookRestoresSealedAndOpen) {
  sign_in_owner();
  auto made = create("加密店");
  seal(made.id, "book-pass");
  ASSERT_TRUE(books::open_book(data_dir(), made.id, "book-pass"));
  exec("CREATE TABLE IF NOT EXISTS probe (x TEXT)");
  exec("INSERT INTO probe VALUES ('sealed before')");
  ASSERT_TRUE(succeeded(cloud_backup(data_dir(), kPass, "")));
  exec("INSERT INTO probe VALUES ('sealed after')");

  ASSERT_TRUE(succeeded(cloud_restore(data_dir(), last_backup_id(), kPass)));
  EXPECT_EQ(books::psiCurrentTenantID(), made.id);
  EXPECT_EQ(query_text("SELECT group_concat(x) FROM probe"), "sealed before");
  fs::path stored = file_of(made.id);
  // The stored file does not start with the plain SQLite header, so the restore put the book back
  // sealed.
  EXPECT_NE(read_file(stored)->substr(0, 15), "SQLite format 3");
  struct stat st {};
  ASSERT_EQ(::stat(stored.c_str(), &st), 0);
  // Owner-only read and write on the restored file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Closing and reopening with the book password shows the restored file opens with it and keeps
  // the restored data.
  ASSERT_TRUE(books::psiCloseCurrentDB().has_value());
  ASSERT_TRUE(books::open_book(data_dir(), made.id, "book-pass"));
  EXPECT_EQ(query_text("SELECT group_concat(x) FROM probe"), "sealed before");
}

TEST_F(CloudBackupTest, DownloadListStatusAndDelete) {
  sign_in_owner();
  open_new("门店");
  ASSERT_TRUE(succeeded(cloud_backup(data_dir(), kPass, "")));
  std::int64_t id = last_backup_id();

  // An empty answer stands for a cancelled dialog, which fails with 已取消 after the prompt's options
  // are recorded.
  dialogs_.push_answer({});
  EXPECT_EQ(error_text(cloud_backup_download(id, "", &dialogs_)), "已取消");
  auto shown = dialogs_.asked_options().back();
  EXPECT_EQ(shown.title, "选择备份保存位置");
  // The default file name starts with 云备份_, the backup id and an underscore.
  EXPECT_EQ(shown.default_filename.rfind("云备份_" + std::to_string(id) + "_", 0), 0u);
  ASSERT_EQ(shown.filters.size(), 1u);
  EXPECT_EQ(shown.filters[0].display_name, "Orlu加密备份");
  EXPECT_EQ(shown.filters[0].pattern, "*.vmbk");

  fs::path target = tmp_dir() / "saved.vmbk";
  dialogs_.push_answer({target.string()});
  auto saved = cloud_backup_download(id, "", &dialogs_);
  ASSERT_TRUE(succeeded(saved));
  EXPECT_EQ(*saved, target.string());
  // The saved file holds exactly the bytes the fake cloud stores.
  EXPECT_EQ(*read_file(target), cloud_.backups().back().bytes);

  // A scripted 404 page makes the download fail, and the chosen file must not be created.
  cloud_.script("/api/backup/download/" + std::to_string(id), FakeReply::html(404));
  dialogs_.push_answer({(tmp_dir() / "other.vmbk").string()});
  EXPECT_EQ(error_text(cloud_backup_download(id, "", &dialogs_)), "下载失败: 下载失败 HTTP 404");
  EXPECT_FALSE(fs::exists(tmp_dir() / "other.vmbk"));
  cloud_.clear_scripts();

  auto list = cloud_backup_list();
  ASSERT_TRUE(succeeded(list));
  // The list comes as a Result of an optional list; has_value tells that a list was returned.
  ASSERT_TRUE(list->has_value());
  ASSERT_EQ((*list)->size(), 1u);
  EXPECT_EQ((**list)[0].tenant_name, "门店");
  EXPECT_TRUE(succeeded(cloud_backup_status()));

  // An ok reply scripted without data gives success with an empty optional rather than an empty
  // list.
  cloud_.script("/api/backup/list", FakeReply::ok());
  auto empty = cloud_backup_list();
  ASSERT_TRUE(succeeded(empty));
  EXPECT_FALSE(empty->has_value());
  cloud_.clear_scripts();

  auto deleted = cloud_backup_delete(id);
  ASSERT_TRUE(succeeded(deleted));
  EXPECT_EQ(deleted->message, "删除成功");
  // Deletion answers with its message and no data, and the fake cloud holds no backup afterwards.
  EXPECT_TRUE(deleted->data.is_null());
  EXPECT_TRUE(cloud_.backups().empty());
}

TEST_F(CloudBackupTest, ALongErrorReplyToADownloadOrRestoreIsNotKept) {
  sign_in_owner();
  open_new("门店");
  ASSERT_TRUE(succeeded(cloud_backup(data_dir(), kPass, "")));
  const std::int64_t id = last_backup_id();
  // Far longer than the ordinary reply limit, which an error reply keeps to
  // whatever the limit of a successful one.
  const std::size_t error_size = std::size_t{256} << 20;
  // Both endpoints reply with 256 MiB of filler under status 500; the peak check below allows only
  // kMaxReplyBytes of growth, so the error body cannot be read whole.
  cloud_.script("/api/backup/download/" + std::to_string(id), FakeReply::long_filler(error_size, 500));
  cloud_.script("/api/backup/restore/" + std::to_string(id), FakeReply::long_filler(error_size, 500));
  const std::size_t before = testing::resident_bytes();
  ASSERT_TRUE(testing::reset_peak_resident());

  const fs::path target = tmp_dir() / "failed.vmbk";
  dialogs_.push_answer({target.string()});
  EXPECT_EQ(error_text(cloud_backup_download(id, "", &dialogs_)), "下载失败: 下载失败 HTTP 500");
  // A failed download leaves no file at the chosen path.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(error_text(cloud_restore(data_dir(), id, kPass)), "下载失败: 下载失败 HTTP 500");
  EXPECT_LE(testing::peak_resident_bytes(), before + cloud::kMaxReplyBytes);
  // The book is untouched and still open.
  EXPECT_EQ(probes(), 0);
}

// A download or restore cut, as at a stop, while the container arrives from
// a service that stopped sending halfway fails as when the service cannot
// be reached: no file is left of it, and the book is untouched and open.
TEST_F(CloudBackupTest, ACutDownloadOrRestoreLeavesNoHalfFileAndTheBookUntouched) {
  sign_in_owner();
  open_new("门店");
  // Sends a head promising 1,000,000 bytes, then only 4096 of them, and stalls, so both calls hang
  // mid-transfer.
  testing::StalledService halfway("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(4096, 'x'));
  // Points the cloud client at the stalled service for this scope.
  testing::ScopedCloudAddress stalled(halfway.base_url());
  const fs::path folder = tmp_dir() / "chosen";
  fs::create_directories(folder);
  dialogs_.push_answer({(folder / "cut.vmbk").string()});

  // Each call blocks on the stalled transfer, so each runs on its own thread; backup id 7 needs no
  // matching backup since the service answers every request alike.
  auto download = std::async(std::launch::async, [&] { return cloud_backup_download(7, "", &dialogs_); });
  auto restore = std::async(std::launch::async, [&] { return cloud_restore(data_dir(), 7, kPass); });
  // Both requests have reached the service and had the partial reply.
  ASSERT_TRUE(halfway.wait_requests(2));
  // The first bytes are written before the cut.
  const bool begun = testing::wait_until([&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec) && entry.file_size(ec) > 0) return true;
    }
    return false;
  });
  // Cutting the exchanges is what ends the blocked reads; each future is waited on at most 30
  // seconds, so a hang fails the test rather than blocking it.
  cloud::cut_exchanges();
  const bool ended = download.wait_for(std::chrono::seconds(30)) == std::future_status::ready &&
                     restore.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  const std::string downloaded = error_text(download.get());
  const std::string restored = error_text(restore.get());
  // Exchanges resume once both results are in hand, before the checks.
  cloud::resume_exchanges();
  EXPECT_TRUE(begun);
  EXPECT_TRUE(ended);
  EXPECT_EQ(downloaded, "下载失败: 网络连接失败，请检查网络");
  EXPECT_EQ(restored, "下载失败: 网络连接失败，请检查网络");
  // The half-written file in the chosen folder is removed and no temporary file is left.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(temp_files().empty());
  // The restore never touched the book: the probe table is still empty.
  EXPECT_EQ(probes(), 0);
}

TEST_F(CloudBackupTest, NobodySignedInOrNoBookOpen) {
  // With no book open, backup and restore are refused for that before any sign-in check.
  EXPECT_EQ(error_text(cloud_backup(data_dir(), kPass, "")), "请先打开账套");
  EXPECT_EQ(error_text(cloud_restore(data_dir(), 1, kPass)), "请先打开要恢复的账套");
  open_new("门店");
  // With a book open but nobody signed in, every cloud operation fails with the sign-in text.
  for (const std::string& text :
       {error_text(cloud_backup(data_dir(), kPass, "")), error_text(cloud_restore(data_dir(), 1, kPass)),
        error_text(cloud_backup_list()), error_text(cloud_backup_status()), error_text(cloud_backup_delete(1)),
        error_text(cloud_backup_download(1, "", &dialogs_))}) {
    EXPECT_EQ(text, "请先登录账号");
  }
}

}  // namespace
}  // namespace orlu::sync
