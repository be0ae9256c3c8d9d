/*
 * Stores leases of warehouse space, turns each lease into period bills and records receipts
 * against those bills. Every lease read goes through kLeaseSelect and scanLeases, which must keep
 * the select's column order and Lease's field order in step. Saving checks the fee mode and
 * amounts, fills the default scope, cycle and status, and numbers a new lease inside the inserting
 * transaction. Bill generation reads the lease in its writing transaction and walks periods with
 * cycleStep from the start date. Settlement reads the bill, writes a core payment row, then raises
 * the bill's paid amount and status in one transaction.
 */
#include "industry/warehousing/lease.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "core/finance/payments.h"
#include "db/tx_helpers.h"
#include "industry/paymethod.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kMissingId = "缺少 ID";
constexpr const char* kLeaseMissing = "租约不存在";
// A paid amount this close to the bill's amount settles it.
constexpr double kPaidTolerance = 0.001;
// The pay method of a receipt when none is given and the book has none.
constexpr const char* kFallbackPayMethod = "bank";

// The lease query: the columns of Lease in their order, the lessee name and
// the rented node's name joined.
constexpr std::string_view kLeaseSelect =
    "SELECT l.id, l.lease_no, l.partner_id, "
    "CASE WHEN COALESCE(l.partner_name, '') <> '' THEN l.partner_name ELSE COALESCE(p.name, '') END, "
    "l.warehouse_id, COALESCE(l.scope_type, ''), l.location_id, COALESCE(loc.name, ''), "
    "COALESCE(l.start_date, ''), COALESCE(l.end_date, ''), l.fee_mode, COALESCE(l.rate, 0), "
    "COALESCE(l.bill_qty, 0), COALESCE(l.deposit, 0), COALESCE(l.billing_cycle, ''), COALESCE(l.status, ''), "
    "COALESCE(l.remark, ''), COALESCE(l.created_at, '') "
    "FROM wh_lease l LEFT JOIN partner p ON p.id = l.partner_id LEFT JOIN wh_location loc ON loc.id = l.location_id";

// The lease of `id` by the lease query, or none.
Result<std::optional<Lease>> lease_by_id(db::Queryer& q, std::int64_t id) {
  // Taking a Queryer lets generateLeaseBills read the lease inside its own transaction, while
  // getLease reads it outside one; only the WHERE clause is added to the shared select.
  std::string sql(kLeaseSelect);
  sql += " WHERE l.id = ?";
  auto rows = q.Query(sql, {id});
  if (!rows) return std::unexpected(rows.error());
  // Only the first scanned lease is used; an empty scan is an empty optional, not an error, so
  // each caller words its own not-found failure.
  auto leases = scanLeases(*rows);
  if (leases.empty()) return std::optional<Lease>();
  return std::optional<Lease>(std::move(leases.front()));
}

std::optional<std::chrono::year_month_day> date_of(std::string_view ymd) {
  if (!is_ymd(ymd)) return std::nullopt;
  // Reads the digits at the fixed positions of YYYY-MM-DD: 0 to 3 for the year, 5 to 6 for the
  // month, 8 to 9 for the day; cycleStep uses only the year, the month and the day number of the
  // result.
  auto number = [&](std::size_t from, std::size_t len) {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (ymd[i] - '0');
    return v;
  };
  return std::chrono::year{number(0, 4)} / std::chrono::month(static_cast<unsigned>(number(5, 2))) /
         std::chrono::day(static_cast<unsigned>(number(8, 2)));
}

std::optional<std::string> text_of(std::chrono::sys_days day) {
  const std::chrono::year_month_day d{day};
  const int year = static_cast<int>(d.year());
  // Outside years 0 to 9999 the four-digit format would no longer give YYYY-MM-DD, so such a day
  // has no text and cycleStep gives no step.
  if (year < 0 || year > 9999) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", year, static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

}  // namespace

const std::set<std::string, std::less<>>& leaseFeeModes() {
  // A function-local static, built on the first call and shared read-only after it; std::less<>
  // lets a lookup take a string_view without building a string.
  static const std::set<std::string, std::less<>> modes = {"by_area", "by_pallet", "by_volume",
                                                           "by_day",  "by_month",  "flat"};
  return modes;
}

std::string genLeaseNo() { return document_no(kLeasePrefix); }

std::vector<Lease> scanLeases(const std::vector<db::Row>& rows) {
  std::vector<Lease> list;
  list.reserve(rows.size());
  for (const auto& r : rows) {
    // Positions 0 to 17 follow kLeaseSelect's columns and Lease's field order at once; adding a
    // column means changing the select, this list and the struct together.
    list.push_back({r.get_int(0), r.get_text(1), r.get_int(2), r.get_text(3), r.get_int(4), r.get_text(5), r.get_int(6),
                    r.get_text(7), r.get_text(8), r.get_text(9), r.get_text(10), r.get_double(11), r.get_double(12),
                    r.get_double(13), r.get_text(14), r.get_text(15), r.get_text(16), r.get_text(17)});
  }
  return list;
}

std::optional<CycleStep> cycleStep(std::string_view period_start, std::string_view cycle) {
  const auto start = date_of(period_start);
  if (!start) return std::nullopt;
  const std::string start_text(period_start);
  if (cycle == "once") return CycleStep{start_text, start_text, start_text};
  const std::chrono::months months{cycle == "quarterly" ? 3 : 1};
  const std::chrono::year_month target = start->year() / start->month() + months;
  // The first of the target month plus the day's offset: a day beyond the
  // month's end runs over into the next month.
  const std::chrono::sys_days next =
      std::chrono::sys_days{target / std::chrono::day{1}} + std::chrono::days{static_cast<unsigned>(start->day()) - 1};
  // Example: a start on 15 January, quarterly, targets April; 1 April plus 14 days gives next
  // start 15 April, and the period ends the day before, 14 April.
  auto next_text = text_of(next);
  auto end_text = text_of(next - std::chrono::days{1});
  // A next start past year 9999 gives no step; generateLeaseBills then bills everything left of
  // the lease as one last period.
  if (!next_text || !end_text) return std::nullopt;
  return CycleStep{start_text, std::move(*end_text), std::move(*next_text)};
}

// ---- leases ----

Result<std::vector<Lease>> listLeases(db::Database& db, const LeaseFilter& p) {
  // A filter adds its condition only when set: a warehouse id of 0 or less, an empty status and an
  // empty keyword each leave the list unfiltered on that field.
  SqlConditions where;
  if (p.warehouse_id > 0) where.add("l.warehouse_id = ?", p.warehouse_id);
  if (!p.status.empty()) where.add("l.status = ?", p.status);
  // The keyword is matched against both the lease number and the partner's name, so add_like binds
  // the same pattern to both placeholders.
  if (!p.keyword.empty()) {
    where.add_like(fmt::format("(l.lease_no LIKE ?{0} OR p.name LIKE ?{0})", kLikeEscape), p.keyword, 2);
  }
  std::string sql(kLeaseSelect);
  sql += where.sql();
  // Newest leases first, by id.
  sql += " ORDER BY l.id DESC";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  return scanLeases(*rows);
}

Result<Lease> getLease(db::Database& db, const IdParams& p) {
  // Only 0 is refused as missing; any other id is looked up, and a miss is not_found.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  auto lease = lease_by_id(db, p.id);
  if (!lease) return std::unexpected(lease.error());
  if (!*lease) return fail(ErrorKind::not_found, kLeaseMissing);
  return std::move(**lease);
}

Result<Lease> saveLease(db::Database& db, Lease lease) {
  // Every check runs before any default is filled or anything is written, so a refused lease
  // leaves the database untouched.
  if (lease.partner_id <= 0) return fail(ErrorKind::invalid_input, "请选择承租客户");
  if (!leaseFeeModes().contains(lease.fee_mode)) return fail(ErrorKind::invalid_input, "无效的计费方式");
  if (lease.rate < 0 || lease.bill_qty < 0 || lease.deposit < 0) {
    return fail(ErrorKind::invalid_input, "金额/计费量不能为负");
  }
  // A flat lease bills its rate once per period: with the quantity forced to 1, a rate of 500
  // bills 500 per period whatever quantity was sent.
  if (lease.fee_mode == "flat") lease.bill_qty = 1;
  // Bills carry rate × quantity: each and their product stay within the
  // bound every amount of the program keeps.
  if (!within_line_limit(lease.rate) || !within_line_limit(lease.bill_qty) || !within_line_limit(lease.deposit) ||
      !within_line_limit(lease.rate * lease.bill_qty)) {
    return fail(ErrorKind::invalid_input, "金额/计费量超出允许范围");
  }
  // The defaults land in the returned lease as well, so a caller that sent these fields empty sees
  // location, monthly and active.
  if (lease.scope_type.empty()) lease.scope_type = "location";
  if (lease.billing_cycle.empty()) lease.billing_cycle = "monthly";
  if (lease.status.empty()) lease.status = "active";

  // An update rewrites every editable column from the request and answers the request with its
  // defaults filled in; location_name and created_at are not read back.
  if (lease.id != 0) {
    // The number and the cloud's lessee name stay.
    auto updated = db::run(db,
                           "UPDATE wh_lease SET partner_id = ?, warehouse_id = ?, scope_type = ?, location_id = ?, "
                           "start_date = ?, end_date = ?, fee_mode = ?, rate = ?, bill_qty = ?, deposit = ?, "
                           "billing_cycle = ?, status = ?, remark = ? WHERE id = ?",
                           {lease.partner_id, lease.warehouse_id, lease.scope_type, lease.location_id, lease.start_date,
                            lease.end_date, lease.fee_mode, lease.rate, lease.bill_qty, lease.deposit,
                            lease.billing_cycle, lease.status, lease.remark, lease.id});
    if (!updated) return std::unexpected(updated.error());
    return lease;
  }
  // The number is chosen and the row inserted in one write transaction, so
  // that two leases saved in the same second get numbers of their own.
  const bool numbered = !trim_space(lease.lease_no).empty();
  std::int64_t new_id = 0;
  auto inserted = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Uniqueness is checked on the transaction, so the check and the insert see the same rows.
    auto taken = [&](const std::string& number) {
      return db::has_row(tx, "SELECT 1 FROM wh_lease WHERE lease_no = ?", {number});
    };
    if (numbered) {
      auto used = taken(lease.lease_no);
      if (!used) return std::unexpected(used.error());
      // A number the user typed is never suffixed: a clash is refused as a conflict.
      if (*used) return fail(ErrorKind::conflict, fmt::format("租约编号已存在：{}", lease.lease_no));
    } else {
      const std::string base = genLeaseNo();
      lease.lease_no = base;
      // The loop tries the base number, then base-2, base-3 and so on, keeping the first that is
      // free; it ends on a free number or on a failed read.
      for (int n = 2;; ++n) {
        auto used = taken(lease.lease_no);
        if (!used) return std::unexpected(used.error());
        if (!*used) break;
        lease.lease_no = fmt::format("{}-{}", base, n);
      }
    }
    auto row = tx.Exec(
        "INSERT INTO wh_lease (lease_no, partner_id, warehouse_id, scope_type, location_id, start_date, end_date, "
        "fee_mode, rate, bill_qty, deposit, billing_cycle, status, remark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {lease.lease_no, lease.partner_id, lease.warehouse_id, lease.scope_type, lease.location_id, lease.start_date,
         lease.end_date, lease.fee_mode, lease.rate, lease.bill_qty, lease.deposit, lease.billing_cycle, lease.status,
         lease.remark});
    if (!row) return std::unexpected(row.error());
    // The new id is held outside the transaction and set on the lease only after the transaction
    // succeeds, so a failed save returns no id.
    new_id = row->last_insert_id;
    return {};
  });
  if (!inserted) return std::unexpected(inserted.error());
  lease.id = new_id;
  return lease;
}

Status deleteLease(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // The count and the deletion share one transaction: a lease is never
  // deleted beside a bill written in between, nor because the count failed.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, "SELECT 1 FROM wh_lease_bill WHERE lease_id = ? LIMIT 1", {p.id},
                                           "该租约已生成账单,不能删除(可改为终止)", ErrorKind::conflict));
    return db::run(tx, "DELETE FROM wh_lease WHERE id = ?", {p.id});
  });
}

Status terminateLease(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // Only the status changes: existing bills stay, and generateLeaseBills refuses new ones for this
  // lease from now on.
  return db::run(db, "UPDATE wh_lease SET status = 'terminated' WHERE id = ?", {p.id});
}

// ---- bills ----

Result<std::vector<LeaseBill>> listLeaseBills(db::Database& db, const BillFilter& p) {
  // Left joins keep bills whose lease or partner is gone, with an empty number and lessee name.
  std::string sql =
      "SELECT b.id, b.lease_id, COALESCE(l.lease_no, ''), "
      "CASE WHEN COALESCE(l.partner_name, '') <> '' THEN l.partner_name ELSE COALESCE(p.name, '') END, "
      "COALESCE(b.period_start, ''), COALESCE(b.period_end, ''), COALESCE(b.fee_mode, ''), COALESCE(b.rate, 0), "
      "COALESCE(b.bill_qty, 0), COALESCE(b.amount, 0), COALESCE(b.paid_amount, 0), COALESCE(b.pay_status, 0), "
      "COALESCE(b.due_date, ''), COALESCE(b.remark, ''), COALESCE(b.created_at, '') "
      "FROM wh_lease_bill b LEFT JOIN wh_lease l ON l.id = b.lease_id LEFT JOIN partner p ON p.id = l.partner_id";
  SqlConditions where;
  // The warehouse is read from the joined lease, so bills whose lease is gone drop out whenever
  // this filter is set.
  if (p.lease_id > 0) where.add("b.lease_id = ?", p.lease_id);
  if (p.warehouse_id > 0) where.add("l.warehouse_id = ?", p.warehouse_id);
  // Unpaid includes partly paid: status 0 and 1 pass, 2 does not; a missing status counts as 0.
  if (p.only_unpaid) where.add("COALESCE(b.pay_status, 0) < 2");
  sql += where.sql();
  // Latest periods first; bills with the same start are ordered by id, newest first.
  sql += " ORDER BY b.period_start DESC, b.id DESC";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<LeaseBill> bills;
  bills.reserve(rows->size());
  for (const auto& r : *rows) {
    // Positions follow the select's columns and LeaseBill's field order.
    bills.push_back({r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_text(5),
                     r.get_text(6), r.get_double(7), r.get_double(8), r.get_double(9), r.get_double(10), r.get_int(11),
                     r.get_text(12), r.get_text(13), r.get_text(14)});
  }
  return bills;
}

Result<Created> generateLeaseBills(db::Database& db, const LeaseBillsParams& p) {
  // Only 0 is refused here; an unknown id is found missing inside the transaction.
  if (p.lease_id == 0) return fail(ErrorKind::invalid_input, "缺少 lease_id");

  // The lease is read in the writing transaction: a termination, a change or
  // a deletion at the same time either comes before and is seen, or waits
  // until the bills are written.
  std::int64_t created = 0;
  auto generated = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto found = lease_by_id(tx, p.lease_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fail(ErrorKind::not_found, kLeaseMissing);
    const Lease& lease = **found;
    // The user is told that a terminated lease gets no new bills.
    if (lease.status == "terminated") return fail(ErrorKind::refused, "租约已终止，不再生成账单");
    // The stored lease cannot be billed until it is mended.
    if (lease.start_date.empty() || lease.end_date.empty()) {
      return fail(ErrorKind::refused, "请先填写租约起止日期再生成账单");
    }
    if (!is_ymd(lease.start_date) || !is_ymd(lease.end_date)) {
      return fail(ErrorKind::refused, "日期格式应为 YYYY-MM-DD");
    }
    // With both dates checked as YYYY-MM-DD, text order is date order; the period loop below
    // compares dates the same way.
    if (lease.end_date < lease.start_date) return fail(ErrorKind::refused, "结束日期早于开始日期");
    // A lease stored before its amounts were bounded bills nothing no one can pay.
    if (!within_line_limit(lease.rate * lease.bill_qty)) {
      return fail(ErrorKind::refused, "租约金额超出允许范围，请先修改租约");
    }

    // Whole periods from the start; the last is cut at the end date and billed
    // in full. A period start billed before is skipped and not counted.
    const double amount = lease.rate * lease.bill_qty;
    auto bill = [&](const std::string& from, const std::string& to) -> Status {
      // Each bill falls due on the last day of its period and starts unpaid, with paid_amount 0.
      auto inserted = tx.Exec(
          "INSERT OR IGNORE INTO wh_lease_bill (lease_id, period_start, period_end, fee_mode, rate, bill_qty, amount, "
          "paid_amount, pay_status, due_date) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?)",
          {lease.id, from, to, lease.fee_mode, lease.rate, lease.bill_qty, amount, to});
      if (!inserted) return std::unexpected(inserted.error());
      created += inserted->rows_affected;
      return {};
    };
    // A once lease gets a single bill covering the whole term, end date included.
    if (lease.billing_cycle == "once") return bill(lease.start_date, lease.end_date);
    std::string start = lease.start_date;
    // Example: monthly from 15 January to 20 March bills 15 January to 14 February, 15 February to
    // 14 March, and 15 March cut to 20 March; the next start, 15 April, lies past the end, so the
    // loop stops with 3 created.
    while (start <= lease.end_date) {
      const auto step = cycleStep(start, lease.billing_cycle);
      // A next start beyond the last year lies after every end date.
      if (!step) return bill(start, lease.end_date);
      ORLU_RETURN_IF_ERROR(bill(start, step->period_end > lease.end_date ? lease.end_date : step->period_end));
      // For any cycle other than once, next_start is always later than start, so every pass moves
      // the loop forward.
      start = step->next_start;
    }
    return {};
  });
  if (!generated) return std::unexpected(generated.error());
  // The count covers rows inserted over all periods; it is 0 when every period was already billed.
  return Created{created};
}

std::string generated_bills_text(const Created& generated) {
  return fmt::format("已生成 {} 期账单", generated.created);
}

Result<Settlement> settleLeaseBill(db::Database& db, Receipt receipt) {
  if (receipt.id == 0) return fail(ErrorKind::invalid_input, "缺少账单 ID");
  // The negated comparison also refuses NaN, which fails every comparison, and isfinite refuses
  // infinity.
  if (!(receipt.amount > 0) || !std::isfinite(receipt.amount)) {
    return fail(ErrorKind::invalid_input, "收款金额必须大于 0");
  }
  if (receipt.pay_date.empty()) receipt.pay_date = local_today();
  // A default is filled in before the ValidPayMethod check, so it is validated like a method the
  // caller gave.
  if (receipt.pay_method.empty()) receipt.pay_method = DefaultPayMethod(db, kFallbackPayMethod);
  if (!ValidPayMethod(db, receipt.pay_method)) return fail(ErrorKind::invalid_input, core::kInvalidPayMethod);

  double new_paid = 0;
  std::int64_t new_status = 0;
  auto settled = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The bill is read inside the transaction that updates it, so the new paid total is raised
    // from the value the update replaces.
    auto row = tx.QueryRow("SELECT COALESCE(amount, 0), COALESCE(paid_amount, 0) FROM wh_lease_bill WHERE id = ?",
                           {receipt.id});
    if (!row) return std::unexpected(row.error());
    if (!*row) return fail(ErrorKind::not_found, "账单不存在");
    const double amount = (*row)->get_double(0);
    const double paid = (*row)->get_double(1);
    new_paid = paid + receipt.amount;
    // Example: with amount 100 and 60 already paid, a receipt of 40.0005 passes but 40.01 is
    // refused; the message shows the amount and what was paid before this receipt.
    if (new_paid > amount + kPaidTolerance) {
      return fail(ErrorKind::invalid_input, fmt::format("收款超过应收(应收 {:.2f},已收 {:.2f})", amount, paid));
    }
    auto recorded =
        db::run(tx,
                "INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date, remark) VALUES (?, ?, "
                "?, ?, ?, ?)",
                {kLeaseBillPayment, receipt.id, receipt.amount, receipt.pay_method, receipt.pay_date, receipt.remark});
    // A failed payment row ends the transaction with a storage error carrying the database's
    // message, so the bill is not raised without its receipt.
    if (!recorded) return fail(ErrorKind::storage, "写入收款记录失败: " + recorded.error().message);
    // Example: amount 100 with 60 paid; a receipt of 30 leaves 90 and status 1, while 39.9995
    // leaves 99.9995, within the tolerance, and status 2. A positive receipt always gives status 1
    // or 2.
    new_status = new_paid + kPaidTolerance >= amount ? 2 : 1;
    return db::run(tx, "UPDATE wh_lease_bill SET paid_amount = ?, pay_status = ? WHERE id = ?",
                   {new_paid, new_status, receipt.id});
  });
  if (!settled) return std::unexpected(settled.error());
  // The settlement reports the totals just written, not a reread of the row.
  return Settlement{new_paid, new_status};
}

}  // namespace orlu::industry::warehousing
