// Peer statements: which completed transfers a generation takes in, how they
// are grouped by peer and numbered, and the confirm and dispute marks.
#include "industry/digital/peer_statements.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "db/tx_helpers.h"
#include "industry/digital/document_fixture.h"
#include "support/held_writer.h"

namespace orlu::industry::digital {
namespace {

using Lines = std::vector<std::string>;

// The helpers write transfers straight into the table and read each statement back as one line, so
// a test compares a whole generation at once.
class DigitalPeerStatement : public orlu::testing::DigitalDocumentTest {
 protected:
  // A transfer as stored, numbered by its id.
  std::int64_t transfer(const std::string& peer, const std::string& direction, double total,
                        const std::string& date = "2026-03-10", int status = 2) {
    // The row goes in with an empty order_no because the id is known only after the insert. The
    // default status 2 is the completed state that generation takes in, and status 1 is left out.
    const std::int64_t id = exec(
        "INSERT INTO peer_transfer (order_no, direction, peer_name, transfer_date, total_amount, status) "
        "VALUES ('', ?, ?, ?, ?, ?)",
        {direction, peer, date, total, status});
    exec("UPDATE peer_transfer SET order_no = 'DH' || id WHERE id = ?", {id});
    return id;
  }
  // "number peer start~end out/in/net items" of every statement, oldest first.
  Lines statements() {
    Lines out;
    // The inner subquery orders items by peer_transfer_id before group_concat, so the item list is
    // stable. SQLite's || renders a REAL amount as text like 100.0.
    auto rows = db().Query(
        "SELECT statement_no, peer_name, period_start, period_end, total_out_amount, total_in_amount, net_amount, "
        "(SELECT group_concat(peer_transfer_id || ':' || amount, ',') FROM "
        "(SELECT peer_transfer_id, amount FROM peer_statement_item i WHERE i.statement_id = s.id "
        "ORDER BY peer_transfer_id)) FROM peer_statement s ORDER BY id");
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) {
        // {:g} drops trailing zeros, so totals read 100/30/70 while the concatenated item amounts
        // keep their 100.0 form.
        out.push_back(fmt::format("{} {} {}~{} {:g}/{:g}/{:g} {}", r.get_text(0), r.get_text(1), r.get_text(2),
                                  r.get_text(3), r.get_double(4), r.get_double(5), r.get_double(6), r.get_text(7)));
      }
    }
    return out;
  }
};

TEST_F(DigitalPeerStatement, OneStatementPerPeerWithConsecutiveNumbers) {
  const auto a1 = transfer("A店", "out", 100);
  const auto a2 = transfer("A店", "in", 30, "2026-03-15");  // on the period's end
  const auto b1 = transfer("B店", "in", 80, "2026-03-01");
  transfer("B店", "out", 500, "2026-03-16");     // after the end
  transfer("B店", "out", 700, "2026-02-28");     // before the start
  transfer("A店", "out", 900, "2026-03-05", 1);  // still open

  // With empty parameters the period runs from the first of the month to the day the statement
  // numbers carry. Only completed transfers inside it, ends included, are taken.
  auto made = call("GeneratePeerStatement", "");
  ASSERT_TRUE(made.success) << made.message;
  EXPECT_EQ(made.message, "已生成 2 张对账单");
  EXPECT_EQ(made.data, nullptr);
  // For A店, out 100 and in 30 give a net of 70 (out minus in); B店 has out 0 and in 80, giving -80.
  // The last three digits are one sequence across peers, so A店 gets 001 and B店 002.
  EXPECT_EQ(statements(), (Lines{"DZ20260315001 A店 2026-03-01~2026-03-15 100/30/70 " + std::to_string(a1) + ":100.0," +
                                     std::to_string(a2) + ":30.0",
                                 "DZ20260315002 B店 2026-03-01~2026-03-15 0/80/-80 " + std::to_string(b1) + ":80.0"}));

  // Every transfer in the period is already in a statement, so the run fails instead of writing an
  // empty one. An empty object is read the same as an empty string.
  auto again = call("GeneratePeerStatement", Json::object());
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "无可对账的调货单（该期间内需先完成调货单且未对账）");

  // A transfer completed later goes into a statement of its own, numbered on.
  transfer("A店", "out", 5);
  auto later = call("GeneratePeerStatement", "");
  EXPECT_EQ(later.message, "已生成 1 张对账单");
  // The sequence goes on to 003 rather than starting over. The 18 bytes are the 13-character
  // number, a space and A店 (1 + 3 UTF-8 bytes).
  EXPECT_EQ(statements().back().substr(0, 18), "DZ20260315003 A店");
}

TEST_F(DigitalPeerStatement, PeersAreToldApartByTheirExactNames) {
  transfer("A店", "out", 10);
  transfer("a店", "out", 20);
  transfer("A店 ", "out", 40);

  // The filter matches the exact name, so only the 20 transfer of a店 is taken.
  auto one = call("GeneratePeerStatement", Json{{"peer_name", "a店"}});
  ASSERT_TRUE(one.success) << one.message;
  EXPECT_EQ(one.message, "已生成 1 张对账单");
  // A one-day period on the transfers' own date still takes them, so both ends are inclusive. A店
  // and "A店 " count as two peers.
  auto rest = call("GeneratePeerStatement", Json{{"period_start", "2026-03-10"}, {"period_end", "2026-03-10"}});
  EXPECT_EQ(rest.message, "已生成 2 张对账单");
  Lines peers;
  // The peer starts after the number and its space (offset 14) and ends before the period's "
  // 2026".
  for (const auto& s : statements()) peers.push_back(s.substr(14, s.find(" 2026") - 14));
  // The first statement is a店's; the order of the other two is not asserted, so only they are
  // sorted.
  std::sort(peers.begin() + 1, peers.end());
  EXPECT_EQ(peers, (Lines{"a店", "A店", "A店 "}));
  // A filter that matches no peer gives the same failure as a period with nothing left.
  EXPECT_EQ(call("GeneratePeerStatement", Json{{"peer_name", "B店"}}).message,
            "无可对账的调货单（该期间内需先完成调货单且未对账）");
}

TEST_F(DigitalPeerStatement, APeerWhoseStatementCannotBeWrittenIsLeftForLater) {
  transfer("A店", "out", 10);
  const auto b = transfer("B店", "out", 20);
  // B店's statement insert is refused, yet the run still succeeds and keeps A店's statement.
  refuse_inserts("peer_statement", "peer_name", "B店");
  auto made = call("GeneratePeerStatement", "");
  ASSERT_TRUE(made.success) << made.message;
  EXPECT_EQ(made.message, "已生成 1 张对账单");
  // The only item is A店's, so B店's transfer stays free for a later run.
  EXPECT_EQ(count("peer_statement_item"), 1);

  // refuse_inserts named its trigger refuse_peer_statement, so dropping it lets B店 through.
  exec("DROP TRIGGER refuse_peer_statement");
  auto later = call("GeneratePeerStatement", "");
  EXPECT_EQ(later.message, "已生成 1 张对账单");
  // B店 now takes 002, continuing after A店's 001.
  EXPECT_EQ(statements().back(), "DZ20260315002 B店 2026-03-01~2026-03-15 20/0/20 " + std::to_string(b) + ":20.0");

  // A failing item insert undoes the whole generation.
  transfer("C店", "out", 30);
  // Unlike a refused statement, a refused item aborts the whole run. The count stays 2, so C店's
  // statement row is not kept either.
  exec(
      "CREATE TRIGGER refuse_items BEFORE INSERT ON peer_statement_item BEGIN SELECT RAISE(ABORT, 'refused by test'); "
      "END");
  auto failed = call("GeneratePeerStatement", "");
  EXPECT_FALSE(failed.success);
  EXPECT_NE(failed.message.find("refused by test"), std::string::npos) << failed.message;
  EXPECT_EQ(count("peer_statement"), 2);
}

TEST_F(DigitalPeerStatement, TwoGenerationsAtOnceTakeATransferInOnce) {
  const auto t = transfer("A店", "out", 10);
  // The book's writer is held while a second generation starts; the first
  // one, made under it, commits only once the second is waiting to write.
  PsiResult second;
  // The first transaction claims t by writing an item for it. The second generation, waiting
  // behind it, must then find nothing left to take.
  auto first = testing::while_writer_held(
      db(),
      [&](db::Tx& tx) -> Status {
        ORLU_RETURN_IF_ERROR(db::run(tx,
                                     "INSERT INTO peer_statement (statement_no, peer_name, period_start, period_end, "
                                     "total_out_amount, total_in_amount, net_amount, status) "
                                     "VALUES ('DZ1', 'A店', '2026-03-01', '2026-03-15', 10, 0, 10, 1)"));
        // last_insert_rowid() ties the item to the statement inserted just before it in the same
        // transaction.
        return db::run(tx,
                       "INSERT INTO peer_statement_item (statement_id, peer_transfer_id, amount) VALUES "
                       "(last_insert_rowid(), ?, 10)",
                       {t});
      },
      [&] { second = call("GeneratePeerStatement", ""); });
  ASSERT_TRUE(first) << user_text(first.error());
  EXPECT_FALSE(second.success);
  EXPECT_EQ(second.message, "无可对账的调货单（该期间内需先完成调货单且未对账）");
  // The single statement and item are the ones written by hand, so t was taken in once.
  EXPECT_EQ(count("peer_statement_item"), 1);
  EXPECT_EQ(count("peer_statement"), 1);
}

TEST_F(DigitalPeerStatement, TheListGivesStatusAsTextBalanceAndItemCount) {
  // A name holding % is used to show that the search treats it literally.
  transfer("100%数码", "out", 50);
  transfer("100%数码", "in", 20);
  transfer("B店", "in", 80);
  ASSERT_TRUE(call("GeneratePeerStatement", "").success);

  auto all = call("ListPeerStatements", "");
  ASSERT_TRUE(all.success) << all.message;
  ASSERT_EQ(all.data.size(), 2u);
  EXPECT_EQ(all.data[0]["peer_name"], "B店");
  // Balance is out minus in: 0 - 80 = -80 here, and 50 - 20 = 30 below.
  EXPECT_EQ(all.data[0]["balance"], -80.0);
  EXPECT_EQ(all.data[0]["item_count"], 1);
  EXPECT_EQ(all.data[0]["status"], "pending");
  EXPECT_EQ(all.data[1]["peer_name"], "100%数码");
  EXPECT_EQ(all.data[1]["total_out_amount"], 50.0);
  EXPECT_EQ(all.data[1]["total_in_amount"], 20.0);
  EXPECT_EQ(all.data[1]["balance"], 30.0);
  EXPECT_EQ(all.data[1]["item_count"], 2);
  EXPECT_EQ(all.data[1]["period_start"], "2026-03-01");
  EXPECT_EQ(all.data[1]["remark"], "");

  // "%" matches only the name that contains it and "_" matches none, so neither acts as a LIKE
  // wildcard. An empty search lists both statements.
  for (const auto& [search, size] :
       std::vector<std::pair<std::string, std::size_t>>{{"%", 1}, {"_", 0}, {"店", 1}, {"", 2}}) {
    auto found = call("ListPeerStatements", Json{{"search", search}});
    ASSERT_TRUE(found.success);
    EXPECT_EQ(found.data.size(), size) << search;
  }
}

TEST_F(DigitalPeerStatement, ConfirmAndDisputeAcceptAnyStateAndKeepTheReason) {
  transfer("A店", "out", 10);
  ASSERT_TRUE(call("GeneratePeerStatement", "").success);
  const auto id = scalar("SELECT id FROM peer_statement").as_int();

  // The reason is kept in remark, as the listing after confirmation shows.
  auto disputed = call("DisputePeerStatement", Json{{"id", id}, {"reason", "少算一台"}});
  ASSERT_TRUE(disputed.success) << disputed.message;
  EXPECT_EQ(disputed.message, "已标记争议");
  EXPECT_EQ(call("ListPeerStatements", "").data[0]["status"], "disputed");

  // Confirming a disputed statement is accepted and does not clear its remark.
  auto confirmed = call("ConfirmPeerStatement", Json{{"id", id}});
  ASSERT_TRUE(confirmed.success);
  EXPECT_EQ(confirmed.message, "已确认");
  auto listed = call("ListPeerStatements", "").data[0];
  EXPECT_EQ(listed["status"], "confirmed");
  EXPECT_EQ(listed["remark"], "少算一台");

  for (const auto* action : {"ConfirmPeerStatement", "DisputePeerStatement"}) {
    // An id of 0, or none at all, is refused before any lookup.
    EXPECT_EQ(call(action, Json{{"id", 0}}).message, "无效ID");
    EXPECT_EQ(call(action, "").message, "无效ID");
    // An id without a statement changes nothing and still succeeds.
    EXPECT_TRUE(call(action, Json{{"id", 99}}).success);
  }
}

// An incoming borrowing that is completed and then returned is counted once, on its own in side:
// out 0, in 40, net -40. The return does not reverse it.
TEST_F(DigitalPeerStatement, AReturnedBorrowingCountsUnderItsOwnDirection) {
  product(1, "iPhone 15");
  auto saved = call("SavePeerTransfer", Json{{"direction", "in"},
                                             {"peer_name", "A店"},
                                             {"transfer_type", "borrow"},
                                             {"items", {{{"product_id", 1}, {"quantity", 1}, {"price", 40}}}}});
  ASSERT_TRUE(saved.success) << saved.message;
  const auto id = saved.data["id"].get<std::int64_t>();
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  ASSERT_TRUE(call("ReturnPeerTransfer", Json{{"id", id}}).success);
  // After the return the transfer is still at status 2, so the generation takes it in.
  ASSERT_TRUE(call("GeneratePeerStatement", "").success);
  EXPECT_EQ(statements(), (Lines{"DZ20260315001 A店 2026-03-01~2026-03-15 0/40/-40 " + std::to_string(id) + ":40.0"}));
}

}  // namespace
}  // namespace orlu::industry::digital
