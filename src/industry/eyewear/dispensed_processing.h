#pragma once
// The processing order that a one-step dispensing opens for the glasses it
// sold: numbered like every processing order, dated the day of dispensing,
// with the axes and PH values of the prescription, the amounts of the sale
// and a copy of the lines the workshop needs. Each statement commits on its
// own; the caller decides what a failure means for the sale.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

struct DispensedOrder {
  std::int64_t prescription_id = 0;  // 0 = none
  std::int64_t customer_id = 0;      // the member
  std::int64_t sales_order_id = 0;
  std::string sales_order_no;
  std::string process_mode;  // blank = "self"
  std::string outsource_factory;
  std::string expect_date;
  double process_fee = 0;
  std::int64_t package_id = 0;
};

// A line sold by the dispensing.
struct PsiDispenseItem {
  // "lens_od", "lens_os", "frame", "contact", "care", "package" or "service"
  std::string item_type;
  std::int64_t product_id = 0;  // 0 only on "package" and "service" lines
  std::int64_t sku_id = 0;      // lens SKU, 0 = none
  std::string product_name;
  std::string unit;  // empty = "件"
  double quantity = 0;
  double price = 0;
  double sph = 0;
  double cyl = 0;
  std::int64_t axis = 0;
  double add_power = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(PsiDispenseItem, item_type, product_id, sku_id, product_name, unit, quantity, price, sph, cyl, axis,
                 add_power, remark)

struct DispensedProcessing {
  std::int64_t id = 0;
  std::string order_no;
  // The database's text for every line that could not be written, in order.
  std::vector<std::string> line_errors;
};

// Inserts the "pending" order (frame and lens amounts summed over the lines,
// total and final amount = frame + lens + fee, no discount, remark "销售单 "
// + the sales-order number) and then a copy of every line but "service"
// lines, in order. Fails with the database's error when the order itself cannot be written;
// a line that cannot be written is reported in `line_errors`.
[[nodiscard]] Result<DispensedProcessing> create_dispensed_processing_order(db::Database& db,
                                                                            const DispensedOrder& order,
                                                                            const std::vector<PsiDispenseItem>& lines);

}  // namespace orlu::industry::eyewear
