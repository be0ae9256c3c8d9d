/*
 * Keeps the cashier's till. A row in pos_shift holds a shift's opening float and, once closed, its
 * final totals; every cash movement is a row of pos_cash_log tied to that shift. Each write that
 * depends on a shift's state (opening, appending rows, closing) runs inside one write transaction
 * that rechecks that state, because the POS window can write the same book from another process.
 * An open shift's totals are not stored: psiPosComputeShiftTotals sums them from the log whenever
 * the shift is read, and pos_close_shift writes them into the row. Most writers answer with the
 * current open shift, reread after the write.
 */
#include "pos/pos_shifts.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "db/tx_helpers.h"

namespace orlu::pos {

namespace {

constexpr const char* kShiftMissing = "班次不存在";
constexpr const char* kShiftClosedNoWrite = "班次已交班，无法记账";
constexpr const char* kShiftAlreadyClosed = "班次已交班";

// The column order here is the index order shift_from_row reads. COALESCE turns an open shift's
// NULL closing_time into ''.
constexpr const char* kShiftColumns =
    "id, cashier_id, cashier_name, opening_cash, opening_time, COALESCE(closing_time, ''), expected_cash, "
    "actual_cash, variance, total_sales_cash, total_cash_in, total_cash_out, order_count, status, open_remark, "
    "close_remark";

// Only reads rows selected with kShiftColumns; any other column list would be misread.
PsiPosShift shift_from_row(const db::Row& row) {
  PsiPosShift s;
  s.id = row.get_int(0);
  s.cashier_id = row.get_int(1);
  s.cashier_name = row.get_text(2);
  s.opening_cash = row.get_double(3);
  s.opening_time = row.get_text(4);
  s.closing_time = row.get_text(5);
  s.expected_cash = row.get_double(6);
  s.actual_cash = row.get_double(7);
  s.variance = row.get_double(8);
  s.total_sales_cash = row.get_double(9);
  s.total_cash_in = row.get_double(10);
  s.total_cash_out = row.get_double(11);
  s.order_count = row.get_int(12);
  s.status = row.get_int(13);
  s.open_remark = row.get_text(14);
  s.close_remark = row.get_text(15);
  return s;
}

// The answer for an amount beyond any a till can hold.
constexpr const char* kCashOutOfRange = "金额超出允许范围";

// One ordinary row to append to a shift's log.
struct CashRow {
  // Log type. An empty remark is replaced by cash_type_label of this type when the row is written.
  int type = 0;
  std::int64_t order_id = 0;
  std::string remark;
  // Signed as it will be stored; a withdrawal arrives here already negative.
  double amount = 0;
};

// Appends the rows to the shift's log in one write transaction that also
// holds the test that the shift exists and is open, so that no row lands in
// a shift that another process has closed meanwhile.
Status append_cash_rows(db::Database& db, std::int64_t shift_id, const std::vector<CashRow>& rows) {
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The cashier name written on each row comes from the shift, not from the caller.
    auto shift = tx.QueryRow("SELECT status, cashier_name FROM pos_shift WHERE id = ?", {shift_id});
    if (!shift) return std::unexpected(shift.error());
    if (!*shift) return fail(ErrorKind::not_found, kShiftMissing);
    // A closed shift refuses the whole batch, so none of its rows is written.
    if ((*shift)->get_int(0) != kShiftOpen) return fail(ErrorKind::refused, kShiftClosedNoWrite);
    const std::string cashier = (*shift)->get_text(1);
    for (const auto& row : rows) {
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO pos_cash_log (shift_id, type, amount, order_id, cashier_name, remark) VALUES (?, ?, ?, ?, ?, ?)",
          {shift_id, row.type, row.amount, row.order_id, cashier,
           row.remark.empty() ? cash_type_label(row.type) : row.remark}));
    }
    return {};
  });
}

Result<PsiPosCurrentShift> append_and_answer(db::Database& db, std::int64_t shift_id,
                                             const std::vector<CashRow>& rows) {
  for (const CashRow& row : rows) {
    // Every amount is checked before anything is written, so a single out-of-range row stops the
    // whole batch.
    if (!within_line_limit(row.amount)) return fail(ErrorKind::invalid_input, kCashOutOfRange);
  }
  ORLU_RETURN_IF_ERROR(append_cash_rows(db, shift_id, rows));
  // Answers with the newest open shift and its fresh totals, read after the commit.
  return pos_current_shift(db);
}

// Refuses a second open shift: the till is held by the one open.
Status no_open_shift(db::Queryer& q) {
  // Reports a conflict when any shift is open; pos_open_shift runs it inside the same transaction
  // as its insert.
  return db::refuse_if_row(q, "SELECT 1 FROM pos_shift WHERE status = ? LIMIT 1", {kShiftOpen},
                           "已存在开放中的班次，请先交班", ErrorKind::conflict);
}

}  // namespace

// Gives the label for the log list and for rows written without a remark; an unknown type reads as
// 其他.
std::string cash_type_label(int type) {
  switch (type) {
    case kCashFloat:
      return "备用金";
    case kCashSale:
      return "销售收现";
    case kCashIn:
      return "存款";
    case kCashOut:
      return "取款";
    case kCashVariance:
      return "盘点差异";
    case kCashDrawerOpen:
      return "开抽屉";
    case kCashStoredValue:
      return "储值支付";
    case kCashPoints:
      return "积分抵现";
    default:
      return "其他";
  }
}

// Returns the shift when found, or nullopt when the id has no row; only a failed read is an error.
Result<std::optional<PsiPosShift>> psiPosLoadShiftByID(db::Queryer& q, std::int64_t shift_id) {
  auto row = q.QueryRow(fmt::format("SELECT {} FROM pos_shift WHERE id = ?", kShiftColumns), {shift_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  return shift_from_row(**row);
}

// Overwrites the shift's total fields from its log rows. opening_cash must already be loaded,
// because expected cash builds on it.
Status psiPosComputeShiftTotals(db::Queryer& q, PsiPosShift& shift) {
  // Every total in one pass over the shift's rows.
  auto totals = q.QueryRow(
      "SELECT COALESCE(SUM(CASE WHEN type = 2 THEN amount END), 0), "
      "COALESCE(SUM(CASE WHEN type = 3 THEN amount END), 0), "
      "COALESCE(SUM(CASE WHEN type = 4 THEN ABS(amount) END), 0), "
      "COUNT(CASE WHEN type = 2 THEN 1 END), "
      "COALESCE(SUM(CASE WHEN type = 7 THEN amount END), 0), "
      "COALESCE(SUM(CASE WHEN type = 8 THEN amount END), 0) "
      "FROM pos_cash_log WHERE shift_id = ?",
      {shift.id});
  if (!totals) return std::unexpected(totals.error());
  // Aggregates without GROUP BY always yield one row.
  const db::Row& t = **totals;
  shift.total_sales_cash = t.get_double(0);
  shift.total_cash_in = t.get_double(1);
  shift.total_cash_out = t.get_double(2);
  shift.order_count = t.get_int(3);
  // For example, opening 200, sales 500, cash in 100 and cash out 50 give an expected 750. The
  // cash-out sum used ABS, so a withdrawal stored as a negative amount is subtracted as a positive
  // one.
  shift.expected_cash = shift.opening_cash + shift.total_sales_cash + shift.total_cash_in - shift.total_cash_out;
  // Stored-value and points takings are filled in but play no part in expected cash.
  shift.total_sales_vip = t.get_double(4);
  shift.total_sales_points = t.get_double(5);
  return {};
}

// A record with no shift serializes as JSON null.
void to_json(Json& j, const PsiPosSaleRecord& record) { j = record.shift ? Json(*record.shift) : Json(); }

Result<PsiPosCurrentShift> pos_write_cash_log(db::Database& db, std::int64_t shift_id, int type, std::int64_t order_id,
                                              const std::string& remark, double amount) {
  // Writes one row through the same checks and transaction as a batch.
  return append_and_answer(db, shift_id, {CashRow{type, order_id, remark, amount}});
}

Result<PsiPosCurrentShift> pos_open_shift(db::Database& db, std::int64_t cashier_id, const std::string& cashier_name,
                                          double opening_cash, const std::string& remark) {
  // A negative float is refused here, before any transaction begins. A float of 0 opens the shift
  // without a float row.
  if (opening_cash < 0) return fail(ErrorKind::invalid_input, "备用金不能为负数");
  if (!within_line_limit(opening_cash)) return fail(ErrorKind::invalid_input, kCashOutOfRange);
  // The test that no shift is open and the new shift share one write
  // transaction, so two openings (the POS window is another process) cannot
  // both pass the test. The float row belongs to the opening: without it
  // nothing is opened.
  auto opened = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(no_open_shift(tx));
    auto shift =
        tx.Exec("INSERT INTO pos_shift (cashier_id, cashier_name, opening_cash, open_remark) VALUES (?, ?, ?, ?)",
                {cashier_id, cashier_name, opening_cash, remark});
    if (!shift) return std::unexpected(shift.error());
    if (opening_cash <= 0) return {};
    return db::run(
        tx,
        "INSERT INTO pos_cash_log (shift_id, type, amount, order_id, cashier_name, remark) VALUES (?, ?, ?, 0, ?, ?)",
        {shift->last_insert_id, kCashFloat, opening_cash, cashier_name, "开班备用金"});
  });
  if (!opened) return std::unexpected(opened.error());
  return pos_current_shift(db);
}

Result<PsiPosCurrentShift> pos_current_shift(db::Database& db) {
  auto row = db.QueryRow(
      fmt::format("SELECT {} FROM pos_shift WHERE status = ? ORDER BY id DESC LIMIT 1", kShiftColumns), {kShiftOpen});
  if (!row) return std::unexpected(row.error());
  // Having no open shift is a success with no value, not an error.
  if (!*row) return std::nullopt;
  PsiPosShift shift = shift_from_row(**row);
  ORLU_RETURN_IF_ERROR(psiPosComputeShiftTotals(db, shift));
  return shift;
}

Result<std::vector<PsiPosCashLog>> pos_list_cash_logs(db::Database& db, std::int64_t shift_id) {
  auto rows = db.Query(
      "SELECT l.id, l.shift_id, l.type, l.amount, l.order_id, COALESCE(o.order_no, ''), l.cashier_name, l.time, "
      "l.remark FROM pos_cash_log l LEFT JOIN sales_order o ON l.order_id > 0 AND o.id = l.order_id "
      "WHERE l.shift_id = ? ORDER BY l.id DESC LIMIT 200",
      {shift_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPosCashLog> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    const auto type = row.get_int(2);
    list.push_back(PsiPosCashLog{row.get_int(0), row.get_int(1), type, cash_type_label(static_cast<int>(type)),
                                 row.get_double(3), row.get_int(4), row.get_text(5), row.get_text(6), row.get_text(7),
                                 row.get_text(8)});
  }
  return list;
}

Result<PsiPosCurrentShift> pos_cash_in(db::Database& db, std::int64_t shift_id, double amount,
                                       const std::string& remark) {
  // !(amount > 0) refuses NaN as well as zero and negative amounts.
  if (!(amount > 0)) return fail(ErrorKind::invalid_input, "存款金额必须大于 0");
  return pos_write_cash_log(db, shift_id, kCashIn, 0, remark, amount);
}

Result<PsiPosCurrentShift> pos_cash_out(db::Database& db, std::int64_t shift_id, double amount,
                                        const std::string& remark) {
  if (!(amount > 0)) return fail(ErrorKind::invalid_input, "取款金额必须大于 0");
  // Withdrawals are logged as negative amounts, and the totals' ABS turns them back into a
  // positive cash-out.
  return pos_write_cash_log(db, shift_id, kCashOut, 0, remark, -amount);
}

Result<PsiPosSaleRecord> pos_record_sale(db::Database& db, std::int64_t shift_id, std::int64_t order_id,
                                         double amount) {
  // A zero, negative or NaN amount records nothing: the answer is an empty record and no row is
  // written.
  if (!(amount > 0)) return PsiPosSaleRecord{};
  auto shift = pos_write_cash_log(db, shift_id, kCashSale, order_id, "", amount);
  if (!shift) return std::unexpected(shift.error());
  return PsiPosSaleRecord{true, std::move(*shift)};
}

Result<PsiPosCurrentShift> pos_record_vip_sale(db::Database& db, std::int64_t shift_id, std::int64_t order_id,
                                               double stored_value, double points_value) {
  std::vector<CashRow> rows;
  if (stored_value > 0) rows.push_back({kCashStoredValue, order_id, "", stored_value});
  if (points_value > 0) rows.push_back({kCashPoints, order_id, "", points_value});
  // When neither amount is above 0, nothing is written and shift_id is not checked; the answer is
  // simply the current shift.
  if (rows.empty()) return pos_current_shift(db);
  return append_and_answer(db, shift_id, rows);
}

Result<PsiPosCurrentShift> pos_open_cash_drawer(db::Database& db, std::int64_t shift_id, const std::string& remark) {
  // A drawer opening is a row with amount 0, so it adds 0 to every sum.
  return pos_write_cash_log(db, shift_id, kCashDrawerOpen, 0, remark.empty() ? "无销售开抽屉" : remark, 0);
}

Result<PsiPosShift> pos_close_shift(db::Database& db, std::int64_t shift_id, double counted_cash,
                                    const std::string& remark) {
  if (!within_line_limit(counted_cash)) return fail(ErrorKind::invalid_input, kCashOutOfRange);
  // Loading, the totals, the variance row and the update share one write
  // transaction: no row can land in the shift between the totals and the
  // closing, and a shift closed by another process is not closed again.
  // Without its variance row the shift stays open.
  PsiPosShift closed;
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Loaded inside the transaction so that the status test sees any close another process has
    // already committed.
    auto loaded = psiPosLoadShiftByID(tx, shift_id);
    if (!loaded) return std::unexpected(loaded.error());
    if (!*loaded) return fail(ErrorKind::not_found, kShiftMissing);
    PsiPosShift shift = **loaded;
    // An already closed shift is reported as a conflict, unlike the refusal that a write to a
    // closed shift gets.
    if (shift.status != kShiftOpen) return fail(ErrorKind::conflict, kShiftAlreadyClosed);
    ORLU_RETURN_IF_ERROR(psiPosComputeShiftTotals(tx, shift));

    // No tolerance: a difference left over from adding amounts is written too.
    const double variance = counted_cash - shift.expected_cash;
    if (variance != 0) {
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO pos_cash_log (shift_id, type, amount, order_id, cashier_name, remark) VALUES (?, ?, ?, 0, ?, ?)",
          {shift.id, kCashVariance, variance, shift.cashier_name,
           fmt::format("交班{} ¥{:.2f}", variance < 0 ? "短款" : "长款", variance)}));
    }
    // Writes the computed totals into the row and marks it closed; closing_time comes from the
    // database's clock.
    ORLU_RETURN_IF_ERROR(
        db::run(tx,
                "UPDATE pos_shift SET closing_time = datetime('now','localtime'), expected_cash = ?, "
                "actual_cash = ?, variance = ?, total_sales_cash = ?, total_cash_in = ?, "
                "total_cash_out = ?, order_count = ?, status = ?, close_remark = ? WHERE id = ?",
                {shift.expected_cash, counted_cash, variance, shift.total_sales_cash, shift.total_cash_in,
                 shift.total_cash_out, shift.order_count, kShiftClosed, remark, shift.id}));
    // Reread after the update so the answer carries the stored closing_time and the values as the
    // table holds them.
    auto stored = psiPosLoadShiftByID(tx, shift.id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return fail(ErrorKind::not_found, kShiftMissing);
    closed = **stored;
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return closed;
}

Result<std::vector<PsiPosShift>> pos_list_shifts(db::Database& db, std::int64_t limit) {
  // Any limit below 1 becomes 50.
  if (limit < 1) limit = 50;
  auto rows = db.Query(fmt::format("SELECT {} FROM pos_shift ORDER BY id DESC LIMIT ?", kShiftColumns), {limit});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPosShift> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    PsiPosShift shift = shift_from_row(row);
    // Only open shifts are recomputed; closed ones show what was stored at closing.
    // total_sales_vip and total_sales_points have no column, so for closed shifts they stay as
    // PsiPosShift initializes them.
    if (shift.status == kShiftOpen) {
      // A shift whose totals cannot be read lists with its stored ones.
      (void)psiPosComputeShiftTotals(db, shift);
    }
    list.push_back(std::move(shift));
  }
  return list;
}

}  // namespace orlu::pos
