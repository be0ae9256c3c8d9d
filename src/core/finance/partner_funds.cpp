/*
 * Stores, lists and deletes partner fund records with direct statements on the database, each call
 * standing alone. Adding checks the record, fills in the date and pay method when they are empty,
 * and stamps the current operator.
 */
#include "core/finance/partner_funds.h"

#include <utility>

#include "base/clock.h"
#include "base/numbers.h"
#include "cloud/permissions.h"
#include "core/finance/payments.h"
#include "core/master_data/master_data.h"
#include "db/tx_helpers.h"

namespace orlu::core {

Result<PsiPartnerFundRecord> add_partner_fund(db::Database& db, PsiPartnerFundRecord record) {
  // The checks run in this order and the first failure is answered; !(amount > 0) also refuses a
  // NaN amount, which a plain amount <= 0 would let through.
  if (record.partner_id < 1) return fail(ErrorKind::invalid_input, "无效的友商");
  if (record.direction != "in" && record.direction != "out") return fail(ErrorKind::invalid_input, "无效的收支方向");
  if (!(record.amount > 0)) return fail(ErrorKind::invalid_input, "金额必须大于0");
  if (!within_line_limit(record.amount)) return fail(ErrorKind::invalid_input, "金额超出允许范围");
  if (record.purpose.empty()) return fail(ErrorKind::invalid_input, "请填写用途");
  if (record.fund_date.empty()) record.fund_date = local_date(now());
  // The default code is then checked like a sent one, so a default that names no usable pay method
  // is refused too.
  if (record.pay_method.empty()) record.pay_method = psiDefaultPayMethodCode(db);
  ORLU_RETURN_IF_ERROR(check_pay_method(db, record.pay_method));

  const auto op = cloud::psiCurrentOperator();
  auto inserted = db.Exec(
      "INSERT INTO partner_fund_record (partner_id, direction, amount, pay_method, purpose, fund_date, remark, "
      "operator_id, operator_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {record.partner_id, record.direction, record.amount, record.pay_method, record.purpose, record.fund_date,
       record.remark, op.member_id, op.name});
  if (!inserted) return std::unexpected(inserted.error());
  // Only the id is filled in from the insert; operator_name and created_at keep what the caller
  // sent.
  record.id = inserted->last_insert_id;
  return record;
}

Result<std::vector<PsiPartnerFundRecord>> list_partner_funds(db::Database& db, std::int64_t partner_id) {
  auto rows = db.Query(
      "SELECT id, partner_id, COALESCE(direction, ''), COALESCE(amount, 0), COALESCE(pay_method, ''), "
      "COALESCE(purpose, ''), COALESCE(fund_date, ''), COALESCE(remark, ''), COALESCE(operator_name, ''), "
      "COALESCE(created_at, '') FROM partner_fund_record WHERE partner_id = ? ORDER BY fund_date DESC, id DESC",
      {partner_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPartnerFundRecord> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    // The positions follow the select list and the field order of PsiPartnerFundRecord.
    list.push_back(PsiPartnerFundRecord{row.get_int(0), row.get_int(1), row.get_text(2), row.get_double(3),
                                        row.get_text(4), row.get_text(5), row.get_text(6), row.get_text(7),
                                        row.get_text(8), row.get_text(9)});
  }
  return list;
}

Status delete_partner_fund(db::Database& db, std::int64_t id) {
  // There is no existence check: a missing id deletes nothing and still succeeds.
  return db::run(db, "DELETE FROM partner_fund_record WHERE id = ?", {id});
}

}  // namespace orlu::core
