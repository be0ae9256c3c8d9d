// Peer transfers: amounts, numbers and the lock at the save, the list with
// its lines, the completion's moves, serial numbers and price points, and the
// return of a completed borrowing.
#include "industry/digital/peer_transfers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

using Lines = std::vector<std::string>;

// The helpers read a transfer's row, its lines and the price history back as strings, so each test
// compares whole outcomes.
class DigitalPeerTransfer : public orlu::testing::DigitalDocumentTest {
 protected:
  // Only products 1 and 2 exist, so a line for any other id lists an empty product_name.
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(1, "iPhone 15", 5999);
    product(2, "AirPods", 1299);
  }
  // A transfer of two units of product 1 at 60 and one of product 2 at 30.
  static Json transfer(Json extra = Json::object()) {
    // The total of 1 and the line amounts 999 and 0 do not match quantity × price, so a test can
    // see the save recompute them. update replaces top-level keys only, so an extra "items"
    // replaces both lines.
    Json t{{"direction", "out"},
           {"peer_name", "华强店"},
           {"transfer_type", "sale"},
           {"total_amount", 1},
           {"items",
            {{{"product_id", 1}, {"quantity", 2}, {"price", 60}, {"amount", 999}},
             {{"product_id", 2}, {"quantity", 1}, {"price", 30}, {"amount", 0}, {"sn", "SN-2"}}}}};
    t.update(extra);
    return t;
  }
  std::int64_t save(const Json& params) {
    auto saved = call("SavePeerTransfer", params);
    EXPECT_TRUE(saved.success) << saved.message;
    // Returns 0 when the save fails, after recording the failure.
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  std::string row_of(std::int64_t id) {
    // || yields NULL if any operand is NULL. The full strings expected below therefore show every
    // column present, with empty fields stored as empty text.
    return scalar(
               "SELECT order_no || '|' || direction || '|' || peer_name || '|' || transfer_date || '|' || "
               "total_amount || '|' || status || '|' || return_status || '|' || actual_return_date "
               "FROM peer_transfer WHERE id = ?",
               {id})
        .as_text();
  }
  Lines lines_of(std::int64_t id) {
    Lines out;
    auto rows = db().Query(
        "SELECT product_id, quantity, price, amount FROM peer_transfer_item WHERE order_id = ? "
        "ORDER BY id",
        {id});
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) {
        out.push_back(
            fmt::format("{} {:g}x{:g}={:g}", r.get_int(0), r.get_double(1), r.get_double(2), r.get_double(3)));
      }
    }
    return out;
  }
  Lines price_points() {
    Lines out;
    auto rows = db().Query("SELECT product_id, price_type, price, source FROM price_history ORDER BY id");
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) {
        out.push_back(fmt::format("{} {} {:g} {}", r.get_int(0), r.get_text(1), r.get_double(2), r.get_text(3)));
      }
    }
    return out;
  }
};

// A new transfer gets a number, the day's date, status 1, and a total rebuilt from its lines.
TEST_F(DigitalPeerTransfer, ANewTransferIsNumberedDatedAndItsAmountsRecomputed) {
  auto saved = call("SavePeerTransfer", transfer());
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  // The number is DH, the save's day and a sequence; this first save takes 001.
  EXPECT_EQ(saved.data["order_no"], "DH20260315001");
  EXPECT_EQ(saved.data["transfer_date"], "2026-03-15");
  // 2 × 60 + 1 × 30 = 150, and the given total of 1 is ignored. The line amounts become 120 and 30
  // in place of 999 and 0.
  EXPECT_EQ(saved.data["total_amount"], 150.0);
  EXPECT_EQ(saved.data["status"], 1);
  EXPECT_EQ(saved.data["items"][0]["amount"], 120.0);
  EXPECT_EQ(saved.data["items"][1]["amount"], 30.0);
  const std::int64_t id = saved.data["id"].get<std::int64_t>();
  EXPECT_EQ(row_of(id), "DH20260315001|out|华强店|2026-03-15|150.0|1||");
  EXPECT_EQ(lines_of(id), (Lines{"1 2x60=120", "2 1x30=30"}));
  // The type is always written, so the column's default never applies.
  EXPECT_EQ(scalar("SELECT transfer_type FROM peer_transfer WHERE id = ?", {id}).as_text(), "sale");
  // A null type is stored as empty text, and an explicit date is kept. The number still carries
  // the save's day with the next sequence, not the given date.
  auto untyped = call("SavePeerTransfer", transfer({{"transfer_type", nullptr}, {"transfer_date", "2026-03-02"}}));
  ASSERT_TRUE(untyped.success) << untyped.message;
  EXPECT_EQ(untyped.data["order_no"], "DH20260315002");
  EXPECT_EQ(scalar("SELECT transfer_type || '|' || transfer_date FROM peer_transfer WHERE id = ?",
                   {untyped.data["id"].get<std::int64_t>()})
                .as_text(),
            "|2026-03-02");
}

TEST_F(DigitalPeerTransfer, ASaveIsRefusedWithoutPeerOrWithUnreadableParameters) {
  struct Case {
    std::string params;
    std::string message;
  };
  // An empty or null peer name is refused. A body that is not JSON, or items that are not an
  // array, fail parsing. None of the cases writes anything.
  const std::vector<Case> cases = {
      {transfer({{"peer_name", ""}}).dump(), "对方名称不能为空"},
      {transfer({{"peer_name", nullptr}}).dump(), "对方名称不能为空"},
      {"{", "参数解析失败"},
      {transfer({{"items", "none"}}).dump(), "参数解析失败"},
  };
  for (const auto& c : cases) {
    auto saved = call("SavePeerTransfer", c.params);
    EXPECT_FALSE(saved.success) << c.params;
    EXPECT_EQ(saved.message, c.message) << c.params;
  }
  EXPECT_EQ(count("peer_transfer"), 0);
  EXPECT_EQ(count("peer_transfer_item"), 0);
}

TEST_F(DigitalPeerTransfer, AnEditKeepsNumberAndDirectionAndACompletedTransferIsLocked) {
  const std::int64_t id = save(transfer());
  // The edit tries to change order_no, direction and status, and all three are ignored.
  auto edited = call("SavePeerTransfer", Json{{"id", id},
                                              {"order_no", "DH19990101001"},
                                              {"direction", "in"},
                                              {"status", 2},
                                              {"peer_name", "赛格店"},
                                              {"items", {{{"product_id", 2}, {"quantity", 3}, {"price", 10}}}}});
  ASSERT_TRUE(edited.success) << edited.message;
  EXPECT_EQ(edited.data["order_no"], "DH20260315001");
  EXPECT_EQ(edited.data["direction"], "out");
  EXPECT_EQ(edited.data["status"], 1);
  // Saved without a date, an existing transfer keeps none.
  EXPECT_EQ(row_of(id), "DH20260315001|out|赛格店||30.0|1||");
  // The lines are replaced wholesale, 3 × 10 = 30, and the total follows them.
  EXPECT_EQ(lines_of(id), (Lines{"2 3x10=30"}));

  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  const auto stock_before = stock_of(2, 1);
  // Once completed, the save is refused before the empty items can replace the lines, and stock is
  // left alone.
  auto locked = call("SavePeerTransfer", Json{{"id", id}, {"peer_name", "赛格店"}, {"items", Json::array()}});
  EXPECT_FALSE(locked.success);
  EXPECT_EQ(locked.message, "已完成的单据不可修改");
  EXPECT_EQ(lines_of(id), (Lines{"2 3x10=30"}));
  EXPECT_EQ(stock_of(2, 1), stock_before);

  // An id that names no transfer takes no lines.
  auto missing = call("SavePeerTransfer", transfer({{"id", 99}}));
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.message, "调货单不存在");
  // Only the earlier transfer's one line remains, so the missing id wrote none.
  EXPECT_EQ(count("peer_transfer_item"), 1);
}

TEST_F(DigitalPeerTransfer, TheListCarriesLinesWithProductNamesAndSearchesLiterally) {
  const std::int64_t first = save(transfer({{"peer_name", "100%数码"}}));
  const std::int64_t second =
      save(transfer({{"peer_name", "赛格店"}, {"items", {{{"product_id", 77}, {"quantity", 1}, {"price", 5}}}}}));
  const std::int64_t empty = save(transfer({{"peer_name", "华强店"}, {"items", Json::array()}}));

  // The list comes in reverse order of saving: empty, second, first.
  auto all = call("ListPeerTransfers", "");
  ASSERT_TRUE(all.success) << all.message;
  ASSERT_EQ(all.data.size(), 3u);
  EXPECT_EQ(all.data[0]["id"], empty);
  EXPECT_TRUE(all.data[0]["items"].is_array());
  EXPECT_TRUE(all.data[0]["items"].empty());
  EXPECT_EQ(all.data[1]["id"], second);
  // Product 77 has no product row, so its name comes back empty rather than the line being
  // dropped.
  EXPECT_EQ(all.data[1]["items"][0]["product_name"], "");
  EXPECT_EQ(all.data[2]["id"], first);
  EXPECT_EQ(all.data[2]["items"][0]["product_name"], "iPhone 15");
  EXPECT_EQ(all.data[2]["items"][1]["product_name"], "AirPods");
  EXPECT_EQ(all.data[2]["items"][1]["sn"], "SN-2");

  struct Case {
    std::string search;
    std::vector<std::int64_t> ids;
  };
  // "%" and "0%数" match 100%数码 literally, and "_" matches nothing. The order number finds its
  // transfer, and "店" finds both store names.
  const std::vector<Case> cases = {
      {"%", {first}},
      {"0%数", {first}},
      {"_", {}},
      {"DH20260315002", {second}},
      {"店", {empty, second}},
      {"", {empty, second, first}},
  };
  for (const auto& c : cases) {
    auto found = call("ListPeerTransfers", Json{{"search", c.search}});
    ASSERT_TRUE(found.success) << found.message;
    std::vector<std::int64_t> ids;
    for (const auto& t : found.data) ids.push_back(t["id"].get<std::int64_t>());
    EXPECT_EQ(ids, c.ids) << c.search;
  }
  // Parameters that cannot be read search nothing.
  auto unread = call("ListPeerTransfers", "not json");
  // The unreadable body still succeeds and lists all three transfers.
  ASSERT_TRUE(unread.success);
  EXPECT_EQ(unread.data.size(), 3u);
}

TEST_F(DigitalPeerTransfer, CompletingAnOutgoingTransferTakesStockOutAndMarksSerialsTransferred) {
  stock_row(2, 1, 5, 20);
  serial("SN-2", 2, "in_stock", 1);
  const std::int64_t id = save(transfer());
  auto done = call("CompletePeerTransfer", Json{{"id", id}});
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.message, "调货完成，库存已更新");
  EXPECT_EQ(done.data, nullptr);
  EXPECT_EQ(row_of(id), "DH20260315001|out|华强店|2026-03-15|150.0|2||");
  // Product 1 had no row in warehouse 1: it is booked below zero at the line price.
  EXPECT_EQ(stock_of(1, 1), "-2@60.00");
  // 5 - 1 = 4, and the cost stays 20 although the line price is 30: an outgoing move leaves the
  // row's cost.
  EXPECT_EQ(stock_of(2, 1), "4@20.00");
  const std::string doc = std::to_string(id);
  // One journal line is written per line: the document and id, product/warehouse, then
  // direction/quantity/price.
  EXPECT_EQ(journal(), (Lines{"peer_transfer " + doc + " 1/1 -1/2/60", "peer_transfer " + doc + " 2/1 -1/1/30"}));
  EXPECT_EQ(serial_of("SN-2").substr(0, 16), "transferred_out|");
  // One peer price point per product, with the order number in its source.
  EXPECT_EQ(price_points(), (Lines{"1 peer 60 同行调货DH20260315001", "2 peer 30 同行调货DH20260315001"}));

  auto again = call("CompletePeerTransfer", Json{{"id", id}});
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "只有进行中的调货单可以完成");
  // The second completion is refused and adds no journal lines.
  EXPECT_EQ(journal().size(), 2u);
}

TEST_F(DigitalPeerTransfer, CompletingAnIncomingTransferBooksStockAtTheLinePrice) {
  serial("SN-2", 2, "transferred_out", 1);
  const std::int64_t id = save(transfer({{"direction", "in"},
                                         {"items",
                                          {{{"product_id", 1}, {"quantity", 1}, {"price", 120}},
                                           {{"product_id", 2}, {"quantity", 3}, {"price", 0}, {"sn", "SN-2"}},
                                           {{"product_id", 0}, {"quantity", 4}, {"price", 50}}}}}));
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  // Into an empty row, one unit at 120 gives a cost of 120.
  EXPECT_EQ(stock_of(1, 1), "1@120.00");
  // Price 0 into an empty row: cost 0, and no price point.
  EXPECT_EQ(stock_of(2, 1), "3@0.00");
  // Product 0 moves nothing and records nothing.
  EXPECT_EQ(stock_of(0, 1), "none");
  const std::string doc = std::to_string(id);
  // Only products 1 and 2 are journaled, and product 0 has no line.
  EXPECT_EQ(journal(), (Lines{"peer_transfer " + doc + " 1/1 1/1/120", "peer_transfer " + doc + " 2/1 1/3/0"}));
  EXPECT_EQ(serial_of("SN-2").substr(0, 9), "in_stock|");
  // Only product 1 records a point, since price 0 and product 0 record none.
  EXPECT_EQ(price_points(), (Lines{"1 peer 120 同行调货DH20260315001"}));
}

TEST_F(DigitalPeerTransfer, ATransferWithoutLinesOnlyTurnsDone) {
  const std::int64_t id = save(transfer({{"items", Json::array()}}));
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  EXPECT_EQ(scalar("SELECT status FROM peer_transfer WHERE id = ?", {id}).as_int(), 2);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(count("stock"), 0);
  EXPECT_EQ(count("price_history"), 0);
}

TEST_F(DigitalPeerTransfer, OnceWarehouseOneIsGoneTheDefaultWarehouseMoves) {
  const auto second = exec("INSERT INTO warehouse (name) VALUES ('二号仓')");
  // The default flag moves to the second warehouse before warehouse 1 is deleted.
  exec("UPDATE warehouse SET is_default = 0 WHERE id = 1");
  exec("UPDATE warehouse SET is_default = 1 WHERE id = ?", {second});
  exec("DELETE FROM warehouse WHERE id = 1");
  const std::int64_t id = save(transfer({{"direction", "in"}}));
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  // The two incoming units land in the default warehouse at the line price of 60.
  EXPECT_EQ(stock_of(1, second), "2@60.00");
  EXPECT_EQ(stock_of(1, 1), "none");
}

TEST_F(DigitalPeerTransfer, ACompletionRefusedOrFailingChangesNothing) {
  for (const auto& [params, message] : std::vector<std::pair<Json, std::string>>{
           {Json{{"id", 0}}, "无效ID"}, {Json::object(), "无效ID"}, {Json{{"id", 42}}, "只有进行中的调货单可以完成"}}) {
    auto refused = call("CompletePeerTransfer", params);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, message) << params.dump();
  }

  stock_row(1, 1, 5, 50);
  const std::int64_t id = save(transfer());
  // Writing the price point fails, and the whole completion is undone: status stays 1, stock stays
  // 5@50 and the journal is empty.
  refuse_inserts("price_history", "price_type", "peer");
  auto failed = call("CompletePeerTransfer", Json{{"id", id}});
  EXPECT_FALSE(failed.success);
  EXPECT_NE(failed.message.find("refused by test"), std::string::npos) << failed.message;
  EXPECT_EQ(scalar("SELECT status FROM peer_transfer WHERE id = ?", {id}).as_int(), 1);
  EXPECT_EQ(stock_of(1, 1), "5@50.00");
  EXPECT_TRUE(journal().empty());
}

TEST_F(DigitalPeerTransfer, ALentBorrowingCompletesThenComesBackOnce) {
  stock_row(1, 1, 5, 50);
  serial("SN-2", 2, "in_stock", 1);
  const std::int64_t id = save(transfer(
      {{"transfer_type", "borrow"}, {"items", {{{"product_id", 1}, {"quantity", 2}, {"price", 60}, {"sn", "SN-2"}}}}}));

  // A return before completion is refused and moves no stock.
  auto early = call("ReturnPeerTransfer", Json{{"id", id}});
  EXPECT_FALSE(early.success);
  EXPECT_EQ(early.message, "请先完成借调单，再办理归还");
  EXPECT_EQ(stock_of(1, 1), "5@50.00");

  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", id}}).success);
  // 5 - 2 = 3 lent out, and the cost stays 50.
  EXPECT_EQ(stock_of(1, 1), "3@50.00");
  EXPECT_EQ(row_of(id), "DH20260315001|out|华强店|2026-03-15|120.0|2||");
  EXPECT_EQ(serial_of("SN-2").substr(0, 16), "transferred_out|");

  auto back = call("ReturnPeerTransfer", Json{{"id", id}});
  ASSERT_TRUE(back.success) << back.message;
  EXPECT_EQ(back.message, "借调已归还，库存已更新");
  // Back to 5; only the count is checked, not the cost after two units at 60 come back into a row
  // costed at 50.
  EXPECT_EQ(stock_of(1, 1).substr(0, 2), "5@");
  // The return sets return_status and the return date, and the status stays 2.
  EXPECT_EQ(row_of(id), "DH20260315001|out|华强店|2026-03-15|120.0|2|returned|2026-03-15");
  EXPECT_EQ(serial_of("SN-2").substr(0, 9), "in_stock|");
  const std::string doc = std::to_string(id);
  // The return is journaled as peer_return with the opposite sign at the same price.
  EXPECT_EQ(journal(), (Lines{"peer_transfer " + doc + " 1/1 -1/2/60", "peer_return " + doc + " 1/1 1/2/60"}));
  // A return records no price point.
  EXPECT_EQ(price_points().size(), 1u);

  auto twice = call("ReturnPeerTransfer", Json{{"id", id}});
  EXPECT_FALSE(twice.success);
  // A second return is refused with no stock or journal change.
  EXPECT_EQ(twice.message, "该调货单已完成或取消");
  EXPECT_EQ(stock_of(1, 1).substr(0, 2), "5@");
  EXPECT_EQ(journal().size(), 2u);
}

TEST_F(DigitalPeerTransfer, ABorrowedInBorrowingGoesBackOutAndOtherDirectionsCountAsOut) {
  serial("SN-2", 2, "in_stock", 1);
  const Json line = {{{"product_id", 2}, {"quantity", 2}, {"price", 30}, {"sn", "SN-2"}}};
  // The incoming borrowing adds 2 at 30 to an empty row.
  const std::int64_t borrowed = save(transfer({{"direction", "in"}, {"transfer_type", "borrow"}, {"items", line}}));
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", borrowed}}).success);
  EXPECT_EQ(stock_of(2, 1), "2@30.00");
  ASSERT_TRUE(call("ReturnPeerTransfer", Json{{"id", borrowed}}).success);
  // The return sends both back out: 2 - 2 = 0, with the cost of 30 kept.
  EXPECT_EQ(stock_of(2, 1), "0@30.00");
  // The device went back to the peer.
  EXPECT_EQ(serial_of("SN-2").substr(0, 16), "transferred_out|");

  // No direction: out at completion, so back in at the return.
  const std::int64_t undirected = save(transfer({{"direction", ""}, {"transfer_type", "borrow"}, {"items", line}}));
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", undirected}}).success);
  // Counted as out at completion: 0 - 2 = -2.
  EXPECT_EQ(stock_of(2, 1), "-2@30.00");
  ASSERT_TRUE(call("ReturnPeerTransfer", Json{{"id", undirected}}).success);
  EXPECT_EQ(stock_of(2, 1).substr(0, 2), "0@");
  // A return of an out borrowing brings the serial back in stock.
  EXPECT_EQ(serial_of("SN-2").substr(0, 9), "in_stock|");
}

TEST_F(DigitalPeerTransfer, OnlyABorrowingCanBeReturned) {
  const std::int64_t outright = save(transfer());
  // An id of 0 is invalid. A missing transfer and an outright sale both get the type message.
  for (const auto& [params, message] :
       std::vector<std::pair<Json, std::string>>{{Json{{"id", 0}}, "无效ID"},
                                                 {Json{{"id", 42}}, "只有借调类型可以归还"},
                                                 {Json{{"id", outright}}, "只有借调类型可以归还"}}) {
    auto refused = call("ReturnPeerTransfer", params);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, message) << params.dump();
  }
  ASSERT_TRUE(call("CompletePeerTransfer", Json{{"id", outright}}).success);
  auto done = call("ReturnPeerTransfer", Json{{"id", outright}});
  // Even once completed, a sale cannot be returned.
  EXPECT_EQ(done.message, "只有借调类型可以归还");
  // "Borrow" is not "borrow".
  const std::int64_t capital = save(transfer({{"transfer_type", "Borrow"}}));
  // The type is compared exactly, so a capitalised type is not a borrowing.
  EXPECT_EQ(call("ReturnPeerTransfer", Json{{"id", capital}}).message, "只有借调类型可以归还");
}

}  // namespace
}  // namespace orlu::industry::digital
