/*
 * Tests for the SQLite-backed Database handle and its transactions. Each test gets a fresh book
 * file in a temporary directory with one table t. The tests cover value binding and reading,
 * rejection of malformed SQL, per-connection settings from the pool, transaction isolation and
 * rollback, streaming with query_each, serialized write transactions under threads, error answers
 * after close or after the handle goes away, read-only opening, and paths containing URI
 * characters.
 */
#include "db/database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "test_support.h"

namespace orlu::db {
namespace {

using orlu::testing::TempDir;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open(path());
    ASSERT_TRUE(opened) << opened.error().message;
    db_ = *opened;
    ASSERT_TRUE(db_->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, i INTEGER, r REAL, s TEXT, b BLOB)"));
  }
  std::string path() const { return (dir_.path() / "book.db").string(); }
  // Returns -1 when the query fails or yields no row, so a failure cannot pass as a count of 0.
  std::int64_t count(Queryer& q, std::string_view sql = "SELECT COUNT(*) FROM t") {
    auto row = q.QueryRow(sql);
    EXPECT_TRUE(row) << row.error().message;
    return row && *row ? (*row)->get_int(0) : -1;
  }

  TempDir dir_;
  std::shared_ptr<Database> db_;
};

// Binds one value of each storage class, then NULL in three forms, and reads them back both typed
// and cross-typed.
TEST_F(DatabaseTest, BindsAndReadsEveryKindOfValue) {
  auto inserted =
      db_->Exec("INSERT INTO t (i, r, s, b) VALUES (?, ?, ?, ?)", {42, 2.5, "含'引号-- ;", Blob{0x00, 0xff}});
  ASSERT_TRUE(inserted) << inserted.error().message;
  EXPECT_EQ(inserted->rows_affected, 1);
  EXPECT_EQ(inserted->last_insert_id, 1);
  ASSERT_TRUE(
      db_->Exec("INSERT INTO t (i, r, s, b) VALUES (?, ?, ?, ?)", {nullptr, Value(), std::optional<int>(), nullptr}));

  auto rows = db_->Query("SELECT id, i, r, s, b FROM t ORDER BY id");
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 2u);
  const Row& full = (*rows)[0];
  EXPECT_EQ(full.get_int("i"), 42);
  EXPECT_DOUBLE_EQ(full.get_double(2), 2.5);
  EXPECT_EQ(full.get_text("s"), "含'引号-- ;");
  EXPECT_EQ(full.get_blob("b"), (Blob{0x00, 0xff}));
  // Cross-typed reads convert: integer 42 reads as the text "42", and the real 2.5 reads as
  // integer 2.
  EXPECT_EQ(full.get_text("i"), "42");
  EXPECT_EQ(full.get_int("r"), 2);

  const Row& empty = (*rows)[1];
  for (const char* column : {"i", "r", "s", "b"}) EXPECT_TRUE(empty.is_null(column)) << column;
  // NULL reads as 0, empty text or an empty blob; an unknown column name or an out-of-range index
  // also gives the default, not an error.
  EXPECT_EQ(empty.get_int("i"), 0);
  EXPECT_EQ(empty.get_double("r"), 0.0);
  EXPECT_EQ(empty.get_text("s"), "");
  EXPECT_TRUE(empty.get_blob("b").empty());
  EXPECT_EQ(empty.get_int("no_such_column"), 0);
  EXPECT_EQ(empty.get_text(99), "");

  // No matching row is a success holding an empty optional.
  auto none = db_->QueryRow("SELECT id FROM t WHERE id = ?", {999});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  auto updated = db_->Exec("UPDATE t SET i = i + 1");
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->rows_affected, 2);
}

TEST_F(DatabaseTest, RefusesMisuseWithAnError) {
  struct Case {
    const char* sql;
    Params params;
  };
  // Too few or too many parameters, a second statement, an unknown table and empty SQL must each
  // fail with a non-empty message.
  const Case cases[] = {
      {"INSERT INTO t (i) VALUES (?)", {}},
      {"INSERT INTO t (i) VALUES (?)", {1, 2}},
      {"INSERT INTO t (i) VALUES (1); DROP TABLE t", {}},
      {"SELECT * FROM no_such_table", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto r = db_->Exec(c.sql, c.params);
    EXPECT_FALSE(r) << c.sql;
    if (!r) {
      EXPECT_FALSE(r.error().message.empty());
    }
  }
  // The multi-statement case must not have run even its first INSERT.
  EXPECT_EQ(count(*db_), 0);
  EXPECT_EQ(db_->Exec("SELECT * FROM no_such_table").error().message, "no such table: no_such_table");
  // A trailing comment is not a second statement.
  EXPECT_TRUE(db_->Exec("INSERT INTO t (i) VALUES (1); -- done"));
}

TEST_F(DatabaseTest, EveryConnectionHasTheBookSettings) {
  // Two connections at once: the second is a fresh one from the pool.
  auto tx = db_->begin();
  ASSERT_TRUE(tx);
  // One connection is held by the transaction and the other comes from the handle. Both must have
  // WAL, foreign keys on, synchronous 1 and a busy timeout of at least a second.
  for (Queryer* q : {static_cast<Queryer*>(&*tx), static_cast<Queryer*>(db_.get())}) {
    EXPECT_EQ((*q->QueryRow("PRAGMA journal_mode"))->get_text(0), "wal");
    EXPECT_EQ((*q->QueryRow("PRAGMA foreign_keys"))->get_int(0), 1);
    EXPECT_EQ((*q->QueryRow("PRAGMA synchronous"))->get_int(0), 1);  // NORMAL
    EXPECT_GE((*q->QueryRow("PRAGMA busy_timeout"))->get_int(0), 1000);
  }
  tx->rollback();
  ASSERT_TRUE(db_->Exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
  ASSERT_TRUE(db_->Exec("CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id))"));
  // Foreign keys are enforced, so a missing parent 7 is refused.
  EXPECT_FALSE(db_->Exec("INSERT INTO child (parent_id) VALUES (7)"));
}

TEST_F(DatabaseTest, HandleSeesOnlyCommittedData) {
  {
    auto tx = db_->begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(tx->Exec("INSERT INTO t (i) VALUES (1)"));
    // The transaction sees its own insert while the handle, on another connection, still sees 0.
    EXPECT_EQ(count(*tx), 1);
    EXPECT_EQ(count(*db_), 0);
    ASSERT_TRUE(tx->commit());
    EXPECT_FALSE(tx->active());
    // After commit the transaction is inactive and refuses further work.
    EXPECT_FALSE(tx->Exec("INSERT INTO t (i) VALUES (2)"));
  }
  EXPECT_EQ(count(*db_), 1);
  {
    auto tx = db_->begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(tx->Exec("INSERT INTO t (i) VALUES (3)"));
    // Goes away without a commit.
  }
  EXPECT_EQ(count(*db_), 1);
  {
    auto tx = db_->begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(tx->Exec("INSERT INTO t (i) VALUES (4)"));
    EXPECT_FALSE(tx->Exec("INSERT INTO nowhere VALUES (1)"));
    // The failed statement does not end the transaction by itself; the explicit rollback drops the
    // earlier insert of 4.
    tx->rollback();
  }
  EXPECT_EQ(count(*db_), 1);
  // The connection of a rolled-back transaction is clean when handed out again.
  EXPECT_EQ((*db_->QueryRow("SELECT COUNT(*) FROM t WHERE i = 4"))->get_int(0), 0);
}

TEST_F(DatabaseTest, QueryEachStreamsAndStopsAtAnError) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(db_->Exec("INSERT INTO t (i) VALUES (?)", {i}));
  std::int64_t sum = 0;
  ASSERT_TRUE(db_->query_each("SELECT i FROM t", {}, [&](const Row& row) -> Status {
    sum += row.get_int(0);
    return {};
  }));
  // 0 + 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(sum, 10);

  int seen = 0;
  auto stopped = db_->query_each("SELECT i FROM t ORDER BY i", {}, [&](const Row& row) -> Status {
    ++seen;
    if (row.get_int(0) == 2) return fail("停");
    return {};
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "停");
  // The callback stops at the row holding 2, after seeing 0, 1 and 2, and its error is returned
  // unchanged.
  EXPECT_EQ(seen, 3);

  // Inside a transaction a callback may write on the same connection, even
  // with the statement being read from.
  auto tx = db_->begin();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(tx->query_each("SELECT id, i FROM t", {}, [&](const Row& row) -> Status {
    ORLU_RETURN_IF_ERROR(tx->Exec("UPDATE t SET r = ? WHERE id = ?", {row.get_double("i") * 2, row.get_int("id")}));
    auto again = tx->query_each("SELECT id, i FROM t", {}, [](const Row&) -> Status { return {}; });
    return again;
  }));
  ASSERT_TRUE(tx->commit());
  // Each of the five rows sets r to twice i, giving 2 × 10 = 20.
  EXPECT_EQ((*db_->QueryRow("SELECT SUM(r) FROM t"))->get_double(0), 20.0);
}

TEST_F(DatabaseTest, ConcurrentWritersLoseNoUpdate) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (id, i) VALUES (1, 0)"));
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        auto tx = db_->begin();
        if (!tx) {
          ++failures;
          continue;
        }
        auto row = tx->QueryRow("SELECT i FROM t WHERE id = 1");
        // A read-modify-write inside one transaction; lost updates would leave fewer than 8 × 25 =
        // 200.
        if (!row || !*row || !tx->Exec("UPDATE t SET i = ? WHERE id = 1", {(*row)->get_int(0) + 1}) || !tx->commit()) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ((*db_->QueryRow("SELECT i FROM t WHERE id = 1"))->get_int(0), kThreads * kRounds);
}

TEST_F(DatabaseTest, WriteTransactionsTakeTurns) {
  // Another thread's transaction begins while this one is under way and
  // gets its turn when this one commits; a second handle on the same file
  // still meets the lock in SQLite and waits there.
  auto first = db_->begin();
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(first->Exec("INSERT INTO t (i) VALUES (1)"));
  auto other = Database::open(path());
  ASSERT_TRUE(other);
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  // Two writers share this handle and one uses a second handle on the same file; all must succeed
  // once first commits.
  for (Database* handle : {db_.get(), other->get(), db_.get()}) {
    writers.emplace_back([&failures, handle] {
      auto tx = handle->begin();
      if (!tx || !tx->Exec("INSERT INTO t (i) VALUES (2)") || !tx->commit()) ++failures;
    });
  }
  ASSERT_TRUE(first->commit());
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures, 0);
  // The row from first plus one from each of the three writers gives 4.
  EXPECT_EQ(count(*db_), 4);

  // A transaction begun inside another on the same thread does not wait for
  // its own turn: it fails once the lock stays taken, and the outer one goes on.
  auto outer = db_->begin();
  ASSERT_TRUE(outer);
  auto inner = db_->begin();
  // The inner begin fails, and the outer transaction still commits its row, bringing the count to
  // 5.
  EXPECT_FALSE(inner);
  ASSERT_TRUE(outer->Exec("INSERT INTO t (i) VALUES (3)"));
  ASSERT_TRUE(outer->commit());
  EXPECT_EQ(count(*db_), 5);
  auto after = db_->begin();  // the turn was given back
  ASSERT_TRUE(after);
  after->rollback();
}

TEST_F(DatabaseTest, ClosedHandleAnswersAnError) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (i) VALUES (1)"));
  auto tx = db_->begin();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(tx->Exec("INSERT INTO t (i) VALUES (2)"));

  // The transaction belongs to this thread: closing does not wait for it.
  EXPECT_FALSE(db_->close(std::chrono::milliseconds(0)));
  EXPECT_TRUE(db_->closed());
  EXPECT_EQ(db_->Exec("INSERT INTO t (i) VALUES (3)").error().message, kClosedMessage);
  EXPECT_EQ(db_->Query("SELECT * FROM t").error().message, kClosedMessage);
  EXPECT_EQ(db_->begin().error().message, kClosedMessage);
  EXPECT_EQ(tx->Exec("INSERT INTO t (i) VALUES (4)").error().message, kClosedMessage);
  EXPECT_EQ(tx->commit().error().message, kClosedMessage);
  EXPECT_FALSE(tx->active());
  // Once the transaction has been ended, closing again reports success.
  EXPECT_TRUE(db_->close(std::chrono::milliseconds(0)));

  auto reopened = Database::open(path());
  ASSERT_TRUE(reopened);
  // Only the row committed before the close survives; the transaction's row 2 was never committed.
  EXPECT_EQ(count(**reopened), 1);
}

TEST_F(DatabaseTest, TransactionOutlivingItsHandleFailsSafely) {
  auto other = Database::open(path());
  ASSERT_TRUE(other);
  auto tx = (*other)->begin();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(tx->Exec("INSERT INTO t (i) VALUES (9)"));
  // The transaction outlives its handle's last owner; after that it must answer errors, and its
  // insert of 9 is never committed.
  other->reset();  // the last owner of the handle goes away
  EXPECT_EQ(tx->Exec("INSERT INTO t (i) VALUES (10)").error().message, kClosedMessage);
  EXPECT_FALSE(tx->commit());
  EXPECT_EQ(count(*db_), 0);
}

TEST_F(DatabaseTest, CloseInterruptsAndWaitsForOtherThreads) {
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(db_->Exec("INSERT INTO t (i) VALUES (?)", {i}));
  std::atomic<bool> started{false};
  Status outcome;
  std::thread reader([&] {
    // A statement that runs until it is interrupted.
    outcome = db_->query_each("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n", {},
                              [&](const Row&) -> Status {
                                started = true;
                                return {};
                              });
  });
  while (!started) std::this_thread::yield();
  // Close interrupts the reader on the other thread, waits for it and reports success; the reader
  // gets the closed message.
  EXPECT_TRUE(db_->close());
  reader.join();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, kClosedMessage);
}

TEST_F(DatabaseTest, ReadOnlyOpenReadsButNeverWrites) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (s) VALUES ('甲')"));
  db_->close();
  auto ro = Database::open_read_only(path());
  ASSERT_TRUE(ro) << ro.error().message;
  EXPECT_TRUE((*ro)->read_only());
  EXPECT_EQ((*(*ro)->QueryRow("SELECT s FROM t"))->get_text(0), "甲");
  EXPECT_FALSE((*ro)->Exec("INSERT INTO t (s) VALUES ('乙')"));

  // Read-only open does not create a missing file. A file of 4096 bytes of x is rejected by both
  // open modes, and so is a path in a missing directory.
  EXPECT_FALSE(Database::open_read_only((dir_.path() / "missing.db").string()));
  const auto junk = dir_.path() / "junk.db";
  std::ofstream(junk) << std::string(4096, 'x');
  EXPECT_FALSE(Database::open_read_only(junk.string()));
  EXPECT_FALSE(Database::open(junk.string()));
  EXPECT_FALSE(Database::open((dir_.path() / "no" / "such" / "dir.db").string()));
}

TEST_F(DatabaseTest, PathIsNeverReadAsUri) {
  // The name contains ? and &. The file is created under that literal name and is writable, so the
  // mode=ro text is never applied as a URI option.
  const auto odd = dir_.path() / "a?mode=ro&b.db";
  auto db = Database::open(odd.string());
  ASSERT_TRUE(db) << db.error().message;
  EXPECT_TRUE((*db)->Exec("CREATE TABLE x (a)"));
  EXPECT_TRUE(std::filesystem::exists(odd));
}

}  // namespace
}  // namespace orlu::db
