#pragma once
// What purchase and sales orders share: the checks and rounding of lines
// before a save, the save's transaction with its status guard and batch
// allocations, and the transactions of approval, unapproval and deletion
// with their stock ledger and batch hooks. Each kind supplies its own
// columns and its own booking of lines.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/psi_result.h"
#include "base/text.h"
#include "cloud/permissions.h"
#include "core/documents/document_hooks.h"
#include "core/orders/order_allocation.h"
#include "core/stock/stock_ledger.h"
#include "db/database.h"
#include "db/records.h"

namespace orlu::core::order_flow {

// The fixed names of one kind of order.
struct OrderKind {
  std::string_view biz_type;  // journal kind and batch document type
  std::string_view prefix;    // of the document number
  std::string_view header_table;
  std::string_view line_table;
  std::string_view salesmen_table;  // empty when the kind has none
  const char* no_warehouse;         // approval refused for an order without warehouse
  // The headers with the names of their party ("pt") and warehouse, each
  // column named after its key; the orders are "o". No WHERE clause.
  std::string_view header_select;
  std::string_view line_columns;  // further line columns ("i"), each ending in ", "
};

inline constexpr OrderKind kPurchase{
    "purchase",
    "PO",
    "purchase_order",
    "purchase_order_item",
    "",
    "单据未选择仓库，无法入库，请编辑单据选择仓库后再审核",
    "SELECT o.id AS id, o.order_no AS order_no, COALESCE(o.supplier_id, 0) AS supplier_id, "
    "COALESCE(pt.name, '') AS supplier_name, COALESCE(o.warehouse_id, 0) AS warehouse_id, "
    "COALESCE(w.name, '') AS warehouse_name, o.order_date AS order_date, o.total_amount AS total_amount, "
    "o.total_qty AS total_qty, COALESCE(o.paid_amount, 0) AS paid_amount, "
    "COALESCE(o.payment_status, 0) AS payment_status, COALESCE(o.audit_status, 0) AS audit_status, "
    "o.status AS status, o.remark AS remark, COALESCE(o.operator_id, 0) AS operator_id, "
    "COALESCE(o.operator_name, '') AS operator_name, o.created_at AS created_at "
    "FROM purchase_order o LEFT JOIN partner pt ON pt.id = o.supplier_id "
    "LEFT JOIN warehouse w ON w.id = o.warehouse_id",
    "",
};
inline constexpr OrderKind kSales{
    "sales",
    "SO",
    "sales_order",
    "sales_order_item",
    "sales_order_salesman",
    "单据未选择仓库，无法出库，请编辑单据选择仓库后再审核",
    "SELECT o.id AS id, o.order_no AS order_no, COALESCE(o.customer_id, 0) AS customer_id, "
    "COALESCE(pt.name, '') AS customer_name, COALESCE(o.warehouse_id, 0) AS warehouse_id, "
    "COALESCE(w.name, '') AS warehouse_name, o.order_date AS order_date, o.total_amount AS total_amount, "
    "o.total_qty AS total_qty, COALESCE(o.paid_amount, 0) AS paid_amount, "
    "COALESCE(o.payment_status, 0) AS payment_status, COALESCE(o.audit_status, 0) AS audit_status, "
    "o.status AS status, o.remark AS remark, COALESCE(o.operator_id, 0) AS operator_id, "
    "COALESCE(o.operator_name, '') AS operator_name, COALESCE(o.member_id, 0) AS vip_member_id, "
    "COALESCE(m.name, '') AS vip_member_name, o.created_at AS created_at "
    "FROM sales_order o LEFT JOIN partner pt ON pt.id = o.customer_id "
    "LEFT JOIN warehouse w ON w.id = o.warehouse_id LEFT JOIN vip_member m ON m.id = o.member_id",
    "COALESCE(i.sku_id, 0) AS sku_id, ",
};

inline constexpr const char* kNoOrder = "订单不存在";
inline constexpr const char* kNoLines = "请添加商品明细";

using db::query_records;
using db::row_json;

// The stored lines of an order with their product's current name and code.
std::string line_select(const OrderKind& kind);

// At most the 200 newest headers (list lines null), narrowed to a
// non-empty keyword in the number or the party's name and to the
// operator's own orders for the data scope "self"; an empty list when none.
template <class Order>
PsiResult list_orders(db::Database& db, const OrderKind& kind, const std::string& keyword) {
  std::string sql = std::string(kind.header_select) + " WHERE 1 = 1";
  db::Params params;
  if (!keyword.empty()) {
    sql += " AND (o.order_no LIKE ? OR pt.name LIKE ?)";
    params = {like_contains(keyword), like_contains(keyword)};
  }
  auto scope = cloud::psiScopeFilter("o");
  sql += scope.sql;
  params.insert(params.end(), scope.args.begin(), scope.args.end());
  sql += " ORDER BY o.id DESC LIMIT 200";
  auto orders = query_records<Order>(db, sql, params);
  if (!orders) return PsiResult::failure(orders.error());
  return PsiResult::ok("", Json(*orders));
}

// One order with its lines (an empty list when they cannot be read) and its
// batch allocations, then `more` (the kind's own lists); "订单不存在".
template <class Order>
PsiResult get_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                    const std::function<void(Order&)>& more = {}) {
  auto found = query_records<Order>(db, std::string(kind.header_select) + " WHERE o.id = ?", {id});
  if (!found) return PsiResult::failure(found.error());
  if (found->empty()) return PsiResult::failure(kNoOrder);
  Order order = std::move(found->front());
  using Item = typename decltype(order.items)::value_type::value_type;
  auto items = query_records<Item>(db, line_select(kind), {id});
  order.items = items ? std::move(*items) : std::vector<Item>{};
  order.batches = hooks::LoadOrderAllocations(db, kind.biz_type, id);
  if (more) more(order);
  return PsiResult::ok("", Json(order));
}

// The first line, in order, whose quantity `bad_quantity` refuses (answering
// `quantity_message`) or whose price is negative ("商品单价不能为负数").
template <class Line>
Status check_lines(const std::vector<Line>& lines, bool (*bad_quantity)(double), const char* quantity_message) {
  for (const auto& line : lines) {
    if (bad_quantity(line.quantity)) return fail(quantity_message);
    if (line.price < 0) return fail("商品单价不能为负数");
  }
  return {};
}

// A line amount that does not carry the line's sign (0 or less on a sale,
// 0 or more on a return) becomes quantity × price; then 2 decimals.
double line_amount(double quantity, double price, double amount);

// Factors of 0 or less become 1, amounts as line_amount, and the order's
// totals: the rounded sum of the amounts and the plain sum of quantities.
template <class Order>
void round_lines(Order& order) {
  double total = 0;
  double qty = 0;
  for (auto& line : *order.items) {
    line.unit_factor = unit_factor(line.unit_factor);
    line.amount = line_amount(line.quantity, line.price, line.amount);
    total += line.amount;
    qty += line.quantity;
  }
  order.total_amount = round2(total);
  order.total_qty = qty;
}

// The steps of a save before its transaction: no lines ("请添加商品明细"),
// check_lines, `check_more` (may be empty), round_lines, names resolved by
// `resolve` (creating what is missing, outside the transaction), and the
// default warehouse for an order without one.
template <class Order>
Status prepare_save(db::Database& db, Order& order, bool (*bad_quantity)(double), const char* quantity_message,
                    void (*resolve)(db::Queryer&, Order&), const std::function<Status()>& check_more = {}) {
  if (!order.items || order.items->empty()) return fail(kNoLines);
  ORLU_RETURN_IF_ERROR(check_lines(*order.items, bad_quantity, quantity_message));
  if (check_more) ORLU_RETURN_IF_ERROR(check_more());
  round_lines(order);
  resolve(db, order);
  if (order.warehouse_id == 0) order.warehouse_id = psiDefaultWarehouseID(db);
  return {};
}

// Numbers a new order through the save's transaction (the number is drawn
// on its connection and reserved with the order), gives it today's date when
// it has none, and answers the operator who stamps it.
cloud::Operator stamp_new_order(db::Queryer& tx, const OrderKind& kind, std::string& order_no, std::string& order_date);

// The save's transaction: for an existing id the status guard ("订单不存在",
// "已审核单据不可修改，请先反审核", read through the transaction), then
// `write_header` (answers the order's id), the old lines deleted,
// `write_lines` (salesmen and lines), then the batch allocations
// ("保存批次分配失败：" + error); commit.
[[nodiscard]] Status save_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                                const std::vector<OrderAllocation>& batches,
                                const std::function<Result<std::int64_t>(db::Tx&)>& write_header,
                                const std::function<Status(db::Tx&, std::int64_t id)>& write_lines);

// One stored line as approval reads it.
struct StockLine {
  std::int64_t product_id = 0;
  std::string product_name;  // '' when the product is missing
  double quantity = 0;
  double price = 0;
  double factor = 1;    // NULL or 0 read as 1
  bool tracked = true;  // a missing product counts as tracked
};

// Books the tracked lines of an order being approved (and runs the kind's
// batch hook); gets the transaction, order id, warehouse and lines.
using BookLines =
    std::function<Status(db::Tx&, std::int64_t id, std::int64_t warehouse_id, const std::vector<StockLine>&)>;

// The approval's transaction: guards ("订单不存在", "单据已审核，请勿重复审核",
// the kind's warehouse refusal, "单据无明细，无法审核"), `book`, the order
// marked approved; commit.
[[nodiscard]] Status approve_order(db::Database& db, const OrderKind& kind, std::int64_t id, const BookLines& book);

// One movement of a line: the stock ledger ("更新库存失败：" + error) and the
// journal row ("写库存流水失败：" + error).
[[nodiscard]] Status book_line(db::Queryer& tx, const OrderKind& kind, std::int64_t id, std::int64_t warehouse_id,
                               std::int64_t product_id, double movement, int direction, double journal_quantity,
                               double cost);

// The unapproval's transaction: guards ("订单不存在", "单据未审核，无需反审核"),
// the stock undone, the batch undo ("回滚批次失败：" + error), the order
// marked unapproved; commit.
[[nodiscard]] Status unapprove_order(db::Database& db, const OrderKind& kind, std::int64_t id);

// The deletion's transaction, whatever the order's status: `first` (may be
// empty), the stock undone, the batch undo ("回滚批次失败：" + error) and the
// allocation rows, the lines, the salesmen, the header; commit.
[[nodiscard]] Status delete_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                                  const std::function<Status(db::Tx&)>& first = {});

}  // namespace orlu::core::order_flow
