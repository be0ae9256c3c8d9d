#pragma once
// One-step dispensing of glasses to a member ("配镜开单"): the lines sold
// become a sales order that is saved and approved at once, the member's
// stored value and points are booked with the wallet, the payments are
// recorded, and a processing order linked to the sale is opened when the
// glasses must be made.
//
// Each step commits on its own through the operation that owns it; there is
// no transaction around the whole. A failure after the sale was saved names
// the sales order and leaves what was done; the failures that leave the sale
// complete (points to earn, payment, processing order) become warnings.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/finance/payments.h"
#include "industry/eyewear/dispensed_processing.h"

namespace orlu::pos {

using industry::eyewear::PsiDispenseItem;

struct PsiDispenseRequest {
  std::int64_t member_id = 0;
  std::int64_t prescription_id = 0;  // 0 = none
  std::int64_t warehouse_id = 0;     // 0 = the default warehouse
  std::int64_t package_id = 0;
  std::string order_date;  // empty = today
  std::vector<PsiDispenseItem> items;
  std::string process_mode;  // "self" or "outsource"; blank = "self"
  std::string outsource_factory;
  std::string expect_date;
  double process_fee = 0;
  bool need_processing = false;
  std::string remark;
  std::vector<core::PsiPaymentLine> pay_lines;
  double balance_amount = 0;
  std::int64_t points_used = 0;
  double points_value = 0;
};
ORLU_JSON_FIELDS(PsiDispenseRequest, member_id, prescription_id, warehouse_id, package_id, order_date, items,
                 process_mode, outsource_factory, expect_date, process_fee, need_processing, remark, pay_lines,
                 balance_amount, points_used, points_value)

// What a dispensing made: the sale, the processing order (0 and empty when
// none) and the warnings of the steps that failed without undoing the sale.
struct PsiDispensed {
  std::int64_t sales_order_id = 0;
  std::string sales_order_no;
  std::int64_t processing_order_id = 0;
  std::string processing_order_no;
  double total_amount = 0;
  std::vector<std::string> warnings;
};
ORLU_JSON_FIELDS(PsiDispensed, sales_order_id, sales_order_no, processing_order_id, processing_order_no, total_amount,
                 warnings)

// Dispenses; a failed save of the sales order is its error unchanged.
[[nodiscard]] Result<PsiDispensed> eyewear_dispense(PsiDispenseRequest request);

}  // namespace orlu::pos
