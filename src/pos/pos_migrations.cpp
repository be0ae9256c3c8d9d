/*
 * Holds the schema statements for cashier shifts, for the membership and for its wallet logs as
 * fixed arrays. run_all executes them one statement at a time and drops each failure, so the same
 * arrays can run on every opening of a book. psiVipMigrate runs the membership arrays before
 * seeding the levels, because the seed reads and fills vip_level. pos_migrations_text joins all
 * three arrays in a fixed order, one statement per line.
 */
#include "pos/pos_migrations.h"

#include <array>
#include <string_view>

#include "db/seed.h"

namespace orlu::pos {

namespace {

// Tables come before the indexes on them, since an index needs its table.
constexpr std::array<std::string_view, 4> kShiftStatements = {
    R"(CREATE TABLE IF NOT EXISTS pos_shift (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cashier_id INTEGER NOT NULL DEFAULT 0,
  cashier_name TEXT NOT NULL DEFAULT '',
  opening_cash REAL NOT NULL DEFAULT 0,
  opening_time TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  closing_time TEXT,
  expected_cash REAL NOT NULL DEFAULT 0,
  actual_cash REAL NOT NULL DEFAULT 0,
  variance REAL NOT NULL DEFAULT 0,
  total_sales_cash REAL NOT NULL DEFAULT 0,
  total_cash_in REAL NOT NULL DEFAULT 0,
  total_cash_out REAL NOT NULL DEFAULT 0,
  order_count INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0,
  open_remark TEXT NOT NULL DEFAULT '',
  close_remark TEXT NOT NULL DEFAULT ''
))",
    R"(CREATE TABLE IF NOT EXISTS pos_cash_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  shift_id INTEGER NOT NULL,
  type INTEGER NOT NULL,
  amount REAL NOT NULL,
  order_id INTEGER NOT NULL DEFAULT 0,
  cashier_name TEXT NOT NULL DEFAULT '',
  time TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  remark TEXT NOT NULL DEFAULT ''
))",
    "CREATE INDEX IF NOT EXISTS idx_pos_cash_log_shift ON pos_cash_log(shift_id)",
    "CREATE INDEX IF NOT EXISTS idx_pos_shift_status ON pos_shift(status)",
};

// The partial unique indexes allow any number of members with an empty phone or card number, while
// nonempty ones must be unique. Each ALTER TABLE fails once its column exists, and the sales_order
// one also fails when that table is absent. run_all drops those failures, which is what lets this
// list run again.
constexpr std::array<std::string_view, 8> kVipStatements = {
    R"(CREATE TABLE IF NOT EXISTS vip_member (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  member_no TEXT NOT NULL UNIQUE,
  card_no TEXT DEFAULT '',
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  gender INTEGER DEFAULT 0,
  birthday TEXT DEFAULT '',
  wechat TEXT DEFAULT '',
  level_id INTEGER DEFAULT 0,
  level_locked INTEGER DEFAULT 0,
  balance REAL DEFAULT 0,
  points INTEGER DEFAULT 0,
  total_spent REAL DEFAULT 0,
  tags TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  status INTEGER DEFAULT 1,
  source TEXT DEFAULT 'manual',
  created_at TEXT DEFAULT (datetime('now','localtime')),
  updated_at TEXT DEFAULT (datetime('now','localtime'))
))",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_vip_member_phone ON vip_member(phone) WHERE phone <> ''",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_vip_member_card ON vip_member(card_no) WHERE card_no <> ''",
    R"(CREATE TABLE IF NOT EXISTS vip_level (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  threshold REAL DEFAULT 0,
  discount REAL DEFAULT 100,
  point_rate REAL DEFAULT 1,
  color TEXT DEFAULT '',
  sort_order INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))",
    "ALTER TABLE sales_order ADD COLUMN member_id INTEGER DEFAULT 0",
    "ALTER TABLE vip_member ADD COLUMN id_card_no TEXT DEFAULT ''",
    "CREATE INDEX IF NOT EXISTS idx_sales_order_member ON sales_order(member_id)",
    R"(CREATE TABLE IF NOT EXISTS vip_setting (
  key TEXT PRIMARY KEY,
  value TEXT DEFAULT ''
))",
};

// The local caches of the member wallet's movements.
constexpr std::array<std::string_view, 4> kVipOpsStatements = {
    R"(CREATE TABLE IF NOT EXISTS vip_balance_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cloud_id INTEGER DEFAULT 0,
  member_id INTEGER NOT NULL,
  biz_type TEXT NOT NULL,
  amount REAL NOT NULL,
  balance_after REAL NOT NULL,
  order_no TEXT DEFAULT '',
  request_id TEXT DEFAULT '',
  device_id TEXT DEFAULT '',
  pay_method TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))",
    "CREATE INDEX IF NOT EXISTS idx_vip_balance_log_member ON vip_balance_log(member_id)",
    R"(CREATE TABLE IF NOT EXISTS vip_point_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cloud_id INTEGER DEFAULT 0,
  member_id INTEGER NOT NULL,
  biz_type TEXT NOT NULL,
  points INTEGER NOT NULL,
  points_after INTEGER NOT NULL,
  order_no TEXT DEFAULT '',
  request_id TEXT DEFAULT '',
  device_id TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))",
    "CREATE INDEX IF NOT EXISTS idx_vip_point_log_member ON vip_point_log(member_id)",
};

// One default level; point_rate is not part of it because the insert fixes it at 1.
struct LevelSeed {
  std::string_view name;
  double threshold;
  double discount;
  std::string_view color;
  int sort_order;
};

// Inserted in this order with sort_order 1 to 3; threshold and discount are stored exactly as
// written.
constexpr std::array kDefaultLevels = {
    LevelSeed{"普通", 0, 100, "#94a3b8", 1},
    LevelSeed{"银卡", 1000, 95, "#64748b", 2},
    LevelSeed{"金卡", 5000, 90, "#f59e0b", 3},
};

// Each statement by itself (a failure stops nothing), inside one transaction
// when one can be had: a book that needs none of them costs one lock.
template <std::size_t N>
void run_all(db::Database& db, const std::array<std::string_view, N>& statements) {
  // Without a transaction, each statement still runs directly on the database, so the schema is
  // made either way.
  auto tx = db.begin();
  if (!tx) {
    for (std::string_view statement : statements) (void)db.Exec(statement);
    return;
  }
  // The commit's result is ignored, as each statement's result is.
  for (std::string_view statement : statements) (void)tx->Exec(statement);
  (void)tx->commit();
}

}  // namespace

// The default levels when there is none. The usual run, with levels
// present, only counts and takes no write lock; an empty table is counted
// again inside the write transaction of the inserts, so that the main and
// the point-of-sale window finding it empty at once seed it only once.
void psiVipSeedLevels(db::Database& db) {
  // A failed count or a missing row also returns without seeding, just as a table holding any
  // level does.
  auto count = db.QueryRow("SELECT COUNT(*) FROM vip_level");
  if (!count || !*count || (*count)->get_int(0) > 0) return;
  db::seed_when_empty(db, "SELECT COUNT(*) FROM vip_level", [](db::Tx& tx) {
    for (const auto& level : kDefaultLevels) {
      (void)tx.Exec(
          "INSERT INTO vip_level (name, threshold, discount, point_rate, color, sort_order) VALUES (?, ?, ?, 1, ?, ?)",
          {level.name, level.threshold, level.discount, level.color, level.sort_order});
    }
  });
}

// Runs only the shift arrays; the membership tables come from psiVipMigrate.
void psiPosShiftMigrate(db::Database& db) { run_all(db, kShiftStatements); }

std::string pos_migrations_text() {
  std::string text;
  // Each statement is followed by a newline, with the arrays in shift, membership, wallet order.
  auto add = [&](const auto& statements) {
    for (const auto& statement : statements) {
      text += statement;
      text += '\n';
    }
  };
  add(kShiftStatements);
  add(kVipStatements);
  add(kVipOpsStatements);
  return text;
}

void psiVipMigrate(db::Database& db) {
  // Member and level tables come before the wallet logs, and the seed runs last because it needs
  // vip_level.
  run_all(db, kVipStatements);
  run_all(db, kVipOpsStatements);
  psiVipSeedLevels(db);
}

}  // namespace orlu::pos
