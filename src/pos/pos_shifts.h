#pragma once
// Cashier shifts and their cash-drawer log. A shift opens with a float in the
// drawer, collects drawer events while it is open and closes with a count of
// the drawer: the expected cash, the count and their difference are stored on
// the shift and the difference is written into the log. At most one shift is
// open in a book at a time, also when the POS window, a second process, works
// on the same book file: every check that decides whether a row may be
// written shares one write transaction with the write.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::pos {

// Cash-log event types.
inline constexpr int kCashFloat = 1;        // float put in at opening
inline constexpr int kCashSale = 2;         // cash taken for a sale
inline constexpr int kCashIn = 3;           // cash put in
inline constexpr int kCashOut = 4;          // cash taken out (stored negative)
inline constexpr int kCashVariance = 5;     // counted minus expected at closing
inline constexpr int kCashDrawerOpen = 6;   // drawer opened without a sale
inline constexpr int kCashStoredValue = 7;  // member stored value spent
inline constexpr int kCashPoints = 8;       // cash value of member points spent

inline constexpr int kShiftOpen = 0;
inline constexpr int kShiftClosed = 1;

// The label of a cash-log type; "其他" for any other number.
std::string cash_type_label(int type);

// A shift with its totals. `total_sales_vip` and `total_sales_points` are
// never stored: they are live totals of an open shift and 0 otherwise.
struct PsiPosShift {
  std::int64_t id = 0;
  std::int64_t cashier_id = 0;
  std::string cashier_name;
  double opening_cash = 0;
  std::string opening_time;
  std::string closing_time;  // empty while open
  double expected_cash = 0;
  double actual_cash = 0;
  double variance = 0;
  double total_sales_cash = 0;
  double total_cash_in = 0;
  double total_cash_out = 0;
  std::int64_t order_count = 0;
  double total_sales_vip = 0;
  double total_sales_points = 0;
  std::int64_t status = kShiftOpen;
  std::string open_remark;
  std::string close_remark;
};
ORLU_JSON_FIELDS(PsiPosShift, id, cashier_id, cashier_name, opening_cash, opening_time, closing_time, expected_cash,
                 actual_cash, variance, total_sales_cash, total_cash_in, total_cash_out, order_count, total_sales_vip,
                 total_sales_points, status, open_remark, close_remark)

// One drawer event; `order_no` is the linked sales order's number, empty
// when there is none or it was deleted.
struct PsiPosCashLog {
  std::int64_t id = 0;
  std::int64_t shift_id = 0;
  std::int64_t type = 0;
  std::string type_label;
  double amount = 0;
  std::int64_t order_id = 0;
  std::string order_no;
  std::string cashier_name;
  std::string time;
  std::string remark;
};
ORLU_JSON_FIELDS(PsiPosCashLog, id, shift_id, type, type_label, amount, order_id, order_no, cashier_name, time, remark)

// Every stored column of the shift (a NULL closing time as empty text); no
// value when there is no such shift, the database's error when it cannot be
// read.
[[nodiscard]] Result<std::optional<PsiPosShift>> psiPosLoadShiftByID(db::Queryer& q, std::int64_t shift_id);

// Fills the live totals of a loaded shift from its cash log: cash sales,
// cash in, cash out (positive), the number of cash sales, the expected cash
// (float + cash sales + cash in − cash out) and the stored-value and points
// sales.
[[nodiscard]] Status psiPosComputeShiftTotals(db::Queryer& q, PsiPosShift& shift);

// The open shift of the highest id with live totals; none when no shift is
// open. The operations that write into a shift answer it after the write.
using PsiPosCurrentShift = std::optional<PsiPosShift>;

// A cash sale as recorded: nothing is written for an amount of 0 or below.
struct PsiPosSaleRecord {
  bool recorded = false;
  PsiPosCurrentShift shift;  // after the write
};
// The shift after the write; null when nothing was written or no shift is open.
void to_json(Json& j, const PsiPosSaleRecord& record);

// Writes one ordinary cash-log row into an open shift, with the shift's
// cashier name and, for an empty remark, the type's label.
[[nodiscard]] Result<PsiPosCurrentShift> pos_write_cash_log(db::Database& db, std::int64_t shift_id, int type,
                                                            std::int64_t order_id, const std::string& remark,
                                                            double amount);

// Opens a shift (refused while one is open) with its float row when the
// float is above 0.
[[nodiscard]] Result<PsiPosCurrentShift> pos_open_shift(db::Database& db, std::int64_t cashier_id,
                                                        const std::string& cashier_name, double opening_cash,
                                                        const std::string& remark);
[[nodiscard]] Result<PsiPosCurrentShift> pos_current_shift(db::Database& db);
// The shift's newest 200 cash-log rows, newest first.
[[nodiscard]] Result<std::vector<PsiPosCashLog>> pos_list_cash_logs(db::Database& db, std::int64_t shift_id);
[[nodiscard]] Result<PsiPosCurrentShift> pos_cash_in(db::Database& db, std::int64_t shift_id, double amount,
                                                     const std::string& remark);
[[nodiscard]] Result<PsiPosCurrentShift> pos_cash_out(db::Database& db, std::int64_t shift_id, double amount,
                                                      const std::string& remark);
// A cash sale of the sales order.
[[nodiscard]] Result<PsiPosSaleRecord> pos_record_sale(db::Database& db, std::int64_t shift_id, std::int64_t order_id,
                                                       double amount);
// The stored-value and points parts of a member's sale, each written when
// above 0; both rows are written together or not at all.
[[nodiscard]] Result<PsiPosCurrentShift> pos_record_vip_sale(db::Database& db, std::int64_t shift_id,
                                                             std::int64_t order_id, double stored_value,
                                                             double points_value);
[[nodiscard]] Result<PsiPosCurrentShift> pos_open_cash_drawer(db::Database& db, std::int64_t shift_id,
                                                              const std::string& remark);
// Closes the shift against the counted cash; answers the shift as stored.
[[nodiscard]] Result<PsiPosShift> pos_close_shift(db::Database& db, std::int64_t shift_id, double counted_cash,
                                                  const std::string& remark);
// The newest shifts (50 for a limit below 1), open ones with live totals.
[[nodiscard]] Result<std::vector<PsiPosShift>> pos_list_shifts(db::Database& db, std::int64_t limit);

}  // namespace orlu::pos
