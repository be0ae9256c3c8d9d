// Two processes of the program on one data folder (a till window beside the
// main window, or the program started twice): one creates books, renames a
// book and changes a sealed book's password while the other keeps opening
// another book, which rewrites the registry each time. Every change answered
// as made is still there afterwards, no book number is given out twice, and
// the password that verifies is the one that opens.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "base/files.h"
#include "books/book_lifecycle.h"
#include "books/book_lock.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "support/book_registry_fixture.h"
#include "support/child_process.h"

namespace orlu::books {
namespace {

namespace fs = std::filesystem;
using orlu::testing::BookRegistryTest;
using orlu::testing::Child;
using orlu::testing::error_text;
using orlu::testing::wait_until;
using orlu::testing::write_text;

constexpr int kRounds = 24;
constexpr int kSwitches = 300;  // per process: 600 openings
constexpr const char* kPassword = "口令1234";

std::string env(const char* name) { return orlu::testing::env_text(name); }

// The child side. Modes:
//  opener: opens and closes the book again and again until the stop file
//    appears (at most 5000 times), writing "opened" (or the error's text)
//    after the first opening;
//  switcher: switches between two plain books kSwitches times and writes
//    the number of "in use" refusals (and the first other failure);
//  changer: for kRounds rounds creates a book and renames the book, and
//    every third round changes the password of the sealed book
//    ORLU_CHILD_SEALED; writes every change answered as made to the log.
TEST(SharedFolderChild, Run) {
  const std::string mode = env("ORLU_SHARED_CHILD");
  if (mode.empty()) GTEST_SKIP() << "runs only as a child process of the shared-folder tests";
  const fs::path data = env("ORLU_CHILD_DATA");
  const fs::path ready = env("ORLU_CHILD_READY");
  const std::int64_t id = std::stoll(env("ORLU_CHILD_BOOK"));
  if (mode == "opener") {
    const fs::path stop = env("ORLU_CHILD_STOP");
    for (int i = 0; i < 5000 && !fs::exists(stop); ++i) {
      auto opened = open_book(data, id, "");
      if (i == 0) write_text(ready, opened ? std::string("opened") : error_text(opened));
      ASSERT_TRUE(opened) << error_text(opened);
      ASSERT_TRUE(psiCloseCurrentDB());
    }
    return;
  }
  if (mode == "switcher") {
    // Once the start file is there, switches between the book and the
    // second book ORLU_CHILD_OTHER kSwitches times; reports the refusals.
    const std::int64_t other = std::stoll(env("ORLU_CHILD_OTHER"));
    ASSERT_TRUE(wait_until([&] { return fs::exists(env("ORLU_CHILD_START")); }));
    int refused = 0;
    std::string other_failure;
    for (int i = 0; i < kSwitches; ++i) {
      for (std::int64_t book : {id, other}) {
        auto opened = open_book(data, book, "");
        if (error_text(opened) == kBookInUse) {
          ++refused;
        } else if (!opened && other_failure.empty()) {
          other_failure = error_text(opened);
        }
      }
    }
    ASSERT_TRUE(psiCloseCurrentDB());
    write_text(ready, fmt::format("{} {}", refused, other_failure));
    return;
  }
  ASSERT_EQ(mode, "changer");
  const std::int64_t sealed = std::stoll(env("ORLU_CHILD_SEALED"));
  std::string password = env("ORLU_CHILD_PASSWORD");
  ASSERT_TRUE(open_book(data, sealed, password));
  std::ostringstream log;
  for (int i = 0; i < kRounds; ++i) {
    auto made = create_named_book(data, {fmt::format("新建{}", i), ""});
    if (made) log << "created " << made->id << "\n";
    const std::string name = fmt::format("甲{}", i);
    if (rename_book(data, id, name)) log << "renamed " << name << "\n";
    if (i % 3 == 0) {
      const std::string next = fmt::format("新口令{}", i);
      if (set_book_password(data, password, next)) {
        password = next;
        log << "password " << next << "\n";
      }
    }
  }
  ASSERT_TRUE(psiCloseCurrentDB());
  write_text(ready, log.str());
}

class SharedFolderTest : public BookRegistryTest {};

TEST_F(SharedFolderTest, ChangesOfOneProcessSurviveTheOpeningsOfAnother) {
  const PsiTenantMeta renamed = create("甲");
  const PsiTenantMeta opened = create("乙");
  const PsiTenantMeta sealed = create("丙");
  seal(sealed.id, kPassword);

  const fs::path stop = root() / "stop";
  auto opener_env = child_env_of("ORLU_SHARED_CHILD", "opener", opened.id, "");
  opener_env.push_back("ORLU_CHILD_STOP=" + stop.string());
  Child opener("SharedFolderChild.Run", opener_env);
  ASSERT_TRUE(opener.started());
  ASSERT_EQ(wait_ready(), "opened");

  const fs::path changes = root() / "changes";
  Child changer("SharedFolderChild.Run",
                {"ORLU_SHARED_CHILD=changer", "ORLU_CHILD_READY=" + changes.string(),
                 "ORLU_CHILD_DATA=" + data_dir().string(), "ORLU_CHILD_BOOK=" + std::to_string(renamed.id),
                 "ORLU_CHILD_SEALED=" + std::to_string(sealed.id), std::string("ORLU_CHILD_PASSWORD=") + kPassword});
  ASSERT_TRUE(changer.started());
  const int status = changer.wait();
  write_text(stop);
  opener.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::set<std::int64_t> created;
  std::string last_name = renamed.name;
  std::vector<std::string> passwords = {kPassword};
  std::istringstream log(read_file(changes).value_or(""));
  for (std::string what, value; log >> what >> value;) {
    if (what == "created") created.insert(std::stoll(value));
    if (what == "renamed") last_name = value;
    if (what == "password") passwords.push_back(value);
  }
  EXPECT_EQ(created.size(), static_cast<std::size_t>(kRounds));
  EXPECT_GT(passwords.size(), 1u);

  auto cfg = psiLoadConfig(data_dir());
  ASSERT_TRUE(cfg);
  std::map<std::int64_t, int> seen;
  for (const auto& t : cfg->tenants) {
    ++seen[t.id];
    EXPECT_TRUE(fs::exists(book_file_path(data_dir(), t))) << t.id << " " << t.db_file;
  }
  for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << "book number " << id << " given out twice";
  for (std::int64_t id : created) EXPECT_EQ(seen.count(id), 1u) << "created book " << id << " lost";
  EXPECT_EQ(cfg->tenants.size(), 3 + created.size());

  EXPECT_EQ(entry(renamed.id).name, last_name);
  EXPECT_TRUE(open_book(data_dir(), renamed.id, ""));

  // Only the last password acknowledged verifies, and it is the one that opens.
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    SCOPED_TRACE(passwords[i]);
    const bool last = i + 1 == passwords.size();
    EXPECT_EQ(verify_book_password(data_dir(), sealed.id, passwords[i]).has_value(), last);
    EXPECT_EQ(open_book(data_dir(), sealed.id, passwords[i]).has_value(), last);
  }
}

// The main window switching books while a till opens one of them: neither
// holds the other's book when it opens it, so no opening is refused as in
// use, though each closing records its clean close under the book's lock.
TEST_F(SharedFolderTest, TwoProcessesSwitchingBetweenTwoPlainBooksAreNeverToldInUse) {
  const PsiTenantMeta first = create("甲");
  const PsiTenantMeta second = create("乙");
  const fs::path start = root() / "start";
  std::vector<std::unique_ptr<Child>> switchers;
  std::vector<fs::path> reports;
  for (int n = 0; n < 2; ++n) {
    reports.push_back(root() / fmt::format("switched-{}", n));
    // The two go round the books in opposite orders, so that each opens
    // the book the other has just closed.
    const PsiTenantMeta& mine = n == 0 ? first : second;
    const PsiTenantMeta& theirs = n == 0 ? second : first;
    switchers.push_back(std::make_unique<Child>(
        "SharedFolderChild.Run",
        std::vector<std::string>{"ORLU_SHARED_CHILD=switcher", "ORLU_CHILD_READY=" + reports.back().string(),
                                 "ORLU_CHILD_DATA=" + data_dir().string(), "ORLU_CHILD_BOOK=" + std::to_string(mine.id),
                                 "ORLU_CHILD_OTHER=" + std::to_string(theirs.id),
                                 "ORLU_CHILD_START=" + start.string()}));
    ASSERT_TRUE(switchers.back()->started());
  }
  write_text(start);
  int refused = 0;
  for (int n = 0; n < 2; ++n) {
    const int status = switchers[n]->wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << n;
    std::istringstream report(read_file(reports[n]).value_or(""));
    int count = -1;
    report >> count;
    std::string other_failure;
    std::getline(report >> std::ws, other_failure);
    EXPECT_EQ(other_failure, "") << n;
    refused += count;
  }
  std::cout << "[ openings ] " << 4 * kSwitches << " openings, " << refused << " refused as in use\n";
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace orlu::books
