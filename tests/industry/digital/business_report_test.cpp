// The digital business report: the default period, which documents each
// figure counts, the money per peer shop, the serial numbers whatever the
// period, and figures whose tables cannot be read.
#include "industry/digital/business_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Products 1, 2 and 7 are the ones the assembly, serial-number and disassembly documents below
// refer to.
class DigitalReportTest : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(1, "CPU");
    product(2, "内存");
    product(7, "整机");
  }
  // Answers 0 after a failed save, so a test goes on and reports its later mismatches too.
  std::int64_t saved_id(const std::string& action, const Json& params) {
    auto saved = call(action, params);
    EXPECT_TRUE(saved.success) << action << ": " << saved.message;
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  // Completion is what makes several documents count, so each call is checked to have succeeded.
  void complete(const std::string& action, std::int64_t id) {
    auto done = call(action, Json{{"id", id}});
    EXPECT_TRUE(done.success) << action << ": " << done.message;
  }
  // A one-line assembly of product 1 in warehouse 1; cost and sale become the header totals that
  // the report sums.
  std::int64_t assembly(const std::string& date, double cost, double sale) {
    return saved_id("SaveAssemblyOrder", Json{{"warehouse_id", 1},
                                              {"assembly_date", date},
                                              {"total_cost", cost},
                                              {"sale_price", sale},
                                              {"items", {{{"product_id", 1}, {"quantity", 1}, {"cost_price", cost}}}}});
  }
  void transfer(const std::string& peer, const std::string& direction, double amount, const std::string& date,
                int status = 2) {
    // Written straight into peer_transfer, with order numbers DH1, DH2, … from the counter. Status
    // 2 is the completed state the report counts; passing 1 gives one it skips.
    exec(
        "INSERT INTO peer_transfer (order_no, direction, peer_name, transfer_date, total_amount, status) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {"DH" + std::to_string(++transfers_), direction, peer, date, amount, status});
  }
  std::int64_t repair(const std::string& date, const std::string& status, double labor) {
    // The status is saved as given, so a repair can be placed in any state without going through
    // its completion.
    return saved_id("SaveRepairOrder", Json{{"receive_date", date}, {"status", status}, {"labor_fee", labor}});
  }
  // The report is expected to succeed with an empty message in every test, even when some of its
  // tables cannot be read.
  Json report(const Json& params = Json::object()) {
    auto answer = call("GetDigitalReport", params);
    EXPECT_TRUE(answer.success) << answer.message;
    EXPECT_EQ(answer.message, "");
    return answer.data;
  }

  // Numbers the transfers' order numbers; each test's fixture starts at 0.
  int transfers_ = 0;
};

TEST_F(DigitalReportTest, AnEmptyBookReportsTheMonthSoFarWithNothingInIt) {
  // The default period runs from the first day of the fixture's current month to its current day,
  // both included. Empty figures keep their shape: zero counts and sums, an empty object for
  // serial states, an empty array for peers.
  EXPECT_EQ(report(), (Json{{"period_start", "2026-03-01"},
                            {"period_end", "2026-03-15"},
                            {"assembly", {{"count", 0}, {"cost", 0.0}, {"sale", 0.0}, {"profit", 0.0}}},
                            {"sn_status", Json::object()},
                            {"peer_transfer", Json::array()},
                            {"repair", {{"count", 0}, {"done", 0}, {"fee", 0.0}}},
                            {"aftersales", {{"exchange", 0}, {"trade_in", 0}}}}));
  // Parameters that cannot be read count as none; one end given keeps the other's default.
  EXPECT_EQ(report(Json("not an object"))["period_start"], "2026-03-01");
  // Unlike report(), this call checks neither success nor the message, only that the default end
  // is kept.
  auto half = call("GetDigitalReport", "not json");
  EXPECT_EQ(half.data["period_end"], "2026-03-15");
  // With only the start given, the end stays at its default.
  Json given = report({{"period_start", "2026-02-01"}});
  EXPECT_EQ(given["period_start"], "2026-02-01");
  EXPECT_EQ(given["period_end"], "2026-03-15");
}

TEST_F(DigitalReportTest, AssembliesCountOnlyWhenCompletedInThePeriod) {
  complete("CompleteAssembly", assembly("2026-03-02", 3100, 3800));
  complete("CompleteAssembly", assembly("2026-03-15", 2000, 2100.5));
  assembly("2026-03-05", 999, 1);                                    // a draft
  complete("CompleteAssembly", assembly("2026-02-28", 5000, 6000));  // before the period
  // Only the two completed assemblies inside the period count, the one dated on the period's last
  // day among them: cost 3100 + 2000 = 5100, sale 3800 + 2100.5 = 5900.5, profit 5900.5 − 5100 =
  // 800.5. The draft and the earlier completed one are left out.
  EXPECT_EQ(report()["assembly"], (Json{{"count", 2}, {"cost", 5100.0}, {"sale", 5900.5}, {"profit", 800.5}}));
  // The earlier completed assembly alone fills the previous month: 6000 − 5000 gives profit 1000.
  EXPECT_EQ(report({{"period_start", "2026-02-01"}, {"period_end", "2026-02-28"}})["assembly"],
            (Json{{"count", 1}, {"cost", 5000.0}, {"sale", 6000.0}, {"profit", 1000.0}}));
}

TEST_F(DigitalReportTest, SerialNumberStatesIgnoreThePeriod) {
  serial("CPU-1", 1, "in_stock", 1);
  serial("RAM-1", 2, "in_stock", 1);
  serial("PC-1", 7, "in_stock", 1);
  serial("OLD-1", 7, "scrapped", 1);
  // Moving every serial's timestamps far back shows the states are counted over all numbers, not
  // by when they changed.
  exec("UPDATE sn_tracking SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00'");
  // An assembly uses a part, a disassembly takes a machine apart.
  complete("CompleteAssembly",
           saved_id("SaveAssemblyOrder",
                    Json{{"warehouse_id", 1}, {"items", {{{"product_id", 1}, {"quantity", 1}, {"sn", "CPU-1"}}}}}));
  complete("CompleteDisassembly", saved_id("SaveDisassemblyOrder",
                                           Json{{"source_product_id", 7}, {"source_sn", "PC-1"}, {"warehouse_id", 1}}));
  // CPU-1 becomes assembled and PC-1 disassembled, RAM-1 stays in stock and OLD-1 scrapped: one
  // number in each state, keyed by the state's name.
  const Json expected{{"assembled", 1}, {"disassembled", 1}, {"in_stock", 1}, {"scrapped", 1}};
  EXPECT_EQ(report()["sn_status"], expected);
  // A period in which nothing happened gives the same counts.
  EXPECT_EQ(report({{"period_start", "2030-01-01"}, {"period_end", "2030-12-31"}})["sn_status"], expected);
}

TEST_F(DigitalReportTest, PeersAddUpTheirCompletedTransfersByExactName) {
  transfer("华强A", "out", 1000, "2026-03-03");
  transfer("华强A", "in", 300, "2026-03-15");
  transfer("华强A", "OUT", 50, "2026-03-04");      // not exactly "out": counted as incoming
  transfer("华强A", "out", 700, "2026-03-05", 1);  // not completed
  transfer("华强A", "out", 900, "2026-02-27");     // before the period
  transfer("华强a", "out", 10, "2026-03-06");      // another peer
  transfer("赛格B", "in", 500, "2026-03-01");
  // The first peer: out 1000, and in 300 plus the 50 marked "OUT", which is not exactly "out" and
  // so counts as incoming, giving 350; balance 1000 − 350 = 650 over 3 transfers. The uncompleted
  // 700 and the 900 before the period are left out. A name differing only in letter case is a peer
  // of its own, and a peer with only incoming money has balance 0 − 500 = −500.
  EXPECT_EQ(
      report()["peer_transfer"],
      (Json{{{"peer_name", "华强A"}, {"out_amount", 1000.0}, {"in_amount", 350.0}, {"balance", 650.0}, {"count", 3}},
            {{"peer_name", "华强a"}, {"out_amount", 10.0}, {"in_amount", 0.0}, {"balance", 10.0}, {"count", 1}},
            {{"peer_name", "赛格B"}, {"out_amount", 0.0}, {"in_amount", 500.0}, {"balance", -500.0}, {"count", 1}}}));
  // A period without transfers gives an empty array.
  EXPECT_EQ(report({{"period_start", "2026-04-01"}, {"period_end", "2026-04-30"}})["peer_transfer"], Json::array());
}

TEST_F(DigitalReportTest, RepairsCountByTheirReceiveDateAndDoneMeansHandedBack) {
  const std::int64_t picked = repair("2026-03-02", "repairing", 100);
  repair("2026-03-03", "done", 40);
  repair("2026-03-04", "cancelled", 25.5);
  repair("2026-02-20", "picked_up", 80);  // received before the period
  complete("CompleteRepair", picked);
  // Picked up after the period: still counted, for it was received in it.
  ASSERT_TRUE(call("CompleteRepair", Json{{"id", picked}, {"status", "picked_up"}}).success);
  exec("UPDATE repair_order SET pickup_date = '2026-04-02' WHERE id = ?", {picked});
  // Three repairs were received in this period: count 3 and fees 100 + 40 + 25.5 = 165.5, the
  // cancelled one included. Only the picked-up one is done; the one saved with status "done" is
  // not.
  EXPECT_EQ(report({{"period_start", "2026-03-01"}, {"period_end", "2026-03-31"}})["repair"],
            (Json{{"count", 3}, {"done", 1}, {"fee", 165.5}}));
  // The earlier period holds just the repair received in it, already picked up: count 1, done 1,
  // fee 80.
  EXPECT_EQ(report({{"period_start", "2026-02-01"}, {"period_end", "2026-02-28"}})["repair"],
            (Json{{"count", 1}, {"done", 1}, {"fee", 80.0}}));
}

// Exchanges and trade-ins count by their own date fields, drafts and completed alike. The default
// period holds two exchanges and one trade-in; moving the end later brings in the trade-in dated
// after the default end.
TEST_F(DigitalReportTest, ExchangesAndTradeInsCountWhateverTheirStatus) {
  const std::int64_t done_exchange = saved_id("SaveExchangeOrder", Json{{"exchange_date", "2026-03-05"}});
  saved_id("SaveExchangeOrder", Json{{"exchange_date", "2026-03-06"}});
  saved_id("SaveExchangeOrder", Json{{"exchange_date", "2026-02-06"}});
  complete("CompleteExchange", done_exchange);
  const std::int64_t done_trade_in = saved_id("SaveTradeInOrder", Json{{"order_date", "2026-03-07"}});
  saved_id("SaveTradeInOrder", Json{{"order_date", "2026-03-16"}});  // after the period
  complete("CompleteTradeIn", done_trade_in);
  EXPECT_EQ(report()["aftersales"], (Json{{"exchange", 2}, {"trade_in", 1}}));
  EXPECT_EQ(report({{"period_end", "2026-03-31"}})["aftersales"], (Json{{"exchange", 2}, {"trade_in", 2}}));
}

TEST_F(DigitalReportTest, AFigureWhoseTableCannotBeReadStaysEmptyAndTheRestIsReported) {
  complete("CompleteAssembly", assembly("2026-03-02", 100, 150));
  serial("S-1", 1, "in_stock", 1);
  transfer("华强A", "out", 1000, "2026-03-03");
  repair("2026-03-02", "received", 10);
  exec("DROP TABLE sn_tracking");
  exec("DROP TABLE peer_transfer");
  exec("DROP TABLE exchange_order");
  // With three tables dropped their figures keep their empty shapes, while assemblies and repairs
  // are read from tables still present and count as usual. The trade-in count is 0 because none
  // was saved.
  Json r = report();
  EXPECT_EQ(r["assembly"]["count"], 1);
  EXPECT_EQ(r["sn_status"], Json::object());
  EXPECT_EQ(r["peer_transfer"], Json::array());
  EXPECT_EQ(r["repair"]["count"], 1);
  EXPECT_EQ(r["aftersales"], (Json{{"exchange", 0}, {"trade_in", 0}}));
}

}  // namespace
}  // namespace orlu::industry::digital
