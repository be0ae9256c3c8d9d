// Workloads of staff commission: the calculation that follows every
// approval of a sales order.
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "books/current_book.h"
#include "env.h"
#include "industry/commission/calc.h"

namespace orlu::bench {

namespace {

// Times commission calculation for one approved sales order against a bare SQL baseline that
// writes the same rows. The setup clears and reseeds the staff and rule tables, then saves and
// approves a 10-line order through the program and checks that 20 records result. It returns a
// program side, which reruns `CalcOrder` on that order, and a bare side, which runs
// `BareCommission` on a separate connection. A teardown deletes the order and empties the
// commission tables. `kMembers` and `kShares` are the two salesmen and their share percents, index
// for index, and they match the staff rows and the order's salesmen seeded below.
constexpr std::int64_t kMembers[] = {7, 8};
constexpr double kShares[] = {60, 40};

// The writes of one calculation of a 10-line order with two salesmen, as
// bare prepared statements in one transaction: the order's open records
// replaced by 20 new ones at the rate of the one all-staff rule.
class BareCommission {
 public:
  // All three statements are prepared once on this object's own connection. `run` only rebinds and
  // steps them.
  BareCommission(const fs::path& file, std::int64_t order_id, std::int64_t rule_id)
      : db_(file),
        order_id_(order_id),
        rule_id_(rule_id),
        remove_(db_.get(), "DELETE FROM commission_record WHERE order_id = ? AND status = 0"),
        lines_(db_.get(),
               "SELECT id, product_id, quantity, amount FROM sales_order_item WHERE order_id = ? ORDER BY id"),
        insert_(db_.get(),
                "INSERT INTO commission_record (biz_type, order_id, order_no, item_id, product_id, member_id, "
                "member_name, share_percent, rule_id, base_type, base_amount, rate, amount, status, settle_id, "
                "biz_date) VALUES ('sales', ?, 'SO-BENCH', ?, ?, ?, '', ?, ?, 'amount', ?, 3, ?, 0, 0, '2026-01-15')") {
  }

  // Writes 2 × lines records: each salesman gets one record per line. With 10 lines that is the 20
  // the setup checks for.
  void run() {
    // IMMEDIATE takes the write lock before the delete, so removing the old records and inserting
    // the new ones happen under one lock.
    db_.exec("BEGIN IMMEDIATE");
    // Only open records (status 0) are replaced, which mirrors the records the approval wrote.
    remove_.bind(1, order_id_).done();
    lines_.bind(1, order_id_);
    struct Line {
      std::int64_t id, product;
      double amount;
    };
    std::vector<Line> lines;
    while (lines_.step()) lines.push_back({lines_.int_at(0), lines_.int_at(1), lines_.double_at(3)});
    // Reset so the next run can rebind the order id. Without it the next step would continue the
    // finished statement.
    lines_.reset();
    for (int s = 0; s < 2; ++s) {
      for (const auto& line : lines) {
        // The base is the salesman's share of the line amount, and the commission is 3% of that
        // base. For example, amount 25 and share 60 give base 15 and commission 0.45.
        const double base = line.amount * kShares[s] / 100;
        insert_.bind(1, order_id_).bind(2, line.id).bind(3, line.product).bind(4, kMembers[s]).bind(5, kShares[s]);
        insert_.bind(6, rule_id_).bind(7, base).bind(8, base * 3 / 100).done();
      }
    }
    db_.exec("COMMIT");
  }

 private:
  RawDb db_;
  std::int64_t order_id_;
  std::int64_t rule_id_;
  Stmt remove_, lines_, insert_;
};

ORLU_BENCHMARK(
    {.order = 105,
     .name = "commission of an approved 10-line sales order, 2 salesmen, 4 rules, small book",
     .baseline = "the same 20 records as bare prepared SQL in one transaction",
     .runs = 41,
     .warmup = 5,
     .setup = [](Env& env) -> Sides {
       // The small book is opened through the environment so the program's connection points at
       // it. The raw connection is for seeding and checks.
       env.open(BookKind::kSmall);
       auto raw = std::make_shared<RawDb>(env.book(BookKind::kSmall).file);
       // Two participants, an all-staff rule, a rule for one product, a
       // tiered rule for another member and an expired one.
       raw->exec("DELETE FROM commission_rule; DELETE FROM commission_staff");
       raw->exec(
           "INSERT INTO commission_staff (member_id, member_name, status) VALUES (7, '甲', 1), "
           "(8, '乙', 1)");
       raw->exec(
           "INSERT INTO commission_rule (name, rate, status) VALUES ('全员', 3, 1); "
           "INSERT INTO commission_rule (name, scope_type, scope_id, rate, status) "
           "VALUES ('单品', 'product', -1, 5, 1); "
           "INSERT INTO commission_rule (name, staff_scope, staff_member_id, rate, tiers, status) "
           "VALUES ('阶梯', 'member', 9, 1, '[{\"threshold\":1000,\"rate\":2}]', 1); "
           "INSERT INTO commission_rule (name, rate, status, effective_to) VALUES ('过期', 9, 1, "
           "'2000-01-01')");
       // The bare side stamps its records with this id, so both sides write records against the
       // same rule.
       const std::int64_t rule_id = raw->scalar("SELECT id FROM commission_rule WHERE name = '全员'");
       Json items = Json::array();
       {
         Stmt products(raw->get(), "SELECT id FROM product ORDER BY id LIMIT 10");
         // Line k has quantity 1 + k % 3 and price 12.5 + k. For example, k = 4 gives quantity 2,
         // price 16.5 and amount 33.
         for (int k = 0; products.step(); ++k) {
           items.push_back({{"product_id", products.int_at(0)},
                            {"quantity", 1 + k % 3},
                            {"price", 12.5 + k},
                            {"amount", (1 + k % 3) * (12.5 + k)}});
         }
       }
       const std::int64_t warehouse = raw->scalar("SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1");
       Json order = {{"warehouse_id", warehouse},
                     {"order_date", "2026-01-15"},
                     {"items", items},
                     {"salesmen", Json::array({{{"member_id", 7}, {"member_name", "甲"}, {"share_percent", 60}},
                                               {{"member_id", 8}, {"member_name", "乙"}, {"share_percent", 40}}})}};
       // The returned order id is the one both timed sides recalculate on every run.
       Json saved = env.call("PsiSaveSalesOrder", Json::array({order}));
       const std::int64_t id = saved["data"]["id"].get<std::int64_t>();
       env.call("PsiApproveSalesOrder", Json::array({id}));
       // 10 lines × 2 salesmen under the one applicable all-staff rule should give exactly 20
       // records. Any other count stops the workload before timing.
       if (raw->scalar(fmt::format("SELECT COUNT(*) FROM commission_record WHERE order_id = {}", id)) != 20) {
         fail_workload("the approval did not write 20 commission records");
       }
       auto db = books::psiGetDB();
       if (!db) fail_workload(db.error().message);
       // The bare side opens its own connection to the same book file.
       auto bare = std::make_shared<BareCommission>(env.book(BookKind::kSmall).file, id, rule_id);
       // The program side holds the shared database handle and recalculates the same order on each
       // run.
       return {timed([book = *db, id] {
                 if (auto done = industry::commission::CalcOrder(*book, id); !done) {
                   fail_workload(done.error().message);
                 }
               }),
               timed([bare] { bare->run(); }), [&env, raw, id] {
                 // The order is deleted through the program, then the commission tables are
                 // emptied directly so later workloads start without these seeds.
                 env.call("PsiDeleteSalesOrder", Json::array({id}));
                 raw->exec(
                     "DELETE FROM commission_record; DELETE FROM commission_rule; "
                     "DELETE FROM commission_staff");
                 env.close();
               }};
     }});

}  // namespace

}  // namespace orlu::bench
