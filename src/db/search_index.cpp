#include "db/search_index.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/tx_helpers.h"

namespace orlu::db {

namespace {

// The indexes from a party to its orders.
struct PartyIndex {
  std::string_view name;
  std::string_view table;
  std::string_view column;
};
constexpr std::array kPartyIndexes = {
    PartyIndex{"idx_sales_order_customer", "sales_order", "customer_id"},
    PartyIndex{"idx_purchase_order_supplier", "purchase_order", "supplier_id"},
};

constexpr std::array<std::string_view, 3> kTriggerEvents = {"insert", "update", "delete"};

std::string trigger_name(const SearchIndex& s, std::string_view event) {
  return fmt::format("trg_{}_{}", s.search_table, event);
}

// The triggers of one table. An insert replaces what the trigram table holds
// under that id, so a row replaced by INSERT OR REPLACE (whose deletion fires
// no trigger) leaves no stale text behind.
std::vector<std::string> trigger_statements(const SearchIndex& s) {
  return {
      fmt::format("CREATE TRIGGER {0} AFTER INSERT ON {1} BEGIN "
                  "INSERT OR REPLACE INTO {2} (rowid, {3}) VALUES (NEW.id, NEW.{3}); END",
                  trigger_name(s, "insert"), s.table, s.search_table, s.column),
      fmt::format("CREATE TRIGGER {0} AFTER UPDATE OF id, {3} ON {1} BEGIN "
                  "DELETE FROM {2} WHERE rowid = OLD.id; "
                  "INSERT OR REPLACE INTO {2} (rowid, {3}) VALUES (NEW.id, NEW.{3}); END",
                  trigger_name(s, "update"), s.table, s.search_table, s.column),
      fmt::format("CREATE TRIGGER {0} AFTER DELETE ON {1} BEGIN DELETE FROM {2} WHERE rowid = OLD.id; END",
                  trigger_name(s, "delete"), s.table, s.search_table),
  };
}

Status build(Tx& tx) {
  for (const auto& s : kSearchIndexes) {
    for (std::string_view event : kTriggerEvents) {
      ORLU_RETURN_IF_ERROR(run(tx, fmt::format("DROP TRIGGER IF EXISTS {}", trigger_name(s, event))));
    }
    ORLU_RETURN_IF_ERROR(run(tx, fmt::format("DROP TABLE IF EXISTS {}", s.search_table)));
    // Case is folded by the tokenizer; the searches compare the candidates
    // with LIKE afterwards, so what LIKE matches is what they answer.
    ORLU_RETURN_IF_ERROR(
        run(tx, fmt::format("CREATE VIRTUAL TABLE {} USING fts5({}, tokenize = 'trigram')", s.search_table, s.column)));
    ORLU_RETURN_IF_ERROR(run(
        tx, fmt::format("INSERT INTO {0} (rowid, {1}) SELECT id, {1} FROM {2}", s.search_table, s.column, s.table)));
    for (const auto& trigger : trigger_statements(s)) ORLU_RETURN_IF_ERROR(run(tx, trigger));
  }
  for (const auto& p : kPartyIndexes) {
    ORLU_RETURN_IF_ERROR(run(tx, fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}({})", p.name, p.table, p.column)));
  }
  return {};
}

}  // namespace

std::vector<std::string> search_index_objects() {
  std::vector<std::string> names;
  for (const auto& s : kSearchIndexes) {
    names.emplace_back(s.search_table);
    for (std::string_view event : kTriggerEvents) names.push_back(trigger_name(s, event));
  }
  for (const auto& p : kPartyIndexes) names.emplace_back(p.name);
  return names;
}

void psi_ensure_search_indexes(Database& db) {
  static const std::string kCountSql = [] {
    std::string sql = "SELECT COUNT(*) FROM sqlite_master WHERE name IN (";
    const auto names = search_index_objects();
    for (std::size_t i = 0; i < names.size(); ++i) sql += fmt::format("{}'{}'", i == 0 ? "" : ", ", names[i]);
    return sql + ")";
  }();
  static const auto kExpected = static_cast<std::int64_t>(search_index_objects().size());
  auto present = query_int(db, kCountSql);
  if (present && *present == kExpected) return;
  // Anything missing: everything is made anew, so that no trigram table can
  // lag behind its rows.
  (void)in_transaction(db, build);
}

}  // namespace orlu::db
