/*
 * Gathers one member's open commission records of a period into a draft settlement, then confirms
 * or deletes it. create_settle first rerates the tiered percent records, then sums the pending
 * records, inserts the draft and stamps those same records with its id, all in one transaction, so
 * the stored totals and the stamped set are the same rows. confirm_settle re-sums the stamped
 * records and sets both the settlement and them to status 1. delete_settle clears their settle_id
 * and removes the draft. A settlement of status 1 can be neither confirmed again nor deleted.
 */
#include "industry/commission/settle.h"

#include <fmt/format.h>

#include <vector>

#include "cloud/permissions.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/commission/actions.h"
#include "industry/commission/rules.h"
#include "industry/commission/staff.h"

namespace orlu::industry::commission {

namespace {

constexpr int kSettleListLimit = 200;
constexpr const char* kNoSettle = "结算单不存在";

// The condition of the member's open records of the period that belong to
// no settlement; ?1 member, ?2 first and ?3 last date.
constexpr std::string_view kPendingRecords =
    " WHERE member_id = ?1 AND status = 0 AND settle_id = 0 AND biz_date >= ?2 "
    "AND biz_date <= ?3";

// Gives every open tiered record of the period the rate of the tier that the
// member's whole period reached.
Status rerate_tiered(db::Tx& tx, const db::Params& pending) {
  // Each percent rule with a non-empty tiers text that has at least one pending record of the
  // member in the period, once; the columns are id, rate and tiers.
  auto rules = tx.Query(
      "SELECT DISTINCT r.id, r.rate, COALESCE(r.tiers, '') FROM commission_record c "
      "JOIN commission_rule r ON r.id = c.rule_id WHERE c.member_id = ?1 AND c.status = 0 AND c.settle_id = 0 "
      "AND c.biz_date >= ?2 AND c.biz_date <= ?3 AND r.calc_type = 'percent' AND COALESCE(r.tiers, '') <> ''",
      pending);
  if (!rules) return std::unexpected(rules.error());
  for (const auto& rule : *rules) {
    auto tiers = parseTiers(rule.get_text(2));
    // A tiers text that fails to decode or holds no tier leaves that rule's records at the rate
    // they already carry.
    if (!tiers || tiers->empty()) continue;
    const std::int64_t rule_id = rule.get_int(0);
    // The base sum has no status or settle_id condition, so records of the period that are already
    // settled or confirmed still count towards the tier reached.
    auto total = tx.QueryRow(
        "SELECT COALESCE(SUM(base_amount), 0) FROM commission_record WHERE member_id = ?1 AND rule_id = ?4 "
        "AND biz_date >= ?2 AND biz_date <= ?3",
        {pending[0], pending[1], pending[2], rule_id});
    if (!total) return std::unexpected(total.error());
    // With rate 5 and tier thresholds 1000→6 and 5000→8, a period base of 3000 gives 6; the update
    // then sets a pending record of base 200 to amount 200 × 6 / 100 = 12.
    const double rate = tier_rate_at(rule.get_double(1), *tiers, *total ? (*total)->get_double(0) : 0);
    ORLU_RETURN_IF_ERROR(
        db::run(tx,
                std::string("UPDATE commission_record SET rate = ?4, amount = base_amount * ?4 / 100") +
                    std::string(kPendingRecords) + " AND rule_id = ?5",
                {pending[0], pending[1], pending[2], rate, rule_id}));
  }
  return {};
}

// The settlement's status read through the transaction that changes it.
Result<std::int64_t> settle_status(db::Queryer& q, std::int64_t id) {
  auto row = q.QueryRow("SELECT COALESCE(status, 0) FROM commission_settle WHERE id = ?", {id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::not_found, kNoSettle);
  return (*row)->get_int(0);
}

}  // namespace

// The member id is zero-padded to three digits after the modulo: member 7 gives 007, member 12345
// gives 345.
std::string settle_number(SystemTime at, std::int64_t member_id) {
  const auto t = to_local(at);
  return fmt::format("CS{:04d}{:02d}{:02d}{:02d}{:02d}{:02d}{:03d}", t.year, t.month, t.day, t.hour, t.minute, t.second,
                     member_id % 1000);
}

Result<std::vector<Settle>> list_settles(db::Database& db, const MemberParams& p) {
  std::string sql =
      "SELECT id, settle_no, member_id, COALESCE(member_name, ''), period_from, period_to, COALESCE(total_base, 0), "
      "COALESCE(total_amount, 0), COALESCE(record_count, 0), COALESCE(status, 0), COALESCE(remark, ''), "
      "COALESCE(operator_id, 0), COALESCE(operator_name, ''), COALESCE(created_at, '') FROM commission_settle";
  db::Params args;
  // A member id of 0 or below lists every member's settlements.
  if (p.member_id > 0) {
    sql += " WHERE member_id = ?";
    args.emplace_back(p.member_id);
  }
  sql += fmt::format(" ORDER BY id DESC LIMIT {}", kSettleListLimit);
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::vector<Settle> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back(Settle{r.get_int(0), r.get_text(1), r.get_int(2), r.get_text(3), r.get_text(4), r.get_text(5),
                          r.get_double(6), r.get_double(7), r.get_int(8), r.get_int(9), r.get_text(10), r.get_int(11),
                          r.get_text(12), r.get_text(13)});
  }
  return list;
}

Result<CreatedSettle> create_settle(db::Database& db, const CreateParams& p) {
  // Only a negative id is refused here; a member id of 0 passes.
  if (p.member_id < 0) return fail(ErrorKind::invalid_input, "请选择员工");
  if (p.period_from.empty() || p.period_to.empty()) return fail(ErrorKind::invalid_input, "请选择结算周期");
  // Read before the transaction; a member without a participant row still gets a settlement, with
  // an empty name.
  const std::string member_name = staff_name(db, p.member_id);
  // The operator recorded is the signed-in one; p.operator_id and p.operator_name are not used.
  const auto op = cloud::psiCurrentOperator();
  const db::Params pending = {p.member_id, p.period_from, p.period_to};

  CreatedSettle settle;
  auto created = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Rerating comes first so the amounts summed below already carry the tier rate that the whole
    // period reached.
    ORLU_RETURN_IF_ERROR(rerate_tiered(tx, pending));
    auto sums = tx.QueryRow(
        std::string("SELECT COALESCE(SUM(base_amount), 0), COALESCE(SUM(amount), 0), COUNT(*) FROM commission_record") +
            std::string(kPendingRecords),
        pending);
    if (!sums) return std::unexpected(sums.error());
    const double total_base = *sums ? (*sums)->get_double(0) : 0;
    const double total_amount = *sums ? (*sums)->get_double(1) : 0;
    const std::int64_t count = *sums ? (*sums)->get_int(2) : 0;
    // A period without pending records makes no settlement and returns this error out of the
    // transaction.
    if (count == 0) return fail("该员工在此周期内没有待结算的提成流水");

    const std::string settle_no = settle_number(now(), p.member_id);
    auto inserted = tx.Exec(
        "INSERT INTO commission_settle (settle_no, member_id, member_name, period_from, period_to, total_base, "
        "total_amount, record_count, status, remark, operator_id, operator_name) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
        {settle_no, p.member_id, member_name, p.period_from, p.period_to, total_base, total_amount, count, p.remark,
         op.member_id, op.name});
    if (!inserted) return std::unexpected(inserted.error());
    const std::int64_t id = inserted->last_insert_id;
    ORLU_RETURN_IF_ERROR(
        db::run(tx, std::string("UPDATE commission_record SET settle_id = ?4") + std::string(kPendingRecords),
                {pending[0], pending[1], pending[2], id}));
    settle = {id, settle_no, total_amount, count};
    return {};
  });
  if (!created) return std::unexpected(created.error());
  return settle;
}

Status confirm_settle(db::Database& db, const IdParams& p) {
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto status = settle_status(tx, p.id);
    if (!status) return std::unexpected(status.error());
    // Only status 1 is refused; any other status is confirmed.
    if (*status == 1) return fail(ErrorKind::conflict, "结算单已确认");
    // The totals are those of the records locked now: a recomputation since
    // the draft may have taken some of them away.
    auto sums = tx.QueryRow(
        "SELECT COALESCE(SUM(base_amount), 0), COALESCE(SUM(amount), 0), COUNT(*) FROM commission_record "
        "WHERE settle_id = ?",
        {p.id});
    if (!sums) return std::unexpected(sums.error());
    // An aggregate with no GROUP BY yields one row, so the row exists even when no record carries
    // this settlement, and the totals then become 0.
    const auto& row = **sums;
    ORLU_RETURN_IF_ERROR(db::run(
        tx, "UPDATE commission_settle SET status = 1, total_base = ?, total_amount = ?, record_count = ? WHERE id = ?",
        {row.get_double(0), row.get_double(1), row.get_int(2), p.id}));
    // Status 1 takes the records out of kPendingRecords, which asks for status 0, so no later
    // settlement gathers them.
    return db::run(tx, "UPDATE commission_record SET status = 1 WHERE settle_id = ?", {p.id});
  });
}

Status delete_settle(db::Database& db, const IdParams& p) {
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto status = settle_status(tx, p.id);
    if (!status) return std::unexpected(status.error());
    if (*status == 1) return fail("已确认的结算单不可删除");
    // Records go back to settle_id 0 and match kPendingRecords again; the rates set by
    // rerate_tiered stay as they are.
    ORLU_RETURN_IF_ERROR(db::run(tx, "UPDATE commission_record SET settle_id = 0 WHERE settle_id = ?", {p.id}));
    return db::run(tx, "DELETE FROM commission_settle WHERE id = ?", {p.id});
  });
}

}  // namespace orlu::industry::commission
