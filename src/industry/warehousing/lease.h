#pragma once
// Leases of warehouse space to partners (table wh_lease) and their rent
// bills (wh_lease_bill), one per billing period.
//
// Every fee mode bills the same way: rate × billed quantity per period; the
// mode only names the unit. Receipts against a bill are core payment rows of
// type "wh_lease_bill" whose order id is the bill's id; they raise the bill's
// paid amount and status and are never undone here.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

// The payment type of lease-bill receipts.
inline constexpr const char* kLeaseBillPayment = "wh_lease_bill";

// One lease. `partner_name` is the lessee carried by a lease from the cloud
// (partner 0); reads show it when not empty, else the partner's name.
struct Lease {
  std::int64_t id = 0;
  std::string lease_no;
  std::int64_t partner_id = 0;
  std::string partner_name;
  std::int64_t warehouse_id = 0;
  std::string scope_type;  // "location", "area", "whole" or any other text
  std::int64_t location_id = 0;
  std::string location_name;  // read only
  std::string start_date;     // YYYY-MM-DD, may be empty
  std::string end_date;
  std::string fee_mode;  // one of leaseFeeModes()
  double rate = 0;
  double bill_qty = 0;
  double deposit = 0;
  std::string billing_cycle;  // "monthly", "quarterly" or "once"; other texts bill monthly
  std::string status;         // "active", "expired" or "terminated"
  std::string remark;
  std::string created_at;  // read only
};
ORLU_JSON_FIELDS(Lease, id, lease_no, partner_id, partner_name, warehouse_id, scope_type, location_id, location_name,
                 start_date, end_date, fee_mode, rate, bill_qty, deposit, billing_cycle, status, remark, created_at)
ORLU_ACTION_PARAMS(Lease, id, lease_no, partner_id, partner_name, warehouse_id, scope_type, location_id, location_name,
                   start_date, end_date, fee_mode, rate, bill_qty, deposit, billing_cycle, status, remark, created_at)

// One rent bill with its lease's number and lessee.
struct LeaseBill {
  std::int64_t id = 0;
  std::int64_t lease_id = 0;
  std::string lease_no;      // "" when the lease is gone
  std::string partner_name;  // as for Lease
  std::string period_start;
  std::string period_end;
  std::string fee_mode;
  double rate = 0;
  double bill_qty = 0;
  double amount = 0;
  double paid_amount = 0;
  std::int64_t pay_status = 0;  // 0 unpaid, 1 partly paid, 2 paid
  std::string due_date;
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(LeaseBill, id, lease_id, lease_no, partner_name, period_start, period_end, fee_mode, rate, bill_qty,
                 amount, paid_amount, pay_status, due_date, remark, created_at)

// The fee modes a lease accepts: "by_area", "by_pallet", "by_volume",
// "by_day", "by_month" and "flat"; built once, at the module's registration.
const std::set<std::string, std::less<>>& leaseFeeModes();

// A new lease number: "LS" and the local yyyyMMddHHmmss.
std::string genLeaseNo();

// The leases of rows of the lease query, in its column order.
std::vector<Lease> scanLeases(const std::vector<db::Row>& rows);

// One billing period from `period_start` (YYYY-MM-DD): "quarterly" runs three
// months, any other cycle one; the period ends the day before the next start.
// A day the target month lacks runs over into the following month (31 January
// + 1 month is 3 March, or 2 March in a leap year), and later periods keep
// the shifted day. "once" answers the start as end and next start. No value
// for a start that is not a date, or a next start beyond the year 9999.
struct CycleStep {
  std::string period_start;
  std::string period_end;
  std::string next_start;
};
std::optional<CycleStep> cycleStep(std::string_view period_start, std::string_view cycle);

// What a receipt left on its bill.
struct Settlement {
  double paid_amount = 0;
  std::int64_t pay_status = 0;
};
ORLU_JSON_FIELDS(Settlement, paid_amount, pay_status)

// ---- action parameters ----

// The filter of the lease list.
struct LeaseFilter {
  std::int64_t warehouse_id = 0;
  std::string status;
  std::string keyword;
};
ORLU_ACTION_PARAMS(LeaseFilter, warehouse_id, status, keyword)

// The filter of the bill list.
struct BillFilter {
  std::int64_t lease_id = 0;
  std::int64_t warehouse_id = 0;
  bool only_unpaid = false;
};
ORLU_ACTION_PARAMS(BillFilter, lease_id, warehouse_id, only_unpaid)

// The lease whose bills are generated.
struct LeaseBillsParams {
  std::int64_t lease_id = 0;
};
ORLU_ACTION_PARAMS(LeaseBillsParams, lease_id)

// A payment received on a bill.
struct Receipt {
  std::int64_t id = 0;
  double amount = 0;
  std::string pay_method;
  std::string pay_date;
  std::string remark;
};
ORLU_ACTION_PARAMS(Receipt, id, amount, pay_method, pay_date, remark)

[[nodiscard]] Result<std::vector<Lease>> listLeases(db::Database& db, const LeaseFilter& p);
[[nodiscard]] Result<Lease> getLease(db::Database& db, const IdParams& p);
[[nodiscard]] Result<Lease> saveLease(db::Database& db, Lease lease);
[[nodiscard]] Status deleteLease(db::Database& db, const IdParams& p);
[[nodiscard]] Status terminateLease(db::Database& db, const IdParams& p);
[[nodiscard]] Result<std::vector<LeaseBill>> listLeaseBills(db::Database& db, const BillFilter& p);
[[nodiscard]] Result<Created> generateLeaseBills(db::Database& db, const LeaseBillsParams& p);
// "已生成 3 期账单"
std::string generated_bills_text(const Created& generated);
[[nodiscard]] Result<Settlement> settleLeaseBill(db::Database& db, Receipt receipt);

}  // namespace orlu::industry::warehousing
