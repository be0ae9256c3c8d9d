/*
 * Turns one dispensing request into an approved sales order and the steps that hang on it.
 * make_lines and the fee line build the order lines, then save_sales_order and approve_sales_order
 * book the sale, vip_pos_pay moves the member's stored value and points, add_combined_payment
 * records the other payments, and create_dispensed_processing_order opens the processing order.
 * The steps run in that order because each later one needs the saved sale's id, number or total.
 * Only failures up to the wallet step fail the call; the later ones are gathered as warnings on
 * the answer.
 */
#include "pos/eyewear_dispense.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "books/current_book.h"
#include "core/master_data/quick_create.h"
#include "core/orders/sales_orders.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/dispensed_processing.h"
#include "pos/vip_wallet_ops.h"

namespace orlu::pos {

namespace {

// Name of the fee line, and the name passed to findOrCreateServiceProduct to get its product.
constexpr std::string_view kFeeName = "配镜加工费";

// Checks every line in order and makes the sales lines; a "package" or
// "service" line without a product gets its service product on the way (it
// stays when a later line is refused), which the line carries from then on.
// The refusal otherwise.
Result<std::vector<core::PsiSalesOrderItem>> make_lines(db::Database& db, std::vector<PsiDispenseItem>& items) {
  std::vector<core::PsiSalesOrderItem> out;
  for (auto& item : items) {
    if (item.quantity == 0) return fail(ErrorKind::invalid_input, "明细数量不能为0：" + item.product_name);
    if (item.product_id == 0 && (item.item_type == "package" || item.item_type == "service")) {
      item.product_id = core::findOrCreateServiceProduct(db, item.product_name, item.price);
    }
    if (item.product_id == 0) return fail(ErrorKind::invalid_input, "商品未建档：" + item.product_name);
    core::PsiSalesOrderItem line;
    line.product_id = item.product_id;
    line.sku_id = item.sku_id;
    line.product_name = item.product_name;
    line.unit = item.unit.empty() ? "件" : item.unit;
    line.unit_factor = 1;
    line.quantity = item.quantity;
    line.price = item.price;
    // Amount is quantity times price with no rounding; for example, a quantity of 2 at a price of
    // 150 gives 300.
    line.amount = item.quantity * item.price;
    line.remark = item.remark;
    out.push_back(std::move(line));
  }
  return out;
}

// The ordinary pay lines above 0, then the stored value and the points.
std::vector<core::PsiPaymentLine> payment_lines(const PsiDispenseRequest& r) {
  std::vector<core::PsiPaymentLine> lines;
  for (const auto& line : r.pay_lines) {
    if (line.amount > 0) lines.push_back(line);
  }
  // Stored value and points come after the ordinary lines. For example, pay_lines {cash 300, card
  // 0} with balance 200 and points_value 50 give cash 300, balance 200 and points 50; the card
  // line at 0 is dropped.
  if (r.balance_amount > 0) lines.push_back({"balance", r.balance_amount});
  if (r.points_value > 0) lines.push_back({"points", r.points_value});
  return lines;
}

// Appends the processing order's number to the sales order's remark.
void link_sales_remark(db::Database& db, std::int64_t sales_order_id, const std::string& processing_no) {
  auto row = db.QueryRow("SELECT COALESCE(remark, '') FROM sales_order WHERE id = ?", {sales_order_id});
  // A failed read or a missing row counts as an empty remark, and trim_space then drops the
  // leading space. The update's result is ignored, so a failed link only leaves the remark as it
  // was.
  const std::string old = row && *row ? (*row)->get_text(0) : std::string();
  (void)db::run(db, "UPDATE sales_order SET remark = ? WHERE id = ?",
                {trim_space(old + " [加工单 " + processing_no + "]"), sales_order_id});
}

}  // namespace

Result<PsiDispensed> eyewear_dispense(PsiDispenseRequest request) {
  auto book = books::psiGetDB();
  if (!book) return std::unexpected(book.error());
  db::Database& db = **book;

  // An existing processing_order table is taken as the sign that the eyewear plugin is on. A
  // failed lookup returns its error, and a missing table refuses.
  auto eyewear = db::has_row(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'processing_order'", {});
  if (!eyewear) return std::unexpected(eyewear.error());
  if (!*eyewear) return fail(ErrorKind::refused, "请先启用眼镜光学行业插件");
  if (request.member_id < 1) return fail(ErrorKind::invalid_input, "请选择会员");
  if (request.items.empty()) return fail(ErrorKind::invalid_input, "请添加商品明细");

  // make_lines edits request.items in place. The service product ids it assigns are therefore the
  // ones create_dispensed_processing_order receives further down.
  auto lines = make_lines(db, request.items);
  if (!lines) return std::unexpected(lines.error());
  // The fee becomes one extra line of quantity 1 at the fee's price, placed after every item line.
  // A fee of 0 or less adds no line.
  if (request.process_fee > 0) {
    core::PsiSalesOrderItem fee;
    fee.product_id = core::findOrCreateServiceProduct(db, kFeeName, request.process_fee);
    fee.product_name = kFeeName;
    fee.unit = "项";
    fee.unit_factor = 1;
    fee.quantity = 1;
    fee.price = request.process_fee;
    fee.amount = request.process_fee;
    lines->push_back(std::move(fee));
  }

  core::PsiSalesOrder order;
  order.vip_member_id = request.member_id;
  order.warehouse_id = request.warehouse_id != 0 ? request.warehouse_id : core::psiDefaultWarehouseID(db);
  order.order_date = request.order_date;
  order.remark = trim_space("配镜开单 " + request.remark);
  order.items = std::move(*lines);
  auto saved = core::save_sales_order(db, std::move(order));
  if (!saved) return std::unexpected(saved.error());
  // Points into `saved`, which lives until the function returns, so the sale's id, number and
  // total stay readable for every later step.
  const core::PsiSalesOrder* sale = &saved->row;

  auto approved = core::approve_sales_order(db, sale->id);
  // The sale stays saved but unapproved. The message carries its order number so the draft can be
  // found.
  if (!approved) {
    return fail(approved.error().kind,
                fmt::format("销售单 {} 已保存为草稿，但审核出库失败：{}", sale->order_no, user_text(approved.error())));
  }

  std::vector<std::string> warnings;
  // Points spent as money earn no points. For example, a total of 800 with points_value 50 earns
  // on 750, and a points_value above the total earns on 0.
  const double earn_base = std::max(0.0, sale->total_amount - request.points_value);
  auto wallet = vip_pos_pay(request.member_id, sale->id, request.balance_amount, request.points_used, earn_base);
  if (!wallet) {
    // If stored value or points were to be spent, a wallet failure fails the call even though the
    // sale is already approved. If the wallet step was only to earn points, the failure becomes a
    // warning.
    if (request.balance_amount > 0 || request.points_used > 0) {
      return fail(wallet.error().kind, fmt::format("销售单 {} 已审核出库，但会员储值/积分入账失败：{}", sale->order_no,
                                                   wallet.error().message));
    }
    warnings.push_back("会员积分累计失败：" + wallet.error().message);
  }

  // Payments are recorded only when at least one line is above 0. A failed record leaves the
  // approved sale in place and becomes a warning.
  if (auto pay = payment_lines(request); !pay.empty()) {
    auto paid = core::add_combined_payment(db, {"sales", sale->id, "", "配镜开单收款", std::move(pay)});
    if (!paid) warnings.push_back("收款登记失败：" + user_text(paid.error()));
  }

  std::int64_t processing_id = 0;
  std::string processing_no;
  if (request.need_processing) {
    const industry::eyewear::DispensedOrder processing{.prescription_id = request.prescription_id,
                                                       .customer_id = request.member_id,
                                                       .sales_order_id = sale->id,
                                                       .sales_order_no = sale->order_no,
                                                       .process_mode = request.process_mode,
                                                       .outsource_factory = request.outsource_factory,
                                                       .expect_date = request.expect_date,
                                                       .process_fee = request.process_fee,
                                                       .package_id = request.package_id};
    // request.items arrives here as edited by make_lines. The fee is not one of these items; it
    // reaches the processing order as process_fee.
    auto created = industry::eyewear::create_dispensed_processing_order(db, processing, request.items);
    if (!created) {
      warnings.push_back("加工单创建失败：" + created.error().message);
    } else {
      processing_id = created->id;
      processing_no = created->order_no;
      // A processing order without its lens or frame lines cannot be made:
      // say so rather than report it complete.
      for (const auto& error : created->line_errors) warnings.push_back("加工单明细写入失败：" + error);
      link_sales_remark(db, sale->id, processing_no);
    }
  }

  return PsiDispensed{sale->id, sale->order_no, processing_id, processing_no, sale->total_amount, std::move(warnings)};
}

}  // namespace orlu::pos
