/*
 * Books sales commission for one sales order as open records (status 0) in commission_record, and
 * reverses it when the order is unapproved or deleted. Inside one transaction, CalcOrder loads the
 * order and deletes its open records. For an approved order, insert_records then matches each
 * salesman and line to the most specific active rule, derives a base and a rate (tiered by the
 * member's cumulative base in the period) and inserts one record per pair. Settled records (status
 * 1) are never changed: their pairs are skipped, and claw_back books negative open copies of them.
 * commission_subscriber routes the core's sales order events here.
 */
#include "industry/commission/calc.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/commission/config.h"
#include "industry/commission/rules.h"
#include "industry/commission/staff.h"

namespace orlu::industry::commission {

namespace {

// The order fields the calculation reads; missing numbers read as 0.
struct Order {
  std::int64_t id = 0;
  std::string order_no;
  std::string order_date;
  std::int64_t warehouse_id = 0;
  double total_amount = 0;
  double paid_amount = 0;
  std::int64_t audit_status = 0;
};

struct Salesman {
  std::int64_t member_id = 0;
  std::string member_name;
  double share_percent = 100;
};

// One order line; cost_price is the stock's unit cost in the order's warehouse, and category_id is
// 0 when the product or its category is missing.
struct Item {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::int64_t category_id = 0;
  double quantity = 0;
  double unit_factor = 1;
  double amount = 0;
  double cost_price = 0;
};

// A rule as the calculation uses it: the row and its tiers when it is a
// tiered percent rule.
struct ActiveRule {
  Rule rule;
  std::optional<std::vector<Tier>> tiers;
};

Result<std::optional<Order>> load_order(db::Queryer& q, std::int64_t id) {
  auto row = q.QueryRow(
      "SELECT id, order_no, order_date, COALESCE(warehouse_id, 0), COALESCE(total_amount, 0), "
      "COALESCE(paid_amount, 0), COALESCE(audit_status, 0) FROM sales_order WHERE id = ?",
      {id});
  if (!row) return std::unexpected(row.error());
  // An empty optional means no such order, as distinct from a read error.
  if (!*row) return std::optional<Order>();
  const auto& r = **row;
  return Order{r.get_int(0),    r.get_text(1),   r.get_text(2), r.get_int(3),
               r.get_double(4), r.get_double(5), r.get_int(6)};
}

std::vector<Salesman> orderSalesmen(db::Queryer& q, std::int64_t order_id) {
  std::vector<Salesman> list;
  auto rows = q.Query(
      "SELECT member_id, COALESCE(member_name, ''), share_percent FROM sales_order_salesman WHERE order_id = ? "
      "ORDER BY id",
      {order_id});
  // A failed read gives no salesmen, which makes insert_records book nothing.
  if (!rows) return list;
  for (const auto& r : *rows) {
    // A NULL or non-positive share counts as 100, so that salesman takes the whole base.
    double share = r.is_null(2) ? 100 : r.get_double(2);
    if (share <= 0) share = 100;
    list.push_back({r.get_int(0), r.get_text(1), share});
  }
  return list;
}

std::vector<Item> loadItems(db::Queryer& q, std::int64_t order_id, std::int64_t warehouse_id) {
  std::vector<Item> list;
  auto rows = q.Query(
      "SELECT i.id, i.product_id, COALESCE(c.id, 0), COALESCE(i.quantity, 0), COALESCE(i.unit_factor, 0), "
      "COALESCE(i.amount, 0), COALESCE(s.cost_price, 0) FROM sales_order_item i "
      "LEFT JOIN product p ON p.id = i.product_id LEFT JOIN product_category c ON c.id = p.category_id "
      "LEFT JOIN stock s ON s.product_id = i.product_id AND s.warehouse_id = ? WHERE i.order_id = ? ORDER BY i.id",
      {warehouse_id, order_id});
  if (!rows) return list;
  for (const auto& r : *rows) {
    const double factor = r.get_double(4);
    // A zero or NULL unit factor counts as 1, so profit bases are never multiplied by 0.
    list.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_double(3), factor == 0 ? 1 : factor,
                    r.get_double(5), r.get_double(6)});
  }
  return list;
}

std::vector<ActiveRule> loadActiveRules(db::Queryer& q, const std::string& date) {
  std::vector<ActiveRule> list;
  // ?1 binds the order date to both bounds, and an empty bound is open. Rules come higher priority
  // first, then newer first, and this order settles ties in matchRule.
  auto rows = q.Query(fmt::format("SELECT {} FROM commission_rule WHERE status = 1 "
                                  "AND (COALESCE(effective_from, '') = '' OR effective_from <= ?1) "
                                  "AND (COALESCE(effective_to, '') = '' OR effective_to >= ?1) "
                                  "ORDER BY priority DESC, id DESC",
                                  kRuleColumns),
                      {date});
  if (!rows) return list;
  for (const auto& r : *rows) {
    ActiveRule active{rule_of(r), std::nullopt};
    // Tiers that fail to parse or are empty leave the flat rate in use.
    if (active.rule.calc_type != "fixed_per_qty" && !active.rule.tiers.empty()) {
      if (auto tiers = parseTiers(active.rule.tiers); tiers && !tiers->empty()) active.tiers = std::move(*tiers);
    }
    list.push_back(std::move(active));
  }
  return list;
}

// The most specific rule for the member and line: a rule for the member
// beats one for all staff, then a product rule beats a category rule beats
// an all-products rule; the loaded order breaks ties.
const ActiveRule* matchRule(const std::vector<ActiveRule>& rules, std::int64_t member_id, const Item& item) {
  const ActiveRule* best = nullptr;
  int best_staff = -1;
  int best_scope = -1;
  for (const auto& active : rules) {
    const Rule& rule = active.rule;
    int staff = 0;
    // Any other staff_scope applies to all staff, and any other scope_type applies to all
    // products.
    if (rule.staff_scope == "member") {
      if (rule.staff_member_id != member_id) continue;
      staff = 1;
    }
    int scope = 0;
    if (rule.scope_type == "product") {
      if (rule.scope_id != item.product_id) continue;
      scope = 2;
    } else if (rule.scope_type == "category") {
      if (rule.scope_id != item.category_id) continue;
      scope = 1;
    }
    // Staff is compared before scope, so a member's category rule (1, 1) beats an all-staff
    // product rule (0, 2); the strict comparison keeps the first loaded rule among equals.
    if (staff > best_staff || (staff == best_staff && scope > best_scope)) {
      best = &active;
      best_staff = staff;
      best_scope = scope;
    }
  }
  return best;
}

double itemBase(const Rule& rule, const Order& order, const Item& item) {
  if (rule.base_type == "paid") {
    return order.total_amount != 0 ? order.paid_amount * item.amount / order.total_amount : 0;
  }
  // The line amount less its cost in base units: amount 300, factor 2, quantity 10 and cost 12
  // give 60.
  if (rule.base_type == "profit") return item.amount - item.unit_factor * item.quantity * item.cost_price;
  return item.amount;
}

// Needs tiers to be set; the only caller checks match->tiers first.
double tierRate(const ActiveRule& rule, double cumulative_base) {
  return tier_rate_at(rule.rule.rate, *rule.tiers, cumulative_base);
}

// The lines and salesmen of the order whose settled records still stand: they
// do not net to zero (a settled claw-back cancels what it claws back).
Result<std::set<std::pair<std::int64_t, std::int64_t>>> settled_lines(db::Queryer& q, std::int64_t order_id) {
  auto rows = q.Query(
      "SELECT item_id, member_id, COALESCE(SUM(amount), 0), COALESCE(SUM(base_amount), 0) FROM commission_record "
      "WHERE order_id = ? AND status = 1 GROUP BY item_id, member_id",
      {order_id});
  if (!rows) return std::unexpected(rows.error());
  // Sums within this tolerance count as netted to zero.
  constexpr double kCents = 1e-6;
  std::set<std::pair<std::int64_t, std::int64_t>> settled;
  for (const auto& r : *rows) {
    // Example: a settled 100 and a settled claw-back of -100 sum to 0, so that pair is left out
    // and booked afresh.
    if (std::abs(r.get_double(2)) > kCents || std::abs(r.get_double(3)) > kCents) {
      settled.emplace(r.get_int(0), r.get_int(1));
    }
  }
  return settled;
}

Status insert_records(db::Tx& tx, const Order& order) {
  const auto salesmen = orderSalesmen(tx, order.id);
  // No salesmen, lines or active rules means nothing is booked, and the call still succeeds.
  if (salesmen.empty()) return {};
  const auto items = loadItems(tx, order.id, order.warehouse_id);
  if (items.empty()) return {};
  const auto rules = loadActiveRules(tx, order.order_date);
  if (rules.empty()) return {};
  const Period period = periodRange(tx, order.order_date);
  auto settled = settled_lines(tx, order.id);
  if (!settled) return std::unexpected(settled.error());

  // The member's base so far in the period, per (member, rule): read once,
  // then carried forward line by line.
  std::map<std::pair<std::int64_t, std::int64_t>, double> cumulative;
  // The sum covers every record of the member and rule in the period, settled ones included.
  // CalcOrder has already deleted this order's open records, so they are not counted twice.
  // Pointers into the std::map stay valid as keys are added.
  auto cumulative_base = [&](std::int64_t member_id, std::int64_t rule_id) -> Result<double*> {
    const auto key = std::make_pair(member_id, rule_id);
    if (auto it = cumulative.find(key); it != cumulative.end()) return &it->second;
    auto sum = tx.QueryRow(
        "SELECT COALESCE(SUM(base_amount), 0) FROM commission_record WHERE member_id = ? AND rule_id = ? "
        "AND biz_date >= ? AND biz_date <= ?",
        {member_id, rule_id, period.from, period.to});
    if (!sum) return std::unexpected(sum.error());
    return &cumulative.emplace(key, *sum ? (*sum)->get_double(0) : 0).first->second;
  };

  for (const auto& salesman : salesmen) {
    // A disabled member books nothing for any line.
    if (!staffEnabled(tx, salesman.member_id)) continue;
    for (const auto& item : items) {
      // A line already settled for this member is left as it stands, so its commission is not
      // booked again.
      if (settled->contains({item.id, salesman.member_id})) continue;
      const ActiveRule* match = matchRule(rules, salesman.member_id, item);
      if (match == nullptr) continue;
      const Rule& rule = match->rule;
      // Example: a base of 200 with a 50 percent share gives 100.
      const double base = itemBase(rule, order, item) * salesman.share_percent / 100;
      double rate = rule.rate;
      double amount = 0;
      double* running = nullptr;
      if (rule.calc_type == "fixed_per_qty") {
        // A fixed amount per quantity, scaled by the share but not by the unit factor: quantity
        // 10, share 50 and rate 2 give 10. A return's negative quantity gives a negative amount.
        amount = item.quantity * salesman.share_percent / 100 * rate;
      } else {
        if (match->tiers) {
          auto so_far = cumulative_base(salesman.member_id, rule.id);
          if (!so_far) return std::unexpected(so_far.error());
          running = *so_far;
          // The rate is the tier reached with this line included, and it applies to the whole
          // line: 9000 so far plus a base of 1000 looks up the tier at 10000.
          rate = tierRate(*match, *running + base);
        }
        // The rate is a percentage: rate 5 on a base of 100 gives 5.
        amount = rate * base / 100;
      }
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO commission_record (biz_type, order_id, order_no, item_id, product_id, member_id, member_name, "
          "share_percent, rule_id, base_type, base_amount, rate, amount, status, settle_id, biz_date) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)",
          {item.quantity < 0 ? "sales_return" : "sales", order.id, order.order_no, item.id, item.product_id,
           salesman.member_id, salesman.member_name, salesman.share_percent, rule.id, rule.base_type, base, rate,
           amount, order.order_date}));
      // Advanced only after the insert succeeds, so the next line of the same member and rule sees
      // this base.
      if (running != nullptr) *running += base;
    }
  }
  return {};
}

// Runs on the database directly, outside any transaction, and ignores every failure. Deleting the
// open records first also removes the copies from an earlier claw-back, so repeating it leaves one
// negative copy per settled record.
void claw_back(db::Database& db, std::int64_t order_id) {
  (void)db::run(db, "DELETE FROM commission_record WHERE order_id = ? AND status = 0", {order_id});
  auto rows = db.Query(
      "SELECT biz_type, order_no, item_id, product_id, member_id, member_name, share_percent, rule_id, base_type, "
      "base_amount, rate, amount FROM commission_record WHERE order_id = ? AND status = 1 AND amount <> 0 "
      "ORDER BY id",
      {order_id});
  if (!rows) return;
  const std::string today = local_date(now());
  // Each copy negates the base and the amount, keeps the rate and is dated today as an open
  // record; settled records with a zero amount get no copy.
  for (const auto& r : *rows) {
    (void)db::run(db,
                  "INSERT INTO commission_record (biz_type, order_id, order_no, item_id, product_id, member_id, "
                  "member_name, share_percent, rule_id, base_type, base_amount, rate, amount, status, settle_id, "
                  "biz_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)",
                  {r.at(0), order_id, r.at(1), r.at(2), r.at(3), r.at(4), r.at(5), r.at(6), r.at(7), r.at(8),
                   -r.get_double(9), r.at(10), -r.get_double(11), today});
  }
}

}  // namespace

Status CalcOrder(db::Database& db, std::int64_t order_id) {
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Read through the transaction that replaces the records, so that the
    // approval state it acts on is the one it sees.
    auto order = load_order(tx, order_id);
    // A read error and a missing order both answer not found.
    if (!order || !*order) return fail(ErrorKind::not_found, "订单不存在");
    // An unapproved order keeps no open commission, except the claw-backs
    // its unapproval booked (the negative copies of its settled records):
    // those stand until it is approved again.
    if ((*order)->audit_status != 1) {
      // IS compares item, member and rule so that NULLs match. An open record is kept only when a
      // settled record has exactly its negated base and amount.
      return db::run(tx,
                     "DELETE FROM commission_record AS c WHERE c.order_id = ? AND c.status = 0 AND NOT EXISTS ("
                     "SELECT 1 FROM commission_record s WHERE s.order_id = c.order_id AND s.status = 1 "
                     "AND s.item_id IS c.item_id AND s.member_id IS c.member_id AND s.rule_id IS c.rule_id "
                     "AND s.amount = -c.amount AND s.base_amount = -c.base_amount)",
                     {order_id});
    }
    // An approved order first drops every open record, claw-backs included, and then books afresh;
    // settled pairs that still stand are skipped in insert_records.
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM commission_record WHERE order_id = ? AND status = 0", {order_id}));
    return insert_records(tx, **order);
  });
}

void OnUnapprove(db::Database& db, std::int64_t order_id) { claw_back(db, order_id); }
void OnDelete(db::Database& db, std::int64_t order_id) { claw_back(db, order_id); }

core::DocumentSubscriber commission_subscriber() {
  core::DocumentSubscriber subscriber{"commission"};
  subscriber.on_order = [](db::Database& db, const core::OrderEvent& event) -> core::EventReply {
    if (event.kind != "sales") return std::string();
    switch (event.change) {
      case core::OrderChange::kApproved:
        // A failed approval answers a text reply that begins "提成计提失败: ", while a failed
        // recalculation on changed payments answers the error itself.
        if (auto done = CalcOrder(db, event.id); !done) return "提成计提失败: " + done.error().message;
        break;
      case core::OrderChange::kPaymentsChanged:
        if (auto done = CalcOrder(db, event.id); !done) return std::unexpected(done.error());
        break;
      case core::OrderChange::kUnapproved:
        OnUnapprove(db, event.id);
        break;
      case core::OrderChange::kDeleted:
        OnDelete(db, event.id);
        break;
      // Saving alone books nothing.
      case core::OrderChange::kSaved:
        break;
    }
    return std::string();
  };
  return subscriber;
}

Status recalc_order(db::Database& db, const RecalcParams& p) {
  // An order_id of 0 is rejected before any transaction starts.
  if (p.order_id == 0) return fail(ErrorKind::invalid_input, "缺少订单 ID");
  return CalcOrder(db, p.order_id);
}

}  // namespace orlu::industry::commission
