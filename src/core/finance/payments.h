#pragma once
// Money received for sales orders and paid for purchase orders: payment rows
// tied to one order each. Every change of an order's payments recomputes its
// paid amount and payment status from all of its rows in the same
// transaction, so the stored paid amount is always their sum. Receivables and
// payables list the orders not fully paid.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPaymentRecord {
  std::int64_t id = 0;
  std::string biz_type;  // "purchase" or "sales"
  std::int64_t order_id = 0;
  std::string order_no;    // not stored; empty in lists
  std::string party_name;  // not stored; empty in lists
  double amount = 0;
  std::string pay_method;  // a pay-method code
  std::string pay_date;    // YYYY-MM-DD
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiPaymentRecord, id, biz_type, order_id, order_no, party_name, amount, pay_method, pay_date, remark,
                 created_at)

struct PsiPaymentLine {
  std::string pay_method;
  double amount = 0;
};
ORLU_JSON_FIELDS(PsiPaymentLine, pay_method, amount)

// Several payments of one order in one step.
struct PsiCombinedPayment {
  std::string biz_type;
  std::int64_t order_id = 0;
  std::string pay_date;
  std::string remark;
  std::vector<PsiPaymentLine> lines;
};
ORLU_JSON_FIELDS(PsiCombinedPayment, biz_type, order_id, pay_date, remark, lines)

// One order of the receivables (sales) or payables (purchase) list.
struct PsiReceivableItem {
  std::string biz_type;
  std::int64_t order_id = 0;
  std::string order_no;
  std::string party_name;  // empty when the partner is missing
  std::string order_date;
  double total_amount = 0;
  double paid_amount = 0;
  double unpaid_amount = 0;
  std::int64_t payment_status = 0;  // 0 unpaid, 1 partly paid
};
ORLU_JSON_FIELDS(PsiReceivableItem, biz_type, order_id, order_no, party_name, order_date, total_amount, paid_amount,
                 unpaid_amount, payment_status)

// The answer of a refused pay method.
inline constexpr const char* kInvalidPayMethod = "无效的支付方式，请在基础数据→支付方式中维护";

// Whether `code` is a usable pay method: one of the wallet codes "balance"
// and "points", or the code of an active pay-method row. Compared exactly; a
// failed read is answered as the read's error.
Result<bool> psiPayMethodValid(db::Queryer& q, const std::string& code);
// Passes a usable pay-method code; refuses with the read's error or with
// kInvalidPayMethod.
[[nodiscard]] Status check_pay_method(db::Queryer& q, const std::string& code);
// The code of the first active pay method (by sort order, then id), or
// "cash" when there is none, its code is empty or the read fails.
std::string psiDefaultPayMethodCode(db::Queryer& q);
// Sets the order's paid amount to the sum of its payments and its payment
// status (0 unpaid, 1 partly paid, 2 paid), inside the caller's transaction.
[[nodiscard]] Status psiRefreshPaymentStatus(db::Queryer& tx, const std::string& biz_type, std::int64_t order_id);

// One payment; then the commission of a sales order follows. The record as
// saved.
Result<PsiPaymentRecord> add_payment(db::Database& db, PsiPaymentRecord record);
// The lines with an amount above 0 as payments of one order, all or none;
// then the commission of a sales order follows.
Status add_combined_payment(db::Database& db, PsiCombinedPayment payment);
// The payments of a sale saved by the till, dated today with the remark
// "POS收银"; the codes are taken as sent.
Status pos_register_payment(db::Database& db, std::int64_t order_id, std::vector<PsiPaymentLine> lines);
// Removes one payment and refreshes its order; then the commission of a
// sales order follows. "记录不存在" when there is no such payment.
Status delete_payment(db::Database& db, std::int64_t id);
// The payments of one order, newest first.
Result<std::vector<PsiPaymentRecord>> list_payments(db::Database& db, const std::string& biz_type,
                                                    std::int64_t order_id);
// Sales orders not fully paid, drafts included, newest business date first.
Result<std::vector<PsiReceivableItem>> list_receivables(db::Database& db);
// Purchase orders not fully paid, drafts included, newest business date first.
Result<std::vector<PsiReceivableItem>> list_payables(db::Database& db);
// The orders of list_receivables and list_payables handed to `fn` one at a
// time as they are read, in the same order, none of them kept; an error of
// `fn` stops the read and is answered.
using UnpaidVisitor = std::function<Status(const PsiReceivableItem&)>;
Status each_receivable(db::Database& db, const UnpaidVisitor& fn);
Status each_payable(db::Database& db, const UnpaidVisitor& fn);

// The message of a recorded payment, single or combined.
inline constexpr const char* kPaid = "付款成功";

}  // namespace orlu::core
