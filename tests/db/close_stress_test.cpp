// Closing and reopening a book while eight threads read and write through it:
// nothing crashes, every failed call answers an error, and what a call
// reported as written is exactly what the book holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "db/database.h"
#include "test_support.h"

namespace orlu::db {
namespace {

// Stands in for the process-wide open book: a handle published under a mutex.
class OpenBook {
 public:
  std::shared_ptr<Database> get() {
    std::lock_guard lock(mu_);
    return db_;
  }
  std::shared_ptr<Database> swap(std::shared_ptr<Database> db) {
    std::lock_guard lock(mu_);
    std::swap(db, db_);
    return db;
  }

 private:
  std::mutex mu_;
  std::shared_ptr<Database> db_;
};

struct Outcomes {
  std::set<std::string> written;      // tokens whose write was reported done
  std::set<std::string> not_written;  // tokens whose write was reported failed
  std::map<std::string, int> errors;  // error texts seen, with counts
  int successes = 0;
  int no_book = 0;
};

void worker(OpenBook& book, int id, const std::atomic<bool>& stop, Outcomes& out) {
  std::mt19937 rng(static_cast<unsigned>(id));
  int seq = 0;
  auto tally = [&out](const Status& status) {
    if (status) {
      ++out.successes;
    } else {
      ++out.errors[status.error().message];
    }
  };
  // A write is remembered by its token, to be looked for in the book at the end.
  auto tally_write = [&](const Status& status, const std::string& token) {
    (status ? out.written : out.not_written).insert(token);
    tally(status);
  };
  while (!stop) {
    auto db = book.get();
    if (!db) {
      ++out.no_book;
      std::this_thread::yield();
      continue;
    }
    const std::string token = std::to_string(id) + "-" + std::to_string(seq++);
    switch (rng() % 4) {
      case 0: {  // a document-like transaction
        Status status = [&]() -> Status {
          auto tx = db->begin();
          if (!tx) return std::unexpected(tx.error());
          ORLU_RETURN_IF_ERROR(tx->Exec("INSERT INTO doc (token, kind) VALUES (?, 'tx')", {token}));
          auto count = tx->QueryRow("SELECT COUNT(*) FROM doc WHERE token = ?", {token});
          if (!count) return std::unexpected(count.error());
          if ((*count)->get_int(0) != 1) return fail("事务内读不到自己的写入");
          ORLU_RETURN_IF_ERROR(tx->Exec("UPDATE doc SET kind = 'tx+' WHERE token = ?", {token}));
          return tx->commit();
        }();
        tally_write(status, token);
        break;
      }
      case 1: {  // a single write
        auto r = db->Exec("INSERT INTO doc (token, kind) VALUES (?, 'plain')", {token});
        tally_write(r ? Status{} : Status(std::unexpected(r.error())), token);
        break;
      }
      case 2: {  // a streamed report
        double total = 0;
        auto status = db->query_each("SELECT id, token FROM doc ORDER BY id", {}, [&](const Row& row) -> Status {
          total += static_cast<double>(row.get_int("id"));
          return {};
        });
        tally(status);
        break;
      }
      default: {  // a list read
        auto rows = db->Query("SELECT token, kind FROM doc ORDER BY id DESC LIMIT 20");
        tally(rows ? Status{} : Status(std::unexpected(rows.error())));
        break;
      }
    }
  }
}

TEST(DatabaseCloseStress, ReopenWhileEightThreadsWork) {
  orlu::testing::TempDir dir;
  const std::string path = (dir.path() / "stress.db").string();
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db) << db.error().message;
    ASSERT_TRUE((*db)->Exec("CREATE TABLE doc (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT UNIQUE, kind TEXT)"));
    (*db)->close();
  }
  OpenBook book;
  book.swap(*Database::open(path));

  constexpr int kThreads = 8;
  constexpr int kReopenings = 40;
  std::atomic<bool> stop{false};
  std::vector<Outcomes> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back(worker, std::ref(book), i, std::cref(stop), std::ref(outcomes[i]));
  }
  int reopen_failures = 0;
  for (int round = 0; round < kReopenings; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 5));
    auto old = book.swap(nullptr);
    if (old) old->close();
    if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto reopened = Database::open(path);
    if (!reopened) {
      ++reopen_failures;
      continue;
    }
    book.swap(*reopened);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  for (auto& t : threads) t.join();
  auto last = book.swap(nullptr);
  if (last) last->close();
  EXPECT_EQ(reopen_failures, 0);

  Outcomes all;
  for (const auto& o : outcomes) {
    all.written.insert(o.written.begin(), o.written.end());
    all.not_written.insert(o.not_written.begin(), o.not_written.end());
    for (const auto& [message, n] : o.errors) all.errors[message] += n;
    all.successes += o.successes;
  }
  // Every loser got the closed answer; nothing else went wrong.
  for (const auto& [message, n] : all.errors) EXPECT_EQ(message, kClosedMessage) << n << " times";
  EXPECT_GT(all.successes, 0);
  EXPECT_GT(all.errors[kClosedMessage], 0) << "no call ever met a closed book";
  std::printf("successes %d, closed answers %d, writes kept %zu\n", all.successes, all.errors[kClosedMessage],
              all.written.size());

  auto db = Database::open_read_only(path);
  ASSERT_TRUE(db) << db.error().message;
  std::set<std::string> stored;
  ASSERT_TRUE((*db)->query_each("SELECT token, kind FROM doc", {}, [&](const Row& row) -> Status {
    EXPECT_NE(row.get_text("kind"), "tx") << "a transaction committed only half of its work";
    stored.insert(row.get_text("token"));
    return {};
  }));
  EXPECT_EQ(stored, all.written);
  for (const auto& token : all.not_written) EXPECT_FALSE(stored.contains(token)) << token;
}

}  // namespace
}  // namespace orlu::db
