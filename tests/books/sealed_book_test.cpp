// Sealed books: opening on a private working copy, sealing back at close,
// wrong passwords, the lock against a second process, a crash during the
// write-back, and passwords that change or go away while the book is open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/hex.h"
#include "books/book_lifecycle.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::error_text;
using orlu::testing::write_text;
using namespace std::chrono_literals;

// Reads the whole file and compares its first 16 bytes, the header text plus its NUL, with the
// SQLite header; a missing or unreadable file counts as not plain, and so does a sealed file,
// which begins with its nonce.
bool is_plain_database(const fs::path& p) {
  auto text = read_file(p);
  return text && text->starts_with(std::string("SQLite format 3\0", 16));
}

// Keeps only the permission bits, so a regular file with mode 0100600 compares equal to 0600; if
// stat fails, the zero-initialised struct gives 0.
int mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Waits up to a minute for `p` to exist, looking every `step`.
bool wait_for(const fs::path& p, std::chrono::microseconds step = 5ms) {
  // The deadline is on the steady clock, so a change of wall-clock time neither shortens nor
  // lengthens the minute.
  auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    // Only existence is checked, so callers read the file at once and rely on its writer creating
    // it whole.
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(step);
  }
  return false;
}

// This test program started again as a child process that runs one mode of
// SealedBookChild.Run; killed when the object goes away.
class Child : public orlu::testing::Child {
 public:
  // The child runs only the named test, and the NAME=VALUE entries in env_extra pick its mode and
  // give it paths, ids and keys.
  explicit Child(const std::vector<std::string>& env_extra) : orlu::testing::Child("SealedBookChild.Run", env_extra) {}
};

std::string env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable reads as empty, so callers test with empty() and never handle a null
  // pointer.
  return v == nullptr ? "" : v;
}

// The child side: "hold" opens a sealed book, writes "opened" (or the
// error's text) and keeps it open; "writeback" seals a working copy into a
// stored file again and again.
TEST(SealedBookChild, Run) {
  std::string mode = env("ORLU_SEALED_CHILD");
  // In an ordinary run of the suite the variable is unset, so this test skips instead of blocking
  // in one of the endless loops below.
  if (mode.empty()) GTEST_SKIP() << "runs only as a child process of the sealed-book tests";
  fs::path ready = env("ORLU_CHILD_READY");
  if (mode == "hold") {
    // std::stoll throws if the book id is empty or not a number, which ends the child before it
    // writes the ready file.
    auto opened = open_book(env("ORLU_CHILD_DATA"), std::stoll(env("ORLU_CHILD_BOOK")), env("ORLU_CHILD_PASSWORD"));
    // Written whole by a rename: the parent reads it as soon as it exists.
    (void)write_file(ready, opened ? std::string("opened") : error_text(opened));
    // Never returns: the process keeps the book open, with whatever lock the open holds, until the
    // parent kills it.
    for (;;) std::this_thread::sleep_for(1s);
  }
  // The key comes hex-encoded because environment values are text; a bad encoding fails the child
  // before any write.
  auto key = hex_decode(env("ORLU_CHILD_KEY"));
  ASSERT_TRUE(key);
  // Endless on purpose: the parent kills the process during some later pass, and only the first
  // pass writes the ready file, so by then the stored file holds at least one complete sealing of
  // the working copy.
  for (bool first = true;; first = false) {
    ASSERT_TRUE(encryptDBFile(env("ORLU_CHILD_WORKING"), env("ORLU_CHILD_STORED"), *key));
    if (first) (void)write_file(ready, "written");
  }
}

class SealedBookTest : public BookRegistryTest {
 protected:
  // A book with one unit row, sealed under kPassword.
  PsiTenantMeta make_sealed(const std::string& name = "甲") {
    // The new book is not sealed yet, so it opens with an empty password; the row is inserted and
    // the book closed before sealing.
    PsiTenantMeta made = create(name);
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    exec("INSERT INTO product_unit (name) VALUES ('封存前')");
    EXPECT_TRUE(psiCloseCurrentDB());
    seal(made.id, kPassword);
    // Read back from the registry so the returned entry carries the salt and flags that sealing
    // set.
    return entry(made.id);
  }
  Bytes key_of(std::int64_t id, const std::string& password) {
    // Derives the key the same way the book's own code does, from the registry's hex salt; it
    // assumes the salt decodes.
    return derive_book_key(password, *hex_decode(entry(id).enc_salt));
  }
  // Whether the stored file of `id` unseals with `password` (into a scratch file).
  bool unseals(std::int64_t id, const std::string& password) {
    fs::path scratch = root() / "scratch.db";
    // The scratch copy is removed after each call, so a later check never sees a file left by an
    // earlier one.
    bool ok = decryptDBFile(file_of(id), scratch, key_of(id, password)).has_value();
    fs::remove(scratch);
    return ok;
  }
  // Matches only rows that the tests insert, whose names share that first character; after
  // make_sealed and one insert this returns the two names joined by a comma.
  std::string units() { return query_text("SELECT group_concat(name, ',') FROM product_unit WHERE name LIKE '封%'"); }

  static constexpr const char* kPassword = "口令1234";
};

TEST_F(SealedBookTest, OpensOnAPrivateWorkingCopyAndSealsItBack) {
  PsiTenantMeta book = make_sealed();
  fs::path stored = file_of(book.id);
  EXPECT_FALSE(is_plain_database(stored));

  // An empty password on a sealed book gets its own prompt text, not the decryption failure that a
  // wrong password gets below.
  auto empty = open_book(data_dir(), book.id, "");
  EXPECT_EQ(error_text(empty), "该账套已加密，请输入密码");
  auto wrong = open_book(data_dir(), book.id, "wrong-password");
  EXPECT_FALSE(wrong);
  EXPECT_EQ(error_text(wrong), "解密失败（密码错误或文件损坏）");
  EXPECT_EQ(psiCurrentTenantID(), 0);
  // Failed opens leave no current book and no working copy behind in the temporary directory.
  EXPECT_TRUE(temp_files().empty());

  auto opened = open_book(data_dir(), book.id, kPassword);
  ASSERT_TRUE(opened) << error_text(opened);
  // The connection runs on a decrypted copy in the temporary directory, named psi_dec_*.db and
  // readable by the owner only, while the stored file stays sealed.
  fs::path working = (*psiGetDB())->path();
  EXPECT_EQ(working.parent_path(), tmp_dir());
  EXPECT_TRUE(working.filename().string().starts_with("psi_dec_"));
  EXPECT_EQ(working.extension(), ".db");
  EXPECT_EQ(mode_of(working), 0600);
  EXPECT_FALSE(is_plain_database(stored));
  EXPECT_EQ(units(), "封存前");
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");

  // Closing seals the working copy back into the stored file through its ".tmp" sibling, then
  // removes the working copy; reopening shows the insert made while open.
  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_TRUE(temp_files().empty());
  EXPECT_FALSE(fs::exists(stored.string() + ".tmp"));
  EXPECT_FALSE(is_plain_database(stored));
  EXPECT_EQ(mode_of(stored), 0600);
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(units(), "封存前,封存后");

  // Opening another book seals this one back as well.
  PsiTenantMeta other = create("乙");
  ASSERT_TRUE(open_book(data_dir(), other.id, ""));
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(SealedBookTest, CommittedChangesSurviveAConnectionLeftOpenAtClose) {
  PsiTenantMeta book = make_sealed();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  auto db = psiGetDB();
  ASSERT_TRUE(db);
  // The open transaction keeps a connection alive across the close; the committed insert before it
  // must still reach the sealed file, and the rollback after the close must not undo it.
  auto held = (*db)->begin();  // keeps a connection, and the journal, alive over the close
  ASSERT_TRUE(held);
  ASSERT_TRUE(psiCloseCurrentDB());
  held->rollback();
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(units(), "封存前,封存后");
}

TEST_F(SealedBookTest, ReadersNeverSeeAHalfClosedBook) {
  PsiTenantMeta book = make_sealed();
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  std::atomic<int> reads{0};
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        // Between a close and the next open there is no current book, so readers skip those
        // moments; the test requires only that no reader crashes and that each round's row
        // survives.
        if (auto db = psiGetDB()) {
          if ((*db)->QueryRow("SELECT COUNT(*) FROM product_unit")) ++reads;
        }
      }
    });
  }
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
    exec("INSERT INTO product_unit (name) VALUES ('封" + std::to_string(round) + "')");
    ASSERT_TRUE(psiCloseCurrentDB());
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  // Five rounds of open, insert, close give five rows in order after the row from make_sealed.
  EXPECT_EQ(units(), "封存前,封0,封1,封2,封3,封4");
}

TEST_F(SealedBookTest, DamagedSaltIsRefused) {
  PsiTenantMeta book = make_sealed();
  auto cfg = *psiLoadConfig(data_dir());
  // A salt that is not hex is refused with the metadata error before any key is derived or file
  // decrypted.
  cfg.find(book.id)->enc_salt = "not hex";
  save(cfg);
  EXPECT_EQ(error_text(open_book(data_dir(), book.id, kPassword)), "加密元数据损坏");
  EXPECT_EQ(psiCurrentTenantID(), 0);
}

TEST_F(SealedBookTest, AFailedSealingKeepsTheWorkingCopyAndTheOldFile) {
  PsiTenantMeta book = make_sealed();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  fs::path stored = file_of(book.id);
  std::string before = *read_file(stored);
  // A directory at the ".tmp" path makes writing the sealed file fail, while the stored file
  // itself stays reachable.
  fs::create_directories(stored.string() + ".tmp");  // the write-back cannot be written

  ::testing::internal::CaptureStdout();
  auto closed = psiCloseCurrentDB();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(closed);
  // The failure is printed to stdout with a fixed prefix, followed by the write error.
  EXPECT_TRUE(out.starts_with("[psi-enc] 重新加密失败: 写入加密文件失败: ")) << out;
  // The book stays open on its working copy, so that nothing is lost.
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  EXPECT_EQ(units(), "封存前,封存后");
  // Nothing was written over the stored file; the new row lives only in the still-open working
  // copy, which stays plain and owner-only.
  EXPECT_EQ(*read_file(stored), before);
  fs::path working = (*psiGetDB())->path();
  EXPECT_TRUE(is_plain_database(working));
  EXPECT_EQ(mode_of(working), 0600);
}

TEST_F(SealedBookTest, ASecondProcessIsRefusedWhileTheBookIsOpen) {
  PsiTenantMeta book = make_sealed();
  fs::path ready = root() / "ready";
  Child holder({"ORLU_SEALED_CHILD=hold", "ORLU_CHILD_READY=" + ready.string(),
                "ORLU_CHILD_DATA=" + data_dir().string(), "ORLU_CHILD_BOOK=" + std::to_string(book.id),
                std::string("ORLU_CHILD_PASSWORD=") + kPassword});
  ASSERT_TRUE(holder.started());
  // Wait for the ready file, whose content then shows whether the child opened the book or which
  // error it got.
  ASSERT_TRUE(wait_for(ready));
  ASSERT_EQ(*read_file(ready), "opened");

  auto refused = open_book(data_dir(), book.id, kPassword);
  EXPECT_FALSE(refused);
  // While another process holds the sealed book, opening it here fails with kSealedBookInUse and
  // leaves no book current.
  EXPECT_EQ(error_text(refused), kSealedBookInUse);
  EXPECT_EQ(psiCurrentTenantID(), 0);

  // The lock goes with the process, even when it is killed.
  holder.kill_now();
  std::error_code ignored;
  // A killed child cannot remove its working copy, so it is removed here; the open afterwards must
  // succeed, showing the lock ended with the process.
  for (const auto& left : temp_files()) fs::remove(left, ignored);  // the killed process's copy
  auto opened = open_book(data_dir(), book.id, kPassword);
  EXPECT_TRUE(opened) << error_text(opened);
}

TEST_F(SealedBookTest, KillingTheWriteBackLeavesAFileThatOpens) {
  PsiTenantMeta made = create("甲");
  ASSERT_TRUE(open_book(data_dir(), made.id, ""));
  // Some megabytes, so that a kill lands inside a write.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO product_unit (name) SELECT '填充' || hex(randomblob(600)) FROM n");
  ASSERT_TRUE(psiCloseCurrentDB());
  seal(made.id, kPassword);
  fs::path stored = file_of(made.id);
  Bytes key = key_of(made.id, kPassword);

  // The working copy as an open book leaves it after a change.
  fs::path working = root() / "working.db";
  // The working copy is made by hand from the stored file, so a child can seal it repeatedly
  // without any book being open here.
  ASSERT_TRUE(decryptDBFile(stored, working, key));
  {
    auto db = db::Database::open(working.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->Exec("INSERT INTO product_unit (name) VALUES ('封存后')"));
    (*db)->close();
  }
  // The stored file must unseal to exactly these bytes after every kill, whether the interrupted
  // pass finished or not.
  std::string want = *read_file(working);

  // Each round kills the writer while it writes "<stored>.tmp", a little
  // later into the write each time.
  fs::path tmp = stored.string() + ".tmp";
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::error_code ignored;
    // Without this, the ".tmp" left by the last kill would already exist, and the next wait would
    // return before the new writer starts writing.
    fs::remove(tmp, ignored);  // left by the previous round's kill
    fs::path ready = root() / ("ready-" + std::to_string(round));
    Child writer({"ORLU_SEALED_CHILD=writeback", "ORLU_CHILD_READY=" + ready.string(),
                  "ORLU_CHILD_WORKING=" + working.string(), "ORLU_CHILD_STORED=" + stored.string(),
                  "ORLU_CHILD_KEY=" + hex_encode(key)});
    ASSERT_TRUE(writer.started());
    ASSERT_TRUE(wait_for(ready));
    ASSERT_TRUE(wait_for(tmp, 100us));
    // Round 0 kills as soon as ".tmp" appears, round 7 about 21 ms later, so the kills land at
    // different points of the write.
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
    writer.kill_now();
    fs::path check = root() / "check.db";
    // The stored file is replaced only after a complete ".tmp" is written, so a kill at any point
    // must leave a file that unseals and authenticates.
    auto unsealed = decryptDBFile(stored, check, key);
    ASSERT_TRUE(unsealed) << unsealed.error().message;
    EXPECT_TRUE(*read_file(check) == want);
  }

  auto opened = open_book(data_dir(), made.id, kPassword);
  ASSERT_TRUE(opened) << error_text(opened);
  EXPECT_EQ(units(), "封存后");
}

TEST_F(SealedBookTest, ChangingThePasswordSealsTheStoredFileAgain) {
  PsiTenantMeta book = make_sealed();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  // A wrong current password is refused, and the stored file still unseals with the old password
  // afterwards.
  EXPECT_EQ(error_text(set_book_password(data_dir(), "wrong", "新口令abc")), "当前密码错误");
  EXPECT_TRUE(unseals(book.id, kPassword));

  auto changed = set_book_password(data_dir(), kPassword, "新口令abc");
  ASSERT_TRUE(changed) << error_text(changed);
  EXPECT_TRUE(unseals(book.id, "新口令abc"));
  EXPECT_FALSE(unseals(book.id, kPassword));
  // The salt is kept, so only the key derived from the new password changes; the book stays open
  // through the change.
  EXPECT_EQ(entry(book.id).enc_salt, book.enc_salt);
  EXPECT_EQ(verify_book_password(data_dir(), book.id, "新口令abc"), PasswordCheck::passed);
  EXPECT_EQ(psiCurrentTenantID(), book.id);

  ASSERT_TRUE(psiCloseCurrentDB());
  // After closing, the old password gets the ordinary decryption failure.
  EXPECT_EQ(error_text(open_book(data_dir(), book.id, kPassword)), "解密失败（密码错误或文件损坏）");
  ASSERT_TRUE(open_book(data_dir(), book.id, "新口令abc"));
  EXPECT_EQ(units(), "封存前,封存后");
}

TEST_F(SealedBookTest, RemovingThePasswordUnsealsTheStoredFile) {
  PsiTenantMeta book = make_sealed();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  EXPECT_EQ(error_text(remove_book_password(data_dir(), "wrong")), "密码错误");

  auto removed = remove_book_password(data_dir(), kPassword);
  ASSERT_TRUE(removed) << error_text(removed);
  PsiTenantMeta now = entry(book.id);
  // Removing the password clears the hash, the flag and the salt, and writes the open working copy
  // out as a plain stored file, including the row inserted before the removal.
  EXPECT_TRUE(now.password_hash.empty());
  EXPECT_FALSE(now.encrypted);
  EXPECT_TRUE(now.enc_salt.empty());
  fs::path stored = file_of(book.id);
  EXPECT_TRUE(is_plain_database(stored));
  EXPECT_TRUE(temp_files().empty());
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  // The book is now open on the stored file itself, so no working copy remains.
  EXPECT_EQ((*psiGetDB())->path(), stored.string());  // open on the stored file itself
  EXPECT_EQ(units(), "封存前,封存后");

  ASSERT_TRUE(psiCloseCurrentDB());
  ASSERT_TRUE(open_book(data_dir(), book.id, ""));
  EXPECT_EQ(units(), "封存前,封存后");
}

TEST_F(SealedBookTest, RenamingTheOpenSealedBookKeepsItSealed) {
  PsiTenantMeta book = make_sealed();
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  exec("INSERT INTO product_unit (name) VALUES ('封存后')");
  auto renamed = rename_book(data_dir(), book.id, "乙");
  ASSERT_TRUE(renamed) << error_text(renamed);
  EXPECT_EQ(psiCurrentTenantID(), book.id);
  // The open book still runs on a single working copy after the rename, while the stored file
  // moves to its new name and stays sealed.
  EXPECT_EQ(std::ranges::count_if(temp_files(), [](const fs::path& p) { return p.extension() == ".db"; }), 1);
  EXPECT_EQ(units(), "封存前,封存后");
  fs::path stored = file_of(book.id);
  EXPECT_EQ(stored.filename(), "001_乙.db");
  EXPECT_FALSE(is_plain_database(stored));

  ASSERT_TRUE(psiCloseCurrentDB());
  EXPECT_TRUE(temp_files().empty());
  ASSERT_TRUE(open_book(data_dir(), book.id, kPassword));
  EXPECT_EQ(units(), "封存前,封存后");
}

}  // namespace
}  // namespace orlu::books
