#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "db/core_schema.h"
#include "db/core_tables.h"
#include "db/migration_watch.h"
#include "db/search_index.h"
#include "db/tx_helpers.h"

namespace orlu::db {

namespace {

std::string add_column(std::string_view table, std::string_view column) {
  return fmt::format("ALTER TABLE {} ADD COLUMN {}", table, column);
}

constexpr std::string_view kOperatorId = "operator_id INTEGER DEFAULT 0";
constexpr std::string_view kOperatorName = "operator_name TEXT DEFAULT ''";

// The older form of a table: its definition without the operator columns.
std::string without_operator_columns(std::string_view create) {
  std::string out;
  while (!create.empty()) {
    const auto eol = create.find('\n');
    const std::string_view line = create.substr(0, eol == std::string_view::npos ? create.size() : eol + 1);
    if (!line.starts_with("  operator_")) out.append(line);
    create.remove_prefix(line.size());
  }
  return out;
}

// A header table, its line table and the column linking a line to its header.
struct TouchedDocument {
  std::string_view header;
  std::string_view lines;
  std::string_view link;
};

constexpr std::array kTouchedDocuments = {
    TouchedDocument{"sales_order", "sales_order_item", "order_id"},
    TouchedDocument{"purchase_order", "purchase_order_item", "order_id"},
    TouchedDocument{"stock_adjust", "stock_adjust_item", "adjust_id"},
    TouchedDocument{"stock_transfer", "stock_transfer_item", "transfer_id"},
};

// Sets each draft order's missing warehouse to the default one (else the
// first, else 0); rows already holding that value are left alone.
std::string draft_warehouse_repair(std::string_view table, int mark) {
  constexpr std::string_view kTarget =
      "COALESCE((SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1), "
      "(SELECT id FROM warehouse ORDER BY id LIMIT 1), 0)";
  return fmt::format(
      "UPDATE {0} SET warehouse_id = {1} WHERE (audit_status = 0 OR audit_status IS NULL) "
      "AND (warehouse_id = 0 OR warehouse_id IS NULL) AND warehouse_id IS NOT {1} AND id > ?{2}",
      table, kTarget, mark);
}

}  // namespace

const std::vector<std::string>& core_opening_statements() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> s;
    auto add = [&s](std::string_view sql) { s.emplace_back(sql); };
    // 1-4
    add(add_column("product", "min_stock REAL DEFAULT 0"));
    add(add_column("product", "brand_id INTEGER DEFAULT 0"));
    add(add_column("product", "track_stock INTEGER DEFAULT 1"));
    add(add_column("product", "is_shared INTEGER DEFAULT 0"));
    // 5-6
    add(tables::kProductUnit);
    add(tables::kProductBrand);
    // 7-12
    for (std::string_view table : {"purchase_order", "sales_order"}) {
      add(add_column(table, "paid_amount REAL DEFAULT 0"));
      add(add_column(table, "payment_status INTEGER DEFAULT 0"));
    }
    add(add_column("purchase_order", "audit_status INTEGER DEFAULT 0"));
    add(add_column("sales_order", "audit_status INTEGER DEFAULT 0"));
    // 13-20
    add(tables::kSalesOrderSalesman);
    add(tables::kIdxOrderSalesman);
    add(tables::kPartnerType);
    add(tables::kIdxPartnerTypeName);
    add(tables::kPartner);
    add(tables::kPartnerTypeLink);
    add(tables::kIdxPartnerTypeLinkPartner);
    add(tables::kIdxPartnerTypeLinkType);
    // 21-28
    add(add_column("warehouse", "remark TEXT DEFAULT ''"));
    add(without_operator_columns(tables::kPaymentRecord));
    add(tables::kIdxPaymentRecordOrder);
    add(tables::kPayMethod);
    add(without_operator_columns(tables::kStockAdjust));
    add(tables::kStockAdjustItem);
    add(without_operator_columns(tables::kStockTransfer));
    add(tables::kStockTransferItem);
    // 29-33
    add(tables::kIdxPurchaseItemOrder);
    add(tables::kIdxSalesItemOrder);
    add(tables::kIdxStockLogBiz);
    add(tables::kIdxAdjustItemAdjust);
    add(tables::kIdxTransferItemTransfer);
    // 34-38
    add(tables::kPendingShareAck);
    add(tables::kIdxPendingShareAckCode);
    add(add_column("product", "updated_at TEXT"));
    add(tables::kMasterMap);
    add(tables::kIdxMasterMapLocal);
    // 39-48
    for (std::string_view table :
         {"purchase_order", "sales_order", "stock_adjust", "stock_transfer", "payment_record"}) {
      add(add_column(table, kOperatorId));
      add(add_column(table, kOperatorName));
    }
    // 49-55
    add(tables::kProductUnitConv);
    add(tables::kIdxProductUnitConvProduct);
    for (std::string_view table : {"purchase_order_item", "sales_order_item"}) {
      add(add_column(table, "unit TEXT DEFAULT ''"));
      add(add_column(table, "unit_factor REAL DEFAULT 1"));
    }
    add(add_column("product", "deleted_at TEXT DEFAULT ''"));
    // 56-65
    for (std::string_view column : {"address", "phone", "contact", "license_no", "tax_no", "legal_person", "bank_name",
                                    "bank_account", "email", "remark"}) {
      add(add_column("tenant_info", fmt::format("{} TEXT DEFAULT ''", column)));
    }
    // 66-73
    add(add_column("sales_order", "updated_at TEXT DEFAULT ''"));
    add(add_column("sales_order_item", "sku_id INTEGER DEFAULT 0"));
    for (std::string_view table : {"purchase_order", "stock_adjust", "stock_transfer"}) {
      add(add_column(table, "updated_at TEXT DEFAULT ''"));
    }
    add(tables::kMasterTombstone);
    add(tables::kPartnerFundRecord);
    add(tables::kIdxPartnerFundPartner);
    // 74
    add(tables::kDocNumberMark);
    // 75
    add(add_column("purchase_order_item", "sku_id INTEGER DEFAULT 0"));
    // 76-80
    add(tables::kIdxPurchaseOrderDate);
    add(tables::kIdxSalesOrderDate);
    add(tables::kIdxSalesItemProduct);
    add(tables::kIdxPaymentRecordDate);
    add(tables::kIdxStockLogCreated);
    // 81-82
    add(tables::kIdxSalesOrderNoSeq);
    add(tables::kIdxPurchaseOrderNoSeq);
    return s;
  }();
  return statements;
}

const std::vector<std::string>& core_touch_triggers() {
  static const std::vector<std::string> triggers = [] {
    std::vector<std::string> t;
    constexpr std::string_view kNow = "datetime('now','localtime')";
    for (const auto& d : kTouchedDocuments) {
      t.push_back(
          fmt::format("CREATE TRIGGER IF NOT EXISTS trg_{0}_touch AFTER UPDATE ON {0} BEGIN "
                      "UPDATE {0} SET updated_at = {1} WHERE id = NEW.id; END",
                      d.header, kNow));
      for (std::string_view event : {"insert", "update"}) {
        t.push_back(
            fmt::format("CREATE TRIGGER IF NOT EXISTS trg_{0}_{1}_touch AFTER {2} ON {0} BEGIN "
                        "UPDATE {3} SET updated_at = {4} WHERE id = NEW.{5}; END",
                        d.lines, event, event == "insert" ? "INSERT" : "UPDATE", d.header, kNow, d.link));
      }
      t.push_back(
          fmt::format("CREATE TRIGGER IF NOT EXISTS trg_{0}_delete_touch AFTER DELETE ON {0} BEGIN "
                      "UPDATE {1} SET updated_at = {2} WHERE id = OLD.{3}; END",
                      d.lines, d.header, kNow, d.link));
    }
    return t;
  }();
  return triggers;
}

const std::vector<std::string>& core_data_repairs() {
  static const std::vector<std::string> repairs = [] {
    // ?1 … ?6: the highest ids the repairs covered before (kRepairedTables order).
    std::vector<std::string> r;
    for (auto [lines, mark] : {std::pair<std::string_view, int>{"purchase_order_item", 1}, {"sales_order_item", 2}}) {
      r.push_back(fmt::format("UPDATE {} SET amount = ROUND(amount, 2) WHERE id > ?{} AND amount <> ROUND(amount, 2)",
                              lines, mark));
    }
    for (auto [header, lines, header_mark, lines_mark] :
         {std::tuple<std::string_view, std::string_view, int, int>{"purchase_order", "purchase_order_item", 3, 1},
          {"sales_order", "sales_order_item", 4, 2}}) {
      const std::string sum =
          fmt::format("(SELECT ROUND(SUM(amount), 2) FROM {1} WHERE {1}.order_id = {0}.id)", header, lines);
      // Orders added since, then orders with lines added since.
      for (const std::string& rows :
           {fmt::format("id > ?{}", header_mark),
            fmt::format("id IN (SELECT order_id FROM {} WHERE id > ?{})", lines, lines_mark)}) {
        r.push_back(
            fmt::format("UPDATE {0} SET total_amount = {2} WHERE {3} AND EXISTS (SELECT 1 FROM {1} "
                        "WHERE {1}.order_id = {0}.id) AND total_amount IS NOT {2}",
                        header, lines, sum, rows));
      }
    }
    r.emplace_back(
        "UPDATE product SET updated_at = COALESCE(created_at, datetime('now','localtime')) "
        "WHERE id > ?5 AND (updated_at IS NULL OR updated_at = '')");
    for (auto [header, biz_type, header_mark] :
         {std::tuple<std::string_view, std::string_view, int>{"purchase_order", "purchase", 3},
          {"sales_order", "sales", 4}}) {
      // Orders added since that have journal rows, then orders named by journal rows added since.
      for (const std::string& rows :
           {fmt::format("id > ?{} AND EXISTS (SELECT 1 FROM stock_log l WHERE l.biz_type = '{}' AND l.biz_id = {}.id)",
                        header_mark, biz_type, header),
            fmt::format("id IN (SELECT biz_id FROM stock_log WHERE id > ?6 AND +biz_type = '{}')", biz_type)}) {
        r.push_back(fmt::format(
            "UPDATE {} SET audit_status = 1 WHERE (audit_status = 0 OR audit_status IS NULL) AND {}", header, rows));
      }
    }
    r.push_back(draft_warehouse_repair("purchase_order", 3));
    r.push_back(draft_warehouse_repair("sales_order", 4));
    return r;
  }();
  return repairs;
}

namespace {

// The tables whose rows the repairs read, in the order of their marks.
constexpr std::array<std::string_view, 6> kRepairedTables = {
    "purchase_order_item", "sales_order_item", "purchase_order", "sales_order", "product", "stock_log",
};

// What the repairs covered, kept in the book: which program version (and set
// of repairs) ran them, and the highest id of each table they read then.
// Rows are only ever added with higher ids (every table counts its ids on),
// and the program writes no row that a repair would change, so a later
// opening repairs only the rows past the marks and gets what a repair of
// every row would: nothing at all when no row was added. A new version of
// the program repairs every row once more. The same table keeps the version
// of the opening statements last run (see run_opening_statements).
constexpr std::string_view kRepairMarkTable =
    "CREATE TABLE IF NOT EXISTS psi_repair_mark (name TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')";

// The program version and a digest of the repairs' text.
const std::string& repair_version() {
  static const std::string version = [] {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const auto& repair : core_data_repairs()) {
      for (unsigned char c : repair) h = (h ^ c) * 1099511628211ull;
    }
    return fmt::format("{}/{:016x}", ORLU_VERSION, h);
  }();
  return version;
}

struct RepairMarks {
  std::string version;
  std::array<std::int64_t, kRepairedTables.size()> ids{};
  bool operator==(const RepairMarks&) const = default;
};

RepairMarks stored_marks(Queryer& q) {
  RepairMarks marks;
  auto rows = q.Query("SELECT name, value FROM psi_repair_mark");
  if (!rows) return marks;
  for (const auto& row : *rows) {
    const std::string name = row.get_text(0);
    if (name == "version") marks.version = row.get_text(1);
    for (std::size_t i = 0; i < kRepairedTables.size(); ++i) {
      if (name == kRepairedTables[i]) marks.ids[i] = std::strtoll(row.get_text(1).c_str(), nullptr, 10);
    }
  }
  return marks;
}

RepairMarks current_marks(Queryer& q) {
  RepairMarks marks{repair_version(), {}};
  for (std::size_t i = 0; i < kRepairedTables.size(); ++i) {
    auto row = q.QueryRow(fmt::format("SELECT COALESCE(MAX(id), 0) FROM {}", kRepairedTables[i]));
    marks.ids[i] = row && *row ? (*row)->get_int(0) : 0;
  }
  return marks;
}

Status store_marks(Queryer& q, const RepairMarks& marks) {
  ORLU_RETURN_IF_ERROR(
      run(q, "INSERT OR REPLACE INTO psi_repair_mark (name, value) VALUES ('version', ?)", {marks.version}));
  for (std::size_t i = 0; i < kRepairedTables.size(); ++i) {
    ORLU_RETURN_IF_ERROR(run(q, "INSERT OR REPLACE INTO psi_repair_mark (name, value) VALUES (?, ?)",
                             {std::string(kRepairedTables[i]), std::to_string(marks.ids[i])}));
  }
  return {};
}

// The highest ?N a statement names: it takes that many values.
std::size_t parameter_count(std::string_view sql) {
  std::size_t highest = 0;
  for (std::size_t i = 0; i + 1 < sql.size(); ++i) {
    if (sql[i] != '?') continue;
    std::size_t n = 0;
    for (std::size_t j = i + 1; j < sql.size() && sql[j] >= '0' && sql[j] <= '9'; ++j) {
      n = n * 10 + static_cast<std::size_t>(sql[j] - '0');
    }
    highest = std::max(highest, n);
  }
  return highest;
}

void run_repairs(Queryer& q, const RepairMarks& from) {
  for (const auto& repair : core_data_repairs()) {
    Params bounds;
    for (std::size_t i = 0; i < parameter_count(repair) && i < from.ids.size(); ++i) bounds.emplace_back(from.ids[i]);
    (void)q.Exec(repair, bounds);
  }
}

// The repairs of the rows added since they last ran (every row for a new
// version of the program), and the new marks, in one transaction. Nothing
// runs when no row was added.
void repair_data(Database& db) {
  (void)db.Exec(kRepairMarkTable);
  auto tx = db.begin();
  if (!tx) {
    // The marks cannot be kept now: every row is looked at, as before.
    run_repairs(db, RepairMarks{});
    return;
  }
  RepairMarks from = stored_marks(*tx);
  if (from.version != repair_version()) from = RepairMarks{};
  const RepairMarks to = current_marks(*tx);
  if (from == to) return;
  run_repairs(*tx, from);
  if (store_marks(*tx, current_marks(*tx))) (void)tx->commit();
}

// The program version and a digest of the opening statements and touch
// triggers: a book whose mark holds it has had every one of them run.
const std::string& opening_version() {
  static const std::string version = [] {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const auto* list : {&core_opening_statements(), &core_touch_triggers()}) {
      for (const auto& statement : *list) {
        for (unsigned char c : statement) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xffu) * 1099511628211ull;
      }
    }
    return fmt::format("{}/{:016x}", ORLU_VERSION, h);
  }();
  return version;
}

constexpr std::string_view kOpeningMark = "opening_statements";

// The opening statements and touch triggers, each by itself (a failure, such
// as a column that is already there, stops nothing), inside one transaction
// that also records their version in the book. They only ever add what is
// missing, so a book that has the current version's mark has all they add,
// and its opening skips them. Without a transaction they run one by one, as
// before, and no mark is kept.
void run_opening_statements(Database& db) {
  if (auto mark = db.QueryRow("SELECT value FROM psi_repair_mark WHERE name = ?", {std::string(kOpeningMark)});
      mark && *mark && (*mark)->get_text(0) == opening_version()) {
    return;
  }
  auto tx = db.begin();
  if (!tx) {
    for (const auto& statement : core_opening_statements()) (void)db.Exec(statement);
    for (const auto& trigger : core_touch_triggers()) (void)db.Exec(trigger);
    return;
  }
  MigrationWatch watch;
  for (const auto& statement : core_opening_statements()) (void)tx->Exec(statement);
  for (const auto& trigger : core_touch_triggers()) (void)tx->Exec(trigger);
  // Without the mark the statements still stand; the next opening runs them
  // again. A statement that failed other than by finding its work done keeps
  // the mark away, so that it is tried again.
  if (watch.failures() == 0) {
    (void)(run(*tx, kRepairMarkTable) && run(*tx, "INSERT OR REPLACE INTO psi_repair_mark (name, value) VALUES (?, ?)",
                                             {std::string(kOpeningMark), opening_version()}));
  }
  (void)tx->commit();
}

}  // namespace

void psi_migrate_core(Database& db) {
  run_opening_statements(db);
  repair_data(db);
  psiSeedDefaultUnits(db);
  // Books whose pay methods lack the cash flag get it once, for "cash".
  if (db.Exec("ALTER TABLE pay_method ADD COLUMN is_cash INTEGER DEFAULT 0")) {
    (void)db.Exec("UPDATE pay_method SET is_cash=1 WHERE code='cash'");
  }
  psiSeedDefaultPayMethods(db);
  psiSeedPartnerTypes(db);
  psi_ensure_search_indexes(db);
}

}  // namespace orlu::db
