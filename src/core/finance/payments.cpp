/*
 * Records, removes and lists the payments of purchase and sales orders, and lists the orders not
 * fully paid. Every writer inserts or deletes payment rows and then calls psiRefreshPaymentStatus
 * in the same transaction, which recomputes the order's paid amount and status from all of its
 * rows. Only after the commit does payments_changed publish a sales order's event. Pay-method
 * codes are checked against the reserved wallet codes and the active pay_method rows, with
 * psiDefaultPayMethodCode supplying a code when none is sent. The unpaid lists stream rows through
 * each_unpaid, which hands them to a visitor or collects them.
 */
#include "core/finance/payments.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/numbers.h"
#include "cloud/permissions.h"
#include "core/documents/document_events.h"
#include "core/master_data/master_data.h"
#include "db/tx_helpers.h"

namespace orlu::core {

namespace {

// An amount beyond any shop's money (or not a number) would carry an infinity
// into the order's paid amount and every total.
constexpr std::string_view kAmountOutOfRange = "付款金额超出允许范围";
constexpr const char* kBadBizType = "无效的业务类型";

// The member wallet's stored value and points: valid without a pay-method row.
const std::set<std::string>& psiReservedPayMethods() {
  // Built once, on first use, and shared by every later call.
  static const std::set<std::string> codes{"balance", "points"};
  return codes;
}

bool valid_biz_type(const std::string& biz_type) { return biz_type == "purchase" || biz_type == "sales"; }

// One payment row, stamped with the operator.
Status insert_payment(db::Queryer& tx, const PsiPaymentRecord& r, const cloud::Operator& op,
                      std::int64_t* id = nullptr) {
  // id is optional: add_payment passes its record's id to receive the new row id, while
  // insert_lines passes none.
  auto inserted = tx.Exec(
      "INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date, remark, operator_id, "
      "operator_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {r.biz_type, r.order_id, r.amount, r.pay_method, r.pay_date, r.remark, op.member_id, op.name});
  if (!inserted) return std::unexpected(inserted.error());
  if (id != nullptr) *id = inserted->last_insert_id;
  return {};
}

// The lines with an amount above 0 as payments of one order, and the order's
// refresh, in one transaction.
Status insert_lines(db::Database& db, const PsiPaymentRecord& common, const std::vector<PsiPaymentLine>& lines) {
  // The default code and the operator are read once, before the transaction and on db, and are
  // shared by every line.
  const std::string default_code = psiDefaultPayMethodCode(db);
  const auto op = cloud::psiCurrentOperator();
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& line : lines) {
      // Zero, negative and NaN amounts are skipped without error, so a call whose lines are all
      // skipped inserts nothing and still refreshes the order.
      if (!(line.amount > 0)) continue;
      PsiPaymentRecord row = common;
      row.amount = line.amount;
      row.pay_method = line.pay_method.empty() ? default_code : line.pay_method;
      ORLU_RETURN_IF_ERROR(insert_payment(tx, row, op));
    }
    // One refresh after all inserts is enough because it recomputes from every row of the order; a
    // failing insert returns before reaching it.
    return psiRefreshPaymentStatus(tx, common.biz_type, common.order_id);
  });
}

// After a committed change of a sales order's payments its commission is
// recomputed; the result of that follow-up does not change the answer.
void payments_changed(db::Database& db, const std::string& biz_type, std::int64_t order_id) {
  // Purchase orders publish nothing; the publish result is discarded because the payment change is
  // already committed.
  if (biz_type != "sales") return;
  (void)events::publish(db, OrderEvent{"sales", OrderChange::kPaymentsChanged, order_id});
}

std::string today() { return local_date(now()); }

}  // namespace

Result<bool> psiPayMethodValid(db::Queryer& q, const std::string& code) {
  // Reserved codes are accepted before any read, so they pass even without a pay_method row; a
  // NULL status counts as active.
  if (psiReservedPayMethods().contains(code)) return true;
  auto count =
      db::query_int(q, "SELECT COUNT(*) FROM pay_method WHERE code = ? AND (status = 1 OR status IS NULL)", {code});
  if (!count) return std::unexpected(count.error());
  return *count > 0;
}

Status check_pay_method(db::Queryer& q, const std::string& code) {
  auto valid = psiPayMethodValid(q, code);
  if (!valid) return std::unexpected(valid.error());
  if (!*valid) return fail(ErrorKind::invalid_input, kInvalidPayMethod);
  return {};
}

std::string psiDefaultPayMethodCode(db::Queryer& q) {
  // Active means status 1 or NULL; the lowest sort_order wins, and id breaks ties.
  auto row = q.QueryRow(
      "SELECT COALESCE(code, '') FROM pay_method WHERE status = 1 OR status IS NULL ORDER BY sort_order, id LIMIT 1");
  // A failed read and an empty result both fall back to cash, so this never fails.
  if (!row || !*row) return "cash";
  std::string code = (*row)->get_text(0);
  return code.empty() ? "cash" : code;
}

Status psiRefreshPaymentStatus(db::Queryer& tx, const std::string& biz_type, std::int64_t order_id) {
  // The sum covers every payment row of the order, so the result does not depend on what was
  // inserted or deleted just before.
  auto paid_row = tx.QueryRow("SELECT COALESCE(SUM(amount), 0) FROM payment_record WHERE biz_type = ? AND order_id = ?",
                              {biz_type, order_id});
  if (!paid_row) return std::unexpected(paid_row.error());
  // Payments and totals are amounts in cents, but their sums in doubles can
  // differ in the last bit (0.7 + 0.1 < 0.8): both are compared in cents.
  const double paid = round2(*paid_row ? (*paid_row)->get_double(0) : 0);

  // Any biz type other than sales reads and updates purchase_order.
  const bool sales = biz_type == "sales";
  auto total_row = tx.QueryRow(sales ? "SELECT COALESCE(total_amount, 0) FROM sales_order WHERE id = ?"
                                     : "SELECT COALESCE(total_amount, 0) FROM purchase_order WHERE id = ?",
                               {order_id});
  if (!total_row) return std::unexpected(total_row.error());
  // A missing order reads as a total of 0.
  const double total = round2(*total_row ? (*total_row)->get_double(0) : 0);

  // With a total of 100: paid 0 gives 0, paid 30 gives 1, and paid 100 or 120 gives 2. With a
  // total of 0 and paid 0, the second branch gives 2.
  int status = 0;
  if (paid > 0 && paid < total) {
    status = 1;
  } else if (paid >= total) {
    status = 2;
  }
  return db::run(tx,
                 sales ? "UPDATE sales_order SET paid_amount = ?, payment_status = ? WHERE id = ?"
                       : "UPDATE purchase_order SET paid_amount = ?, payment_status = ? WHERE id = ?",
                 {paid, status, order_id});
}

Result<PsiPaymentRecord> add_payment(db::Database& db, PsiPaymentRecord record) {
  // The checks run before any write, in this order; !(amount > 0) also refuses NaN.
  if (!(record.amount > 0)) return fail(ErrorKind::invalid_input, "付款金额必须大于0");
  if (!within_line_limit(record.amount)) return fail(ErrorKind::invalid_input, std::string(kAmountOutOfRange));
  if (!valid_biz_type(record.biz_type)) return fail(ErrorKind::invalid_input, kBadBizType);
  if (record.pay_date.empty()) record.pay_date = today();
  if (record.pay_method.empty()) record.pay_method = psiDefaultPayMethodCode(db);
  ORLU_RETURN_IF_ERROR(check_pay_method(db, record.pay_method));

  const auto op = cloud::psiCurrentOperator();
  // The insert and the refresh share one transaction, so the paid amount never disagrees with the
  // rows; insert_payment writes the new id into record.id, which is what the caller gets back.
  auto added = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(insert_payment(tx, record, op, &record.id));
    return psiRefreshPaymentStatus(tx, record.biz_type, record.order_id);
  });
  if (!added) return std::unexpected(added.error());
  payments_changed(db, record.biz_type, record.order_id);
  return record;
}

Status add_combined_payment(db::Database& db, PsiCombinedPayment payment) {
  if (!valid_biz_type(payment.biz_type)) return fail(ErrorKind::invalid_input, kBadBizType);
  if (payment.pay_date.empty()) payment.pay_date = today();
  bool any = false;
  // Every line is checked before anything is written. Negative and out-of-range amounts refuse the
  // whole call, zero lines are skipped, and a code is checked only when sent; an empty code takes
  // the default later in insert_lines.
  for (const auto& line : payment.lines) {
    if (line.amount < 0) return fail(ErrorKind::invalid_input, "付款金额不能为负数");
    if (!within_line_limit(line.amount)) return fail(ErrorKind::invalid_input, std::string(kAmountOutOfRange));
    if (!(line.amount > 0)) continue;
    if (!line.pay_method.empty()) ORLU_RETURN_IF_ERROR(check_pay_method(db, line.pay_method));
    any = true;
  }
  // A call with no line above 0 writes nothing.
  if (!any) return fail(ErrorKind::invalid_input, "请至少填写一种支付方式且金额大于0");

  PsiPaymentRecord common;
  common.biz_type = payment.biz_type;
  common.order_id = payment.order_id;
  common.pay_date = payment.pay_date;
  common.remark = payment.remark;
  ORLU_RETURN_IF_ERROR(insert_lines(db, common, payment.lines));
  payments_changed(db, payment.biz_type, payment.order_id);
  return {};
}

Status pos_register_payment(db::Database& db, std::int64_t order_id, std::vector<PsiPaymentLine> lines) {
  if (order_id < 1) return fail(ErrorKind::invalid_input, "无效的订单");
  for (const auto& line : lines) {
    // Only the amount limit of positive lines is checked here; pay-method codes are not looked up,
    // and non-positive lines are dropped later by insert_lines.
    if (line.amount > 0 && !within_line_limit(line.amount)) {
      return fail(ErrorKind::invalid_input, std::string(kAmountOutOfRange));
    }
  }
  PsiPaymentRecord common;
  common.biz_type = "sales";
  common.order_id = order_id;
  common.pay_date = today();
  common.remark = "POS收银";
  return insert_lines(db, common, lines);
}

Status delete_payment(db::Database& db, std::int64_t id) {
  // The row's biz type and order are read before deleting, because the refresh after the delete
  // needs them and the row is gone by then.
  auto row = db.QueryRow("SELECT biz_type, order_id FROM payment_record WHERE id = ?", {id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::not_found, "记录不存在");
  const std::string biz_type = (*row)->get_text(0);
  const std::int64_t order_id = (*row)->get_int(1);

  ORLU_RETURN_IF_ERROR(db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM payment_record WHERE id = ?", {id}));
    return psiRefreshPaymentStatus(tx, biz_type, order_id);
  }));
  payments_changed(db, biz_type, order_id);
  return {};
}

Result<std::vector<PsiPaymentRecord>> list_payments(db::Database& db, const std::string& biz_type,
                                                    std::int64_t order_id) {
  // order_no and party_name are not selected, so they stay empty.
  auto rows = db.Query(
      "SELECT id, biz_type, order_id, COALESCE(amount, 0), COALESCE(pay_method, ''), pay_date, "
      "COALESCE(remark, ''), COALESCE(created_at, '') FROM payment_record WHERE biz_type = ? AND order_id = ? "
      "ORDER BY id DESC",
      {biz_type, order_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPaymentRecord> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    PsiPaymentRecord r;
    r.id = row.get_int(0);
    r.biz_type = row.get_text(1);
    r.order_id = row.get_int(2);
    r.amount = row.get_double(3);
    r.pay_method = row.get_text(4);
    r.pay_date = row.get_text(5);
    r.remark = row.get_text(6);
    r.created_at = row.get_text(7);
    list.push_back(std::move(r));
  }
  return list;
}

namespace {

// A NULL payment status counts as 0, so such orders are listed; the unpaid amount is computed in
// SQL from the same coalesced values.
constexpr std::string_view kReceivablesSql =
    "SELECT o.id, o.order_no, COALESCE(p.name, ''), o.order_date, COALESCE(o.total_amount, 0), "
    "COALESCE(o.paid_amount, 0), COALESCE(o.total_amount, 0) - COALESCE(o.paid_amount, 0), "
    "COALESCE(o.payment_status, 0) FROM sales_order o LEFT JOIN partner p ON p.id = o.customer_id "
    "WHERE COALESCE(o.payment_status, 0) < 2 ORDER BY o.order_date DESC";
constexpr std::string_view kPayablesSql =
    "SELECT o.id, o.order_no, COALESCE(p.name, ''), o.order_date, COALESCE(o.total_amount, 0), "
    "COALESCE(o.paid_amount, 0), COALESCE(o.total_amount, 0) - COALESCE(o.paid_amount, 0), "
    "COALESCE(o.payment_status, 0) FROM purchase_order o LEFT JOIN partner p ON p.id = o.supplier_id "
    "WHERE COALESCE(o.payment_status, 0) < 2 ORDER BY o.order_date DESC";

// The rows are read one at a time, each made into its record in one place
// that `fn` is handed again and again.
Status each_unpaid(db::Database& db, std::string_view sql, const char* biz_type, const UnpaidVisitor& fn) {
  // One item is reused for every row: biz_type is set once and the other fields are overwritten
  // per row, so a visitor that keeps the reference sees later rows and must copy what it keeps.
  PsiReceivableItem item;
  item.biz_type = biz_type;
  return db.query_each(sql, {}, [&](const db::Row& row) -> Status {
    item.order_id = row.get_int(0);
    item.order_no = row.get_text(1);
    item.party_name = row.get_text(2);
    item.order_date = row.get_text(3);
    item.total_amount = row.get_double(4);
    item.paid_amount = row.get_double(5);
    item.unpaid_amount = row.get_double(6);
    item.payment_status = row.get_int(7);
    return fn(item);
  });
}

Result<std::vector<PsiReceivableItem>> list_unpaid(db::Database& db, std::string_view sql, const char* biz_type) {
  std::vector<PsiReceivableItem> list;
  auto read = each_unpaid(db, sql, biz_type, [&](const PsiReceivableItem& item) -> Status {
    // push_back copies the item, because each_unpaid overwrites it on the next row.
    list.push_back(item);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return list;
}

}  // namespace

Result<std::vector<PsiReceivableItem>> list_receivables(db::Database& db) {
  return list_unpaid(db, kReceivablesSql, "sales");
}

Result<std::vector<PsiReceivableItem>> list_payables(db::Database& db) {
  return list_unpaid(db, kPayablesSql, "purchase");
}

Status each_receivable(db::Database& db, const UnpaidVisitor& fn) {
  return each_unpaid(db, kReceivablesSql, "sales", fn);
}

Status each_payable(db::Database& db, const UnpaidVisitor& fn) { return each_unpaid(db, kPayablesSql, "purchase", fn); }

}  // namespace orlu::core
