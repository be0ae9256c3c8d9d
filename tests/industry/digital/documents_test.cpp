// Document numbers, stock moves and the completion guard shared by the
// digital documents.
#include "industry/digital/documents.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/digital/digital_fixture.h"

namespace orlu::industry::digital {
namespace {

using namespace std::chrono;

// Local noon of 15 March 2026 in a time zone 8 hours east of UTC.
SystemTime march_15(minutes utc = hours{4}) { return sys_days{year{2026} / 3 / 15} + utc; }

// Calls the document helpers directly inside transactions on the fresh book, then reads stock and
// journal rows back per product and warehouse.
class DigitalDocuments : public orlu::testing::DigitalBookTest {
 protected:
  // Answers the new product's row id, so each case gets its own untouched stock pair.
  std::int64_t product(const std::string& name) {
    return exec("INSERT INTO product (code, name) VALUES (?, ?)", {name, name});
  }
  // The pair's journal rows as "direction/quantity/price".
  std::vector<std::string> journal_of(std::int64_t product_id, std::int64_t warehouse_id) {
    std::vector<std::string> out;
    auto rows = db().Query(
        "SELECT biz_type, biz_id, direction, quantity, price FROM stock_log WHERE product_id = ? AND warehouse_id = ? "
        "ORDER BY id",
        {product_id, warehouse_id});
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) {
        out.push_back(fmt::format("{} {} {}/{:g}/{:g}", r.get_text(0), r.get_int(1), r.get_int(2), r.get_double(3),
                                  r.get_double(4)));
      }
    }
    return out;
  }
  // Runs the body in one transaction of the book; an error returned by the body undoes its writes
  // and comes back as the result.
  Status in_tx(const std::function<Status(db::Tx&)>& body) { return db::in_transaction(db(), body); }

  // "CST-8" is a POSIX zone string for eight hours east of UTC, so 04:00 UTC is local noon.
  orlu::testing::ScopedTimeZone tz_{"CST-8"};
};

TEST_F(DigitalDocuments, NumbersCountOnFromTheDaysLargestSequence) {
  ScopedClock clock([] { return march_15(); });
  // With no order of the day, the sequence starts at 001.
  EXPECT_EQ(nextOrderNo(db(), "ZZ", "assembly_order"), "ZZ20260315001");
  exec("INSERT INTO assembly_order (order_no, assembly_date) VALUES ('ZZ20260314042', '2026-03-14')");
  exec("INSERT INTO assembly_order (order_no, assembly_date) VALUES ('ZZ20260315007', '2026-03-15')");
  // The 14th's 042 is ignored, and the 15th's largest, 007, is followed by 008.
  EXPECT_EQ(nextOrderNo(db(), "ZZ", "assembly_order"), "ZZ20260315008");

  // Past 999 the sequence goes on by number, not by text.
  exec("INSERT INTO assembly_order (order_no, assembly_date) VALUES ('ZZ20260315999', '2026-03-15')");
  EXPECT_EQ(nextOrderNo(db(), "ZZ", "assembly_order"), "ZZ202603151000");
  exec("INSERT INTO assembly_order (order_no, assembly_date) VALUES ('ZZ202603151000', '2026-03-15')");
  // As text, ZZ20260315999 sorts above ZZ202603151000, so a text maximum would answer 1000 again;
  // the answer 1001 shows the suffix is compared as a number.
  EXPECT_EQ(nextOrderNo(db(), "ZZ", "assembly_order"), "ZZ202603151001");

  // Each table has its own sequence; statements are numbered in their own column.
  exec(
      "INSERT INTO peer_statement (statement_no, peer_name, period_start, period_end) "
      "VALUES ('DZ20260315002', 'p', '2026-03-01', '2026-03-15')");
  // peer_statement keeps its numbers in statement_no, not order_no.
  EXPECT_EQ(nextOrderNo(db(), "DZ", "peer_statement"), "DZ20260315003");
  EXPECT_EQ(nextOrderNo(db(), "JH", "trade_in_order"), "JH20260315001");
  // A table outside the fixed list is never read.
  EXPECT_EQ(nextOrderNo(db(), "ZZ", "assembly_order; DROP TABLE assembly_order"), "ZZ20260315001");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM assembly_order").as_int(), 4);
}

TEST_F(DigitalDocuments, ANewLocalDayStartsAtOne) {
  ScopedClock noon([] { return march_15(); });
  exec("INSERT INTO repair_order (order_no, receive_date) VALUES ('WX20260315005', '2026-03-15')");
  // 16:30 UTC is half past midnight of the 16th here.
  ScopedClock after_midnight([] { return march_15(hours{16} + minutes{30}); });
  // The 15th's 005 belongs to another local day, so the 16th starts again at 001.
  EXPECT_EQ(nextOrderNo(db(), "WX", "repair_order"), "WX20260316001");
}

TEST_F(DigitalDocuments, NumbersAreDrawnWhileTheCallersTransactionIsOpen) {
  ScopedClock clock([] { return march_15(); });
  exec(
      "INSERT INTO exchange_order (order_no, exchange_date, return_product_id, new_product_id) "
      "VALUES ('HH20260315001', '2026-03-15', 0, 0)");
  // Drawn inside an open transaction, a number comes from committed rows only: 002 both before and
  // after the uncommitted insert, and 003 once it is committed.
  auto saved = in_tx([&](db::Tx& tx) -> Status {
    // The draw is a plain read on another connection: it neither waits for
    // this transaction nor sees its rows.
    auto no = nextOrderNo(db(), "HH", "exchange_order");
    EXPECT_EQ(no, "HH20260315002");
    ORLU_RETURN_IF_ERROR(db::run(tx,
                                 "INSERT INTO exchange_order (order_no, exchange_date, return_product_id, "
                                 "new_product_id) VALUES (?, '2026-03-15', 0, 0)",
                                 {no}));
    EXPECT_EQ(nextOrderNo(db(), "HH", "exchange_order"), "HH20260315002");
    return {};
  });
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(nextOrderNo(db(), "HH", "exchange_order"), "HH20260315003");
}

// Selects which of the three move helpers a case calls.
enum class Kind { kOut, kInAtCost, kInKeepingCost };

TEST_F(DigitalDocuments, MovesBookThroughTheLedgerAndJournal) {
  struct Case {
    std::string name;
    std::optional<std::pair<double, double>> before;  // quantity, cost
    Kind kind;
    double quantity, price;
    std::string stock;
    std::string journal;
  };
  // Worked rows: an out of 5 from 2@50 leaves −3 at the unchanged 50; an out at price 120 keeps
  // cost 80 but journals 120; an in at cost gives (4 × 80 + 2 × 100) / 6 = 86.67; an in keeping
  // cost ignores the 999, journals price 0 and leaves cost 80, or 0 without a row.
  const std::vector<Case> cases = {
      {"out below zero", std::pair{2.0, 50.0}, Kind::kOut, 5, 0, "-3@50.00", "t 9 -1/5/0"},
      {"out without a row", std::nullopt, Kind::kOut, 3, 0, "-3@0.00", "t 9 -1/3/0"},
      {"out at a cost", std::pair{4.0, 80.0}, Kind::kOut, 1, 120, "3@80.00", "t 9 -1/1/120"},
      {"in at cost averages", std::pair{4.0, 80.0}, Kind::kInAtCost, 2, 100, "6@86.67", "t 9 1/2/100"},
      {"in at cost without a row", std::nullopt, Kind::kInAtCost, 2, 100, "2@100.00", "t 9 1/2/100"},
      {"in keeping cost", std::pair{4.0, 80.0}, Kind::kInKeepingCost, 2, 999, "6@80.00", "t 9 1/2/0"},
      {"in keeping cost without a row", std::nullopt, Kind::kInKeepingCost, 2, 999, "2@0.00", "t 9 1/2/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh product per case limits each pair's stock and journal to that one move.
    const auto p = product(c.name);
    if (c.before) stock_row(p, 1, c.before->first, c.before->second);
    auto moved = in_tx([&](db::Tx& tx) -> Status {
      const StockMove move{"t", 9, p, 1, c.quantity, c.price};
      switch (c.kind) {
        case Kind::kOut:
          return move_out(tx, move);
        case Kind::kInAtCost:
          return move_in_at_cost(tx, move);
        case Kind::kInKeepingCost:
          return move_in_keeping_cost(tx, move);
      }
      // Unreached, as every Kind has its case; it keeps the lambda returning on every path.
      return {};
    });
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(stock_of(p, 1), c.stock);
    EXPECT_EQ(journal_of(p, 1), std::vector<std::string>{c.journal});
  }
}

TEST_F(DigitalDocuments, StockAndJournalAgreeAfterEveryKindOfMove) {
  // Replaying the pair's journal gives the stored quantity and cost, so a
  // later reversal of any document of the pair keeps the cost right.
  const auto p = product("phone");
  // Trace: 4@80; an out of 1 gives 3@80; keeping-cost ins of 1 and 2 give 6@80; then 2 at 100
  // gives 8@85.
  auto moved = in_tx([&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(move_in_at_cost(tx, {"peer_transfer", 1, p, 1, 4, 80}));
    ORLU_RETURN_IF_ERROR(move_out(tx, {"trade_in_new", 2, p, 1, 1, 0}));
    ORLU_RETURN_IF_ERROR(move_in_keeping_cost(tx, {"trade_in_old", 3, p, 1, 1, 0}));
    ORLU_RETURN_IF_ERROR(move_in_keeping_cost(tx, {"exchange_return", 4, p, 1, 2, 0}));
    ORLU_RETURN_IF_ERROR(move_in_at_cost(tx, {"disassembly_in", 5, p, 1, 2, 100}));
    return {};
  });
  ASSERT_TRUE(moved) << moved.error().message;
  // (6 × 80 + 2 × 100) / 8
  EXPECT_EQ(stock_of(p, 1), "8@85.00");
  // The journal's signed quantities, 4 − 1 + 1 + 2 + 2, add up to the stored 8.
  EXPECT_EQ(scalar("SELECT SUM(direction * quantity) FROM stock_log WHERE product_id = ?", {p}).as_double(), 8);
  ASSERT_TRUE(in_tx([&](db::Tx& tx) -> Status {
    // Recalculating the pair through the ledger must leave 8@85 as stored.
    core::psiRecalcCost(tx, p, 1);
    return {};
  }));
  EXPECT_EQ(stock_of(p, 1), "8@85.00");
}

TEST_F(DigitalDocuments, ProductZeroMovesNothing) {
  // Every helper treats product 0 as nothing to move: no error, no stock row and no journal row.
  auto moved = in_tx([&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(move_out(tx, {"exchange_out", 1, 0, 1, 1, 0}));
    ORLU_RETURN_IF_ERROR(move_in_at_cost(tx, {"assembly_in", 1, 0, 1, 1, 500}));
    ORLU_RETURN_IF_ERROR(move_in_keeping_cost(tx, {"trade_in_old", 1, 0, 1, 1, 0}));
    return {};
  });
  ASSERT_TRUE(moved);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock").as_int(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_log").as_int(), 0);
}

TEST_F(DigitalDocuments, ShopWarehouseFallsBackToTheDefaultOnceWarehouseOneIsGone) {
  // Answers the shop warehouse, or -1 when the lookup failed.
  auto warehouse = [&] {
    std::int64_t id = -1;
    EXPECT_TRUE(in_tx([&](db::Tx& tx) -> Status {
      auto found = shop_warehouse(tx);
      if (!found) return std::unexpected(found.error());
      id = *found;
      return {};
    }));
    return id;
  };
  const auto second = exec("INSERT INTO warehouse (name) VALUES ('二号仓')");
  // Warehouse 1 wins while it exists, even with a second warehouse present.
  EXPECT_EQ(warehouse(), 1);
  exec("UPDATE warehouse SET is_default = 0 WHERE id = 1");
  exec("UPDATE warehouse SET is_default = 1 WHERE id = ?", {second});
  // Warehouse 1 is deleted only after the default flag has moved to the second warehouse, which
  // the fallback then answers.
  exec("DELETE FROM warehouse WHERE id = 1");
  EXPECT_EQ(warehouse(), second);

  const auto p = product("mouse");
  auto moved = in_tx([&](db::Tx& tx) -> Status {
    auto w = shop_warehouse(tx);
    if (!w) return std::unexpected(w.error());
    return move_in_keeping_cost(tx, {"trade_in_old", 1, p, *w, 1, 0});
  });
  ASSERT_TRUE(moved);
  // The move follows the looked-up warehouse, so nothing lands in the deleted warehouse 1.
  EXPECT_EQ(stock_of(p, second), "1@0.00");
  EXPECT_EQ(stock_of(p, 1), "none");
}

TEST_F(DigitalDocuments, AFailedMoveLeavesTheDraftAndNothingMoved) {
  const auto p = product("cpu");
  stock_row(p, 1, 5, 100);
  const auto order = exec("INSERT INTO assembly_order (order_no, assembly_date, warehouse_id) VALUES ('ZZ1', 'd', 1)");
  // Every journal insert now fails, so the move after the status change fails.
  exec("CREATE TRIGGER refuse_journal BEFORE INSERT ON stock_log BEGIN SELECT RAISE(ABORT, 'journal full'); END");
  auto done = in_tx([&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(complete_draft(tx, "assembly_order", order, "只有草稿状态可以完成"));
    return move_out(tx, {"assembly", order, p, 1, 1, 100});
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "journal full");
  // The failure also undoes the status change made by complete_draft: the order stays a draft,
  // with stock at 5@100.
  EXPECT_EQ(read_status(db(), "assembly_order", order), 1);
  EXPECT_EQ(stock_of(p, 1), "5@100.00");
}

TEST_F(DigitalDocuments, GuardRefusesAnythingButADraft) {
  const auto order = exec("INSERT INTO trade_in_order (order_no, order_date, status) VALUES ('JH1', 'd', 2)");
  struct Case {
    std::string table;
    std::int64_t id;
  };
  // A completed order, a missing id and a table that is not a document all get the caller's
  // refusal.
  for (const auto& c : std::vector<Case>{{"trade_in_order", order}, {"trade_in_order", 999}, {"product", 1}}) {
    SCOPED_TRACE(c.table + " " + std::to_string(c.id));
    auto done = in_tx([&](db::Tx& tx) { return complete_draft(tx, c.table, c.id, "只有草稿状态可以完成"); });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "只有草稿状态可以完成");
  }
  EXPECT_EQ(read_status(db(), "trade_in_order", order), 2);
  // read_status answers 0 for a missing row, and the refused completion left the order's status at
  // 2.
  EXPECT_EQ(read_status(db(), "trade_in_order", 999), 0);
}

TEST_F(DigitalDocuments, TwoCompletionsOfOneDraftMoveStockOnce) {
  const auto p = product("gpu");
  stock_row(p, 1, 4, 100);
  const auto order = exec("INSERT INTO assembly_order (order_no, assembly_date, warehouse_id) VALUES ('ZZ1', 'd', 1)");
  constexpr const char* kRefusal = "只有草稿状态可以完成";

  // Both read the draft status before either opens its transaction.
  std::latch both_read(2);
  auto complete = [&]() -> Status {
    const bool draft = read_status(db(), "assembly_order", order) == 1;
    both_read.arrive_and_wait();
    if (!draft) return fail(kRefusal);
    return db::in_transaction(db(), [&](db::Tx& tx) -> Status {
      // Inside the transaction, complete_draft decides: only one of the two finds the draft and
      // moves the stock.
      ORLU_RETURN_IF_ERROR(complete_draft(tx, "assembly_order", order, kRefusal));
      return move_out(tx, {"assembly", order, p, 1, 1, 100});
    });
  };
  Status first, second;
  std::thread a([&] { first = complete(); });
  std::thread b([&] { second = complete(); });
  a.join();
  b.join();

  // Exactly one completion succeeds, and the other carries the refusal.
  ASSERT_NE(first.has_value(), second.has_value());
  EXPECT_EQ((first ? second : first).error().message, kRefusal);
  // Stock dropped from 4 to 3 once, with a single journal line.
  EXPECT_EQ(stock_of(p, 1), "3@100.00");
  EXPECT_EQ(journal_of(p, 1), std::vector<std::string>{fmt::format("assembly {} -1/1/100", order)});
  EXPECT_EQ(read_status(db(), "assembly_order", order), 2);
}

}  // namespace
}  // namespace orlu::industry::digital
