// The record of a clean close: an opening spares the whole-file damage check
// only for a book this program closed cleanly and nothing changed since.
#include "books/clean_close.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/current_book.h"
#include "support/book_registry_fixture.h"
#include "test_support.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::error_text;
using orlu::testing::write_text;

// File times move in clock ticks: a change right after the close could fall
// in the same tick, which no program that changes a book does.
void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

class CleanCloseTest : public orlu::testing::BookRegistryTest {
 protected:
  fs::path books_dir() { return psiTenantsDir(data_dir()); }
  fs::path record_of(std::int64_t id) { return clean_close_record_path(books_dir(), id); }

  // A book with some rows, opened and closed by the program.
  PsiTenantMeta closed_book(const std::string& name) {
    PsiTenantMeta made = create(name);
    EXPECT_TRUE(open_book(data_dir(), made.id, ""));
    for (int i = 0; i < 200; ++i) exec("INSERT INTO product_unit (name) VALUES ('单位" + std::to_string(i) + "')");
    EXPECT_TRUE(psiCloseCurrentDB());
    return made;
  }
};

TEST_F(CleanCloseTest, OnlyAnUnchangedFileAfterACleanCloseIsSpared) {
  struct Case {
    std::string name;
    // Given the book's stored file and its record.
    std::function<void(const fs::path& file, const fs::path& record)> change;
    bool spared;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](const fs::path&, const fs::path&) {}, true},
      {"a journal left beside the file",
       [](const fs::path& file, const fs::path&) { write_text(wal_path(file), std::string(64, 'j')); }, false},
      {"the same bytes written again behind the program's back",
       [](const fs::path& file, const fs::path&) {
         next_tick();
         write_text(file, read_file(file).value_or(""));
       },
       false},
      {"the file replaced by a copy of itself, as a restore does",
       [](const fs::path& file, const fs::path&) {
         const fs::path copy = file.string() + ".copy";
         fs::copy_file(file, copy);
         fs::rename(copy, file);
       },
       false},
      {"a record of another version of the program",
       [](const fs::path&, const fs::path& record) {
         std::string text = read_file(record).value_or("");
         write_text(record, "0.0.1" + text.substr(text.find('\n')));
       },
       false},
      {"no record", [](const fs::path&, const fs::path& record) { fs::remove(record); }, false},
      // The record is not flushed to the disk: a power cut may leave it empty or cut short.
      {"a record emptied by a power cut", [](const fs::path&, const fs::path& record) { write_text(record, ""); },
       false},
      {"a record cut short by a power cut",
       [](const fs::path&, const fs::path& record) {
         const std::string text = read_file(record).value_or("");
         write_text(record, text.substr(0, text.size() / 2));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PsiTenantMeta book = closed_book("书" + std::to_string(&c - cases.data()));
    ASSERT_TRUE(fs::exists(record_of(book.id)));
    c.change(file_of(book.id), record_of(book.id));
    EXPECT_EQ(take_clean_close(books_dir(), book.id, file_of(book.id)), c.spared);
    // Whatever it said, the record is gone: it serves one opening.
    EXPECT_FALSE(fs::exists(record_of(book.id)));
    EXPECT_FALSE(take_clean_close(books_dir(), book.id, file_of(book.id)));
  }
}

TEST_F(CleanCloseTest, AnOpeningTakesTheRecordAndACleanCloseWritesItBack) {
  const PsiTenantMeta plain = closed_book("明");
  const PsiTenantMeta sealed = closed_book("密");
  seal(sealed.id, "口令1234");
  ASSERT_TRUE(open_book(data_dir(), sealed.id, "口令1234"));
  ASSERT_TRUE(psiCloseCurrentDB());
  for (const auto& [book, password] : {std::pair{plain, ""}, std::pair{sealed, "口令1234"}}) {
    SCOPED_TRACE(book.name);
    ASSERT_TRUE(fs::exists(record_of(book.id)));
    ASSERT_TRUE(open_book(data_dir(), book.id, password));
    // A crash from here on finds no record.
    EXPECT_FALSE(fs::exists(record_of(book.id)));
    exec("INSERT INTO product_unit (name) VALUES ('又一个')");
    ASSERT_TRUE(psiCloseCurrentDB());
    EXPECT_TRUE(fs::exists(record_of(book.id)));
  }
  // Opening another book closes this one cleanly too.
  ASSERT_TRUE(open_book(data_dir(), plain.id, ""));
  ASSERT_TRUE(open_book(data_dir(), sealed.id, "口令1234"));
  EXPECT_TRUE(fs::exists(record_of(plain.id)));
  // A deleted book leaves no record behind.
  ASSERT_TRUE(delete_book(data_dir(), plain.id));
  EXPECT_FALSE(fs::exists(record_of(plain.id)));
}

TEST_F(CleanCloseTest, ABookDamagedBehindTheProgramsBackIsStillRefused) {
  const PsiTenantMeta book = closed_book("坏");
  const fs::path file = file_of(book.id);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  next_tick();
  // A damaged page, the file's size and modification time kept.
  std::string bytes = read_file(file).value_or("");
  ASSERT_GT(bytes.size(), 3u * 4096);
  for (std::size_t i = 2 * 4096 + 64; i < 3 * 4096; ++i) bytes[i] = '\x55';
  write_text(file, bytes);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  auto opened = open_book(data_dir(), book.id, "");
  EXPECT_FALSE(opened);
  EXPECT_EQ(error_text(opened), "打开数据库失败: 账套数据库已损坏");
  EXPECT_EQ(psiCurrentTenantID(), 0);
}

}  // namespace
}  // namespace orlu::books
