// Automatic local backups: one snapshot with its name, folder and seal,
// pruning, and the one background task of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "base/clock.h"
#include "books/auto_backup.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "db/database.h"
#include "support/book_registry_fixture.h"
#include "test_support.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::write_text;

// Returns a folder's entry names sorted. A missing folder gives an empty list, because the error
// code form leaves the iterator at its end.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir, ec)) out.push_back(item.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Fixture with a fake clock, a fixed time zone and a log that captures lines, so snapshot names
// are predictable.
class AutoBackupTest : public BookRegistryTest {
 protected:
  void SetUp() override {
    BookRegistryTest::SetUp();
    // From 2026-03-01 15:04:05, one minute later after each snapshot of
    // once(), or at every reading when the clock runs on its own.
    clock_.emplace([this] {
      // Each reading is the start second plus one minute per tick. With the running clock every
      // reading advances the tick, so the background task gets a new minute each time; otherwise
      // only once() advances it.
      return std::chrono::system_clock::from_time_t(1772348645 + 60 * (running_clock_ ? tick_++ : tick_.load()));
    });
  }
  void TearDown() override {
    // The process-wide task is stopped before the fake clock is reset, so no run is still reading
    // it.
    stop_auto_local_backup();
    clock_.reset();
    BookRegistryTest::TearDown();
  }
  Status once() {
    Status done = psiAutoLocalBackupOnce(data_dir(), log_);
    // The tick comes after the snapshot, so the next once() stamps a name one minute later instead
    // of hitting the same second.
    ++tick_;
    return done;
  }
  // The snapshots in a book's folder.
  std::size_t snapshots(std::int64_t id) {
    auto names = names_in(folder(id));
    // Only names containing "_auto_" count as snapshots; other files in the folder are ignored.
    return std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("_auto_") != n.npos; });
  }
  fs::path folder(std::int64_t id) { return psiAutoBackupsDir(data_dir()) / std::to_string(id); }
  std::vector<std::string> logged() {
    std::lock_guard lock(mu_);
    return lines_;
  }

  // POSIX zone eight hours ahead of UTC, so the stamps in the names are in that local time.
  orlu::testing::ScopedTimeZone tz_{"CST-8"};
  std::atomic<int> tick_{0};
  std::atomic<bool> running_clock_{false};
  std::optional<ScopedClock> clock_;
  std::mutex mu_;
  std::vector<std::string> lines_;
  // Lines are gathered under mu_ because the background task logs from its own thread.
  platform::StderrLog log_{"[backup] ", [this](const std::string& line) {
                             std::lock_guard lock(mu_);
                             lines_.push_back(line);
                           }};
};

TEST_F(AutoBackupTest, NoOpenBookWritesNothing) {
  // With no open book the pass succeeds, and creates no backups folder and no log line.
  EXPECT_TRUE(once());
  EXPECT_FALSE(fs::exists(psiAutoBackupsDir(data_dir())));
  EXPECT_TRUE(logged().empty());
}

TEST_F(AutoBackupTest, PlainBookSnapshotsIntoTheFolderOfItsId) {
  create("一");
  create("二");
  auto book = create("华联商贸");
  // Ids count up from 1 in creation order, and the snapshot folder is named by id (3), not by the
  // book's name.
  ASSERT_EQ(book.id, 3);
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  exec("CREATE TABLE probe (x TEXT)");
  exec("INSERT INTO probe VALUES ('in the snapshot')");
  ASSERT_TRUE(once());
  EXPECT_EQ(names_in(folder(3)), std::vector<std::string>{"华联商贸_auto_20260301_150405.db"});
  // The row inserted after opening is present in the snapshot file.
  EXPECT_EQ(file_text(folder(3) / "华联商贸_auto_20260301_150405.db", "SELECT x FROM probe"), "in the snapshot");
}

TEST_F(AutoBackupTest, NamesThatCleanToNothingAndQuotesInThePath) {
  fs::path quoted = data_dir() / "it's here";
  fs::create_directories(quoted);
  // A name whose characters are all cleaned away leaves the file name starting at "_auto_"; the
  // apostrophe in the folder path must not stop the snapshot.
  auto made = create_named_book(quoted, {"<?>", ""});
  ASSERT_TRUE(made) << error_text(made);
  ASSERT_TRUE(open_book(quoted, 1, ""));
  ASSERT_TRUE(psiAutoLocalBackupOnce(quoted, log_));
  EXPECT_EQ(names_in(psiAutoBackupsDir(quoted) / "1"), std::vector<std::string>{"_auto_20260301_150405.db"});
}

TEST_F(AutoBackupTest, SealedBookKeepsOnlySealedSnapshots) {
  auto book = create("加密");
  seal(book.id, "pw123456");
  ASSERT_TRUE(open_book(data_dir(), book.id, "pw123456"));
  exec("CREATE TABLE probe (x TEXT)");
  exec("INSERT INTO probe VALUES ('since opening')");
  // Two passes a minute apart give two .dbenc files, and no plain "psi_snap_" copy may be left in
  // the temporary folder.
  ASSERT_TRUE(once());
  ASSERT_TRUE(once());
  auto names = names_in(folder(book.id));
  EXPECT_EQ(names, (std::vector<std::string>{"加密_auto_20260301_150405.dbenc", "加密_auto_20260301_150505.dbenc"}));
  // No plain copy anywhere: not in the folder, not in the temporary folder.
  for (const auto& item : fs::directory_iterator(tmp_dir())) {
    EXPECT_FALSE(item.path().filename().string().starts_with("psi_snap_")) << item.path();
  }
  auto key = current_sealed_key();
  ASSERT_TRUE(key);
  const fs::path plain = tmp_dir() / "check.db";
  // The newest snapshot decrypts with the open book's key and holds the row written since opening.
  ASSERT_TRUE(decryptDBFile(folder(book.id) / names[1], plain, *key));
  EXPECT_EQ(file_text(plain, "SELECT x FROM probe"), "since opening");
}

TEST_F(AutoBackupTest, KeepsTheTenNewestAndIgnoresOtherFiles) {
  auto book = create("华联");
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  fs::create_directories(folder(book.id));
  // These names are not the book's snapshots, including a .db that looks like a temporary and an
  // "_auto_" name without a timestamp, so pruning leaves them all.
  const std::vector<std::string> others = {".tmp_20200101_000000.db", "notes.txt", "mine.db", "old_auto_x.dbenc"};
  for (const auto& name : others) write_text(folder(book.id) / name);
  // Eleven passes against a limit of ten: the first stamp is pruned and the eleventh kept.
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(once());
  auto names = names_in(folder(book.id));
  EXPECT_EQ(names.size(), 10u + others.size());
  EXPECT_EQ(std::count(names.begin(), names.end(), "华联_auto_20260301_150405.db"), 0);  // the oldest
  EXPECT_EQ(std::count(names.begin(), names.end(), "华联_auto_20260301_151405.db"), 1);  // the newest
  for (const auto& name : others) EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
}

TEST_F(AutoBackupTest, RenamingTheBookNeverPrunesItsNewSnapshots) {
  auto book = create("账本");
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(once());
  // The new name sorts before the old one; its snapshots are still the newest.
  ASSERT_TRUE(rename_book(data_dir(), book.id, "A店"));
  ASSERT_TRUE(once());
  ASSERT_TRUE(once());
  auto names = names_in(folder(book.id));
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("A店_auto_"); }),
            2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "账本_auto_20260301_150405.db"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "账本_auto_20260301_150505.db"), 0);
}

TEST_F(AutoBackupTest, ASnapshotNeverOverwritesOneOfTheSameSecond) {
  auto book = create("华联");
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  // Called directly so the clock does not advance; the second pass would produce the same name, so
  // it fails rather than replacing the first file.
  ASSERT_TRUE(psiAutoLocalBackupOnce(data_dir(), log_));
  auto second = psiAutoLocalBackupOnce(data_dir(), log_);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().message.starts_with("快照目标已存在: ")) << second.error().message;
  EXPECT_EQ(names_in(folder(book.id)).size(), 1u);
}

TEST(PeriodicTask, OneTaskRunsAfterEachPeriodOnOneThreadAndStopsCleanly) {
  PeriodicTask task;
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::atomic<int> runs{0};
  auto run = [&] {
    std::lock_guard lock(mu);
    threads.insert(std::this_thread::get_id());
    ++runs;
  };
  // start refuses while a task runs, and stop returns at once without waiting out the hour.
  ASSERT_TRUE(task.start(run, std::chrono::hours(1)));
  EXPECT_FALSE(task.start(run, std::chrono::milliseconds(1)));
  task.stop();         // does not wait for the hour
  EXPECT_EQ(runs, 0);  // no run at start
  EXPECT_FALSE(task.running());

  ASSERT_TRUE(task.start(run, std::chrono::milliseconds(5)));
  EXPECT_FALSE(task.start(run, std::chrono::milliseconds(5)));
  // Polls for up to about ten seconds until three runs have happened.
  for (int i = 0; i < 2000 && runs < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  task.stop();
  const int stopped_at = runs;
  EXPECT_GE(stopped_at, 3);
  // Every run came from the same single thread.
  EXPECT_EQ(threads.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // No run happens after stop has returned.
  EXPECT_EQ(runs, stopped_at);
}

TEST_F(AutoBackupTest, TheProcessTaskStartsOnceAndFollowsTheFirstRequest) {
  auto book = create("华联");
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  const fs::path other = data_dir() / "other";
  running_clock_ = true;
  // The second start is ignored, so snapshots go only under the first folder and the other folder
  // is never created.
  PsiStartAutoLocalBackup([this] { return data_dir(); }, std::chrono::milliseconds(5));
  PsiStartAutoLocalBackup([other] { return other; }, std::chrono::milliseconds(5));
  for (int i = 0; i < 2000 && snapshots(book.id) < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop_auto_local_backup();
  EXPECT_GE(snapshots(book.id), 2u);
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(AutoBackupTest, BooksOpenAndCloseWhileTheTaskRuns) {
  auto plain = create("明");
  auto sealed = create("密");
  seal(sealed.id, "pw123456");
  running_clock_ = true;
  // Books are opened and closed every few milliseconds while the task runs every millisecond. Each
  // folder may hold only files of its own kind, and no temporary files may be left behind.
  PsiStartAutoLocalBackup([this] { return data_dir(); }, std::chrono::milliseconds(1));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(open_book(data_dir(), i % 2 ? sealed.id : plain.id, i % 2 ? "pw123456" : ""));
    exec("CREATE TABLE IF NOT EXISTS probe (x TEXT)");
    exec("INSERT INTO probe VALUES ('x')");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(psiCloseCurrentDB());
  }
  stop_auto_local_backup();
  for (const auto& name : names_in(folder(sealed.id))) EXPECT_TRUE(name.ends_with(".dbenc")) << name;
  for (const auto& name : names_in(folder(plain.id))) EXPECT_TRUE(name.ends_with(".db")) << name;
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
}  // namespace orlu::books
