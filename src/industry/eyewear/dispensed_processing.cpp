/*
 * Creates a workshop processing order from a dispensed sales order. It draws a "PO" number, reads
 * axis and PH values from the prescription, and totals the frame and lens amounts from the lines.
 * It then writes the header row, followed by one item row for each line that is not a service. The
 * header and the items are separate statements: a failed header fails the call, while a failed
 * item is recorded in line_errors and the loop goes on.
 */
#include "industry/eyewear/dispensed_processing.h"

#include <string_view>

#include "base/clock.h"
#include "base/text.h"
#include "core/documents/numbering.h"
#include "db/tx_helpers.h"

namespace orlu::industry::eyewear {

namespace {

// The prescription's values the workshop needs beyond the lens lines.
struct RxValues {
  std::int64_t od_axis = 0;
  double od_ph = 0;
  std::int64_t os_axis = 0;
  double os_ph = 0;
};

// All 0 for no prescription, a missing one or a failed read.
RxValues rx_values(db::Queryer& q, std::int64_t prescription_id) {
  // Stays all zeros unless a positive prescription id finds its row.
  RxValues out;
  if (prescription_id <= 0) return out;
  auto row = q.QueryRow(
      "SELECT COALESCE(od_axis, 0), COALESCE(od_ph, 0), COALESCE(os_axis, 0), COALESCE(os_ph, 0) "
      "FROM prescription WHERE id = ?",
      {prescription_id});
  // !row means the query failed; !*row means no prescription has that id. Either way the zeros are
  // kept.
  if (!row || !*row) return out;
  out.od_axis = (*row)->get_int(0);
  out.od_ph = (*row)->get_double(1);
  out.os_axis = (*row)->get_int(2);
  out.os_ph = (*row)->get_double(3);
  return out;
}

// What a line counts towards: the frame amount, the lens amount (lenses and
// contact lenses) or neither.
enum class DispensedAmount { kFrame, kLens, kNeither };

// Matches exact texts only. Any other type, such as "service", counts toward neither amount and so
// adds nothing to the total.
DispensedAmount dispensed_amount(std::string_view item_type) {
  if (item_type == "frame") return DispensedAmount::kFrame;
  if (item_type == "lens_od" || item_type == "lens_os" || item_type == "contact") return DispensedAmount::kLens;
  return DispensedAmount::kNeither;
}

}  // namespace

Result<DispensedProcessing> create_dispensed_processing_order(db::Database& db, const DispensedOrder& order,
                                                              const std::vector<PsiDispenseItem>& lines) {
  DispensedProcessing out;
  // The number is drawn before anything is written for the order.
  out.order_no = core::psiNextOrderNo(db, "PO", "processing_order");
  const RxValues rx = rx_values(db, order.prescription_id);
  // Only an empty or all-whitespace mode becomes "self"; any other mode is stored as sent, without
  // trimming.
  const std::string mode = trim_space(order.process_mode).empty() ? std::string("self") : order.process_mode;
  double frame_amount = 0;
  double lens_amount = 0;
  for (const auto& line : lines) {
    const auto counts = dispensed_amount(line.item_type);
    if (counts == DispensedAmount::kFrame) frame_amount += line.quantity * line.price;
    if (counts == DispensedAmount::kLens) lens_amount += line.quantity * line.price;
  }
  const double total = frame_amount + lens_amount + order.process_fee;
  auto inserted = db.Exec(
      R"(INSERT INTO processing_order (order_no, prescription_id, customer_id, sales_order_id, process_mode,
    outsource_factory, order_date, expect_date, od_axis, od_ph, os_axis, os_ph, frame_amount, lens_amount,
    process_fee, total_amount, discount_amount, final_amount, package_id, status, remark)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 'pending', ?))",
      {out.order_no, order.prescription_id, order.customer_id, order.sales_order_id, mode, order.outsource_factory,
       local_date(now()), order.expect_date, rx.od_axis, rx.od_ph, rx.os_axis, rx.os_ph, frame_amount, lens_amount,
       order.process_fee, total, total, order.package_id, "销售单 " + order.sales_order_no});
  // A failed header returns the error before any item is written.
  if (!inserted) return std::unexpected(inserted.error());
  // The header's new id links each item row to this order.
  out.id = inserted->last_insert_id;

  for (const auto& line : lines) {
    // Only "service" lines are skipped. Lines of other unmatched types are still written as items
    // even though they count toward neither amount.
    if (line.item_type == "service") continue;
    auto done = db::run(db,
                        "INSERT INTO processing_order_item (order_id, item_type, product_id, sku_id, quantity, price, "
                        "amount, sph, cyl, axis, add_power, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {out.id, line.item_type, line.product_id, line.sku_id, line.quantity, line.price,
                         line.quantity * line.price, line.sph, line.cyl, line.axis, line.add_power, line.remark});
    // A failed item is recorded and the loop continues; the header and earlier items stay written.
    if (!done) out.line_errors.push_back(done.error().message);
  }
  return out;
}

}  // namespace orlu::industry::eyewear
