#pragma once
// What purchase and sales orders share: the checks and rounding of lines
// before a save, the save's transaction with its status guard and batch
// allocations, and the transactions of approval, unapproval and deletion
// with their stock ledger and batch hooks. Each kind supplies its own
// columns and its own booking of lines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cloud/permissions.h"
#include "core/documents/document_hooks.h"
#include "core/members/member_figures.h"
#include "core/orders/order_allocation.h"
#include "core/stock/stock_ledger.h"
#include "db/database.h"
#include "db/records.h"
#include "db/search_index.h"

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
  // column named after its key; the orders are "o". No WHERE clause. The
  // name of a sales order's member is read through the membership seam.
  std::string_view header_select;
  std::string_view line_columns;  // further line columns ("i"), each ending in ", "
  db::SearchIndex number_search;  // the trigram table of the order numbers
  std::string_view party_column;  // of the header: the partner whose name is searched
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
    "COALESCE(i.sku_id, 0) AS sku_id, ",
    db::kPurchaseOrderNoSearch,
    "supplier_id",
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
    "'' AS vip_member_name, o.created_at AS created_at "
    "FROM sales_order o LEFT JOIN partner pt ON pt.id = o.customer_id "
    "LEFT JOIN warehouse w ON w.id = o.warehouse_id",
    "COALESCE(i.sku_id, 0) AS sku_id, ",
    db::kSalesOrderNoSearch,
    "customer_id",
};

inline constexpr const char* kNoOrder = "订单不存在";
inline constexpr const char* kNoLines = "请添加商品明细";

using db::query_records;
using db::row_json;

// The stored lines of an order with their product's current name and code.
std::string line_select(const OrderKind& kind);

// How an order list finds the orders of its keyword: by the trigram indexes
// (keywords of three characters or more) or by reading every order. Both
// answer the same orders; kAuto reads every order when the keyword cannot be
// looked up in the indexes or is found in more orders than it is worth.
enum class KeywordMatch { kAuto, kIndex, kScan };

// The ids of the orders whose number or party name may contain the keyword,
// found through the trigram indexes: every order that does, and perhaps
// others (the indexes fold letter case beyond A to Z, and order numbers are
// looked up by the keyword's last seven characters). At most `limit` ids
// (0: no limit), an id may come twice. None when the keyword has fewer than
// three characters, is not UTF-8 text or holds a NUL, or the indexes cannot
// be read.
std::optional<std::vector<std::int64_t>> indexed_candidates(db::Queryer& db, const OrderKind& kind,
                                                            std::string_view keyword, std::size_t limit);

// The conditions (each beginning " AND ", the orders "o", the party "pt")
// and parameters (numbered from 1) that keep the orders whose number or
// party name contains the keyword, "%", "_" and letters beyond A to Z
// matched literally and A to Z in either case; nothing for an empty keyword.
struct KeywordFilter {
  std::string sql;
  db::Params params;
};
KeywordFilter keyword_filter(db::Queryer& db, const OrderKind& kind, const std::string& keyword, KeywordMatch how);

// Fills the member names of sales order headers through the membership
// seam; nothing for other orders.
template <class Order>
Status add_member_names(db::Queryer& db, std::vector<Order>& orders) {
  if constexpr (requires(Order & o) { o.vip_member_name; }) {
    std::vector<std::int64_t> ids;
    for (const auto& o : orders) {
      if (o.vip_member_id != 0) ids.push_back(o.vip_member_id);
    }
    if (ids.empty()) return {};
    auto names = members::names(db, ids);
    if (!names) return std::unexpected(names.error());
    for (auto& o : orders) {
      if (auto it = names->find(o.vip_member_id); it != names->end()) o.vip_member_name = it->second;
    }
  }
  return {};
}

// At most the 200 newest headers (list lines null), narrowed to a
// non-empty keyword in the number or the party's name and to the
// operator's own orders for the data scope "self"; an empty list when none.
template <class Order>
Result<std::vector<Order>> find_orders(db::Database& db, const OrderKind& kind, const std::string& keyword,
                                       KeywordMatch how = KeywordMatch::kAuto) {
  auto filter = keyword_filter(db, kind, keyword, how);
  std::string sql = std::string(kind.header_select) + " WHERE 1 = 1" + filter.sql;
  db::Params params = std::move(filter.params);
  auto scope = cloud::psiScopeFilter("o");
  sql += scope.sql;
  params.insert(params.end(), scope.args.begin(), scope.args.end());
  sql += " ORDER BY o.id DESC LIMIT 200";
  auto orders = query_records<Order>(db, sql, params);
  if (!orders) return std::unexpected(orders.error());
  ORLU_RETURN_IF_ERROR(add_member_names(db, *orders));
  return orders;
}

// One order with its lines (an empty list when they cannot be read) and its
// batch allocations, then `more` (the kind's own lists); "订单不存在".
template <class Order>
Result<Order> read_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                         const std::function<void(Order&)>& more = {}) {
  auto found = query_records<Order>(db, std::string(kind.header_select) + " WHERE o.id = ?", {id});
  if (!found) return std::unexpected(found.error());
  if (found->empty()) return fail(ErrorKind::not_found, kNoOrder);
  ORLU_RETURN_IF_ERROR(add_member_names(db, *found));
  Order order = std::move(found->front());
  using Item = typename decltype(order.items)::value_type::value_type;
  auto items = query_records<Item>(db, line_select(kind), {id});
  order.items = items ? std::move(*items) : std::vector<Item>{};
  order.batches = hooks::LoadOrderAllocations(db, kind.biz_type, id);
  if (more) more(order);
  return order;
}

// A line amount that does not carry the line's sign (0 or less on a sale,
// 0 or more on a return) becomes quantity × price; then 2 decimals.
double line_amount(double quantity, double price, double amount);

// The first line, in order, whose quantity `bad_quantity` refuses (answering
// `quantity_message`) or is out of range ("商品数量超出允许范围"), whose price
// is negative ("商品单价不能为负数") or out of range ("商品单价超出允许范围"),
// whose unit factor is too large ("商品单位换算系数超出允许范围"; 0 or less
// and NaN count as 1) or whose amount, as the save will store it, is out of
// range ("商品金额超出允许范围").
template <class Line>
Status check_lines(const std::vector<Line>& lines, bool (*bad_quantity)(double), const char* quantity_message) {
  for (const auto& line : lines) {
    if (bad_quantity(line.quantity)) return fail(ErrorKind::invalid_input, quantity_message);
    if (!within_line_limit(line.quantity)) return fail(ErrorKind::invalid_input, "商品数量超出允许范围");
    if (line.price < 0) return fail(ErrorKind::invalid_input, "商品单价不能为负数");
    if (!within_line_limit(line.price)) return fail(ErrorKind::invalid_input, "商品单价超出允许范围");
    if (line.unit_factor > kLineValueLimit) return fail(ErrorKind::invalid_input, "商品单位换算系数超出允许范围");
    if (!within_line_limit(line_amount(line.quantity, line.price, line.amount))) {
      return fail(ErrorKind::invalid_input, "商品金额超出允许范围");
    }
  }
  return {};
}

// The ids among `ids` that name a product (live or in the recycle bin),
// sorted, in one read.
[[nodiscard]] Result<std::vector<std::int64_t>> existing_products(db::Queryer& db,
                                                                  const std::vector<std::int64_t>& ids);

// Every line must name a product: an id that names no product is refused
// ("商品不存在"), and so is a line with neither an id nor a name
// ("请选择商品"); the first line refused gives the answer. Lines with a name
// and no id pass: they are resolved later. The products of all lines are
// read together, when the first line with an id is reached.
template <class Line>
Status check_products(db::Queryer& db, const std::vector<Line>& lines) {
  std::optional<std::vector<std::int64_t>> existing;
  for (const auto& line : lines) {
    if (line.product_id == 0) {
      if (trim_space(line.product_name).empty()) return fail(ErrorKind::invalid_input, "请选择商品");
      continue;
    }
    if (!existing) {
      std::vector<std::int64_t> ids;
      for (const auto& named : lines) {
        if (named.product_id != 0) ids.push_back(named.product_id);
      }
      auto read = existing_products(db, ids);
      if (!read) return std::unexpected(read.error());
      existing = std::move(*read);
    }
    if (!std::ranges::binary_search(*existing, line.product_id)) return fail(ErrorKind::invalid_input, "商品不存在");
  }
  return {};
}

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
// check_lines, `check_more` (may be empty), check_products, round_lines,
// names resolved by `resolve` (creating what is missing, outside the
// transaction; a product that could not be created is "商品不存在"), and the
// default warehouse for an order without one. A refusal before resolving
// creates nothing.
template <class Order>
Status prepare_save(db::Database& db, Order& order, bool (*bad_quantity)(double), const char* quantity_message,
                    void (*resolve)(db::Queryer&, Order&), const std::function<Status()>& check_more = {}) {
  if (!order.items || order.items->empty()) return fail(ErrorKind::invalid_input, kNoLines);
  ORLU_RETURN_IF_ERROR(check_lines(*order.items, bad_quantity, quantity_message));
  if (check_more) ORLU_RETURN_IF_ERROR(check_more());
  ORLU_RETURN_IF_ERROR(check_products(db, *order.items));
  round_lines(order);
  resolve(db, order);
  for (const auto& line : *order.items) {
    if (line.product_id == 0) return fail(ErrorKind::invalid_input, "商品不存在");
  }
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
// the kind's warehouse refusal, "单据无明细，无法审核"), `book`, the SKU-stock
// hook (its error unchanged), the order marked approved; commit. An order
// approved already is refused as a conflict, and nothing else is: a conflict
// of `book` or the hook is answered as a refusal.
[[nodiscard]] Status approve_order(db::Database& db, const OrderKind& kind, std::int64_t id, const BookLines& book);

// One movement of a line: the stock ledger ("更新库存失败：" + error) and the
// journal row ("写库存流水失败：" + error), its quantity rounded as the
// ledger's.
[[nodiscard]] Status book_line(db::Queryer& tx, const OrderKind& kind, std::int64_t id, std::int64_t warehouse_id,
                               std::int64_t product_id, double movement, int direction, double journal_quantity,
                               double cost);

// The unapproval's transaction: guards ("订单不存在", "单据未审核，无需反审核"
// as a conflict),
// the stock undone, the batch undo ("回滚批次失败：" + error), the SKU-stock
// undo (its error unchanged), the order marked unapproved; commit.
[[nodiscard]] Status unapprove_order(db::Database& db, const OrderKind& kind, std::int64_t id);

// The deletion's transaction, whatever the order's status: `first` (may be
// empty), the stock undone, the batch undo ("回滚批次失败：" + error), the
// SKU-stock undo and the allocation rows, the lines, the salesmen, the header; commit.
[[nodiscard]] Status delete_order(db::Database& db, const OrderKind& kind, std::int64_t id,
                                  const std::function<Status(db::Tx&)>& first = {});

}  // namespace orlu::core::order_flow
