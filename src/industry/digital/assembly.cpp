/*
 * Lists, saves and completes assembly orders held in assembly_order and assembly_order_item. The
 * list reads the matching orders and then all their lines with the same filter, and joins them in
 * memory by order id. A save writes the header and replaces the lines in one transaction, refusing
 * completed orders. Completion checks for a draft, passes complete_draft, which only the first of
 * two completions gets past, then moves each line's parts out of stock, marks their serial numbers
 * assembled and, in stock mode, books the finished machine in.
 */
#include "industry/digital/assembly.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kOnlyDrafts = "只有草稿状态可以完成";
inline constexpr const char* kLocked = "已完成的单据不可修改";
inline constexpr const char* kOrderMissing = "组装单不存在";
inline constexpr const char* kDefaultMode = "sell";
inline constexpr const char* kStockMode = "stock";
inline constexpr const char* kTable = "assembly_order";

// Drafts are inserted as 1 and completion expects 1; 2 marks an order completed and closed to
// saves.
constexpr std::int64_t kCompletedStatus = 2;

// The filter of the list, shared by the orders and their lines.
constexpr const char* kListFrom =
    " FROM assembly_order o LEFT JOIN partner c ON c.id = o.customer_id "
    "WHERE ?1 = '' OR o.order_no LIKE ?2 ESCAPE '\\' OR c.name LIKE ?2 ESCAPE '\\'";

}  // namespace

Result<std::vector<AssemblyOrder>> list_assembly_orders(db::Database& db, const SearchText& p) {
  // ?1 is the raw search text, so an empty search matches every order; ?2 is its LIKE pattern,
  // matched with backslash as the escape character against the order number and the customer name.
  const db::Params filter{p.search, like_pattern(p.search)};

  auto rows = db.Query(
      std::string("SELECT o.id, o.order_no, COALESCE(o.template_id, 0), COALESCE(o.customer_id, 0), "
                  "COALESCE(c.name, ''), COALESCE(o.warehouse_id, 0), o.assembly_date, COALESCE(o.total_cost, 0), "
                  "COALESCE(o.sale_price, 0), COALESCE(o.profit, 0), o.mode, COALESCE(o.result_product_id, 0), "
                  "COALESCE(o.result_sn, ''), COALESCE(o.sales_order_id, 0), COALESCE(o.tax_mode, ''), "
                  "COALESCE(o.tax_rate, 0), COALESCE(o.tax_amount, 0), COALESCE(o.remark, ''), "
                  "COALESCE(o.status, 0), COALESCE(o.created_at, '')") +
          kListFrom + " ORDER BY o.id DESC",
      filter);
  if (!rows) return std::unexpected(rows.error());

  // The lines of the listed orders, in one read.
  auto lines = db.Query(
      std::string("SELECT i.id, i.order_id, i.product_id, COALESCE(p.name, ''), COALESCE(i.component_type, ''), "
                  "COALESCE(i.quantity, 0), COALESCE(i.cost_price, 0), COALESCE(i.amount, 0), COALESCE(i.sn, ''), "
                  "COALESCE(i.remark, '') FROM assembly_order_item i LEFT JOIN product p ON p.id = i.product_id "
                  "WHERE i.order_id IN (SELECT o.id") +
          kListFrom + ") ORDER BY i.order_id, i.id",
      filter);
  if (!lines) return std::unexpected(lines.error());
  // Lines grouped by order id; the ORDER BY on order id then line id keeps each order's lines in
  // line id order.
  std::map<std::int64_t, std::vector<AssemblyOrderItem>> lines_of;
  for (const auto& r : *lines) {
    lines_of[r.get_int(1)].push_back(AssemblyOrderItem{
        .id = r.get_int(0),
        .order_id = r.get_int(1),
        .product_id = r.get_int(2),
        .product_name = r.get_text(3),
        .component_type = r.get_text(4),
        .quantity = r.get_double(5),
        .cost_price = r.get_double(6),
        .amount = r.get_double(7),
        .sn = r.get_text(8),
        .remark = r.get_text(9),
    });
  }

  std::vector<AssemblyOrder> list;
  // Orders keep the id-descending order of the first read.
  for (const auto& r : *rows) {
    AssemblyOrder order{
        .id = r.get_int(0),
        .order_no = r.get_text(1),
        .template_id = r.get_int(2),
        .customer_id = r.get_int(3),
        .customer_name = r.get_text(4),
        .warehouse_id = r.get_int(5),
        .assembly_date = r.get_text(6),
        .total_cost = r.get_double(7),
        .sale_price = r.get_double(8),
        .profit = r.get_double(9),
        .mode = r.get_text(10),
        .result_product_id = r.get_int(11),
        .result_sn = r.get_text(12),
        .sales_order_id = r.get_int(13),
        .tax_mode = r.get_text(14),
        .tax_rate = r.get_double(15),
        .tax_amount = r.get_double(16),
        .remark = r.get_text(17),
        .status = r.get_int(18),
        .created_at = r.get_text(19),
        .items = std::vector<AssemblyOrderItem>{},
    };
    // An order with no lines keeps an engaged empty items vector, not an absent one.
    if (auto it = lines_of.find(order.id); it != lines_of.end()) order.items = std::move(it->second);
    list.push_back(std::move(order));
  }
  return list;
}

Result<AssemblyOrder> save_assembly_order(db::Database& db, const AssemblyOrder& p) {
  AssemblyOrder order = p;
  // An empty mode is stored as sell; completion treats every mode except stock as selling.
  if (order.mode.empty()) order.mode = kDefaultMode;
  // Profit is recomputed and any sent value is ignored: sale price 5000 and total cost 4200 store
  // 800.
  order.profit = order.sale_price - order.total_cost;

  // Drawn outside the writing transaction: the lookup sees committed orders.
  if (order.id == 0) {
    // Only a new order draws a number; the UPDATE below does not write order_no, so an edited
    // order keeps its stored one.
    order.order_no = nextOrderNo(db, "ZZ", kTable);
    if (order.assembly_date.empty()) order.assembly_date = local_date(now());
  }

  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    if (order.id != 0) {
      // Reads the status inside the transaction, so the check and the rewrite see the same row.
      auto current = tx.QueryRow("SELECT status FROM assembly_order WHERE id = ?", {order.id});
      if (!current) return std::unexpected(current.error());
      // Lines under an id without an order would later join whatever order
      // comes to bear that id.
      if (!*current) return fail(ErrorKind::not_found, kOrderMissing);
      // Only status 2 is refused; any other status may be rewritten.
      if ((*current)->get_int(0) == kCompletedStatus) return fail(kLocked);
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "UPDATE assembly_order SET template_id = ?, customer_id = ?, warehouse_id = ?, "
                  "assembly_date = ?, total_cost = ?, sale_price = ?, profit = ?, mode = ?, "
                  "result_product_id = ?, result_sn = ?, sales_order_id = ?, tax_mode = ?, "
                  "tax_rate = ?, tax_amount = ?, remark = ? WHERE id = ?",
                  {order.template_id, order.customer_id, order.warehouse_id, order.assembly_date, order.total_cost,
                   order.sale_price, order.profit, order.mode, order.result_product_id, order.result_sn,
                   order.sales_order_id, order.tax_mode, order.tax_rate, order.tax_amount, order.remark, order.id}));
      // Old lines are deleted and the sent ones inserted afresh with new ids, so line ids do not
      // survive a save.
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM assembly_order_item WHERE order_id = ?", {order.id}));
    } else {
      // A new order is always a draft, status 1, whatever status was sent.
      auto inserted = tx.Exec(
          "INSERT INTO assembly_order (order_no, template_id, customer_id, warehouse_id, assembly_date, total_cost, "
          "sale_price, profit, mode, result_product_id, result_sn, sales_order_id, tax_mode, tax_rate, tax_amount, "
          "remark, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
          {order.order_no, order.template_id, order.customer_id, order.warehouse_id, order.assembly_date,
           order.total_cost, order.sale_price, order.profit, order.mode, order.result_product_id, order.result_sn,
           order.sales_order_id, order.tax_mode, order.tax_rate, order.tax_amount, order.remark});
      if (!inserted) return std::unexpected(inserted.error());
      order.id = inserted->last_insert_id;
    }
    // Absent items write no lines: a new order gets none, and an edited one ends with none because
    // its lines were deleted above.
    if (!order.items) return {};
    for (const auto& line : *order.items) {
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT INTO assembly_order_item (order_id, product_id, component_type, quantity, "
                                   "cost_price, amount, sn, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                   {order.id, line.product_id, line.component_type, line.quantity, line.cost_price,
                                    line.amount, line.sn, line.remark}));
    }
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  // The answer carries the id, number, mode, date and profit set here, with every other field as
  // sent.
  return order;
}

Status complete_assembly(db::Database& db, const RecordId& p) {
  // An id of 0 is refused before any read.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // Read outside the transaction to answer a non-draft early; complete_draft repeats the check
  // inside the transaction.
  if (read_status(db, kTable, p.id) != 1) return fail(kOnlyDrafts);

  const std::int64_t id = p.id;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two completions of one order only the first gets past here.
    ORLU_RETURN_IF_ERROR(complete_draft(tx, kTable, id, kOnlyDrafts));
    auto header = tx.QueryRow(
        "SELECT COALESCE(warehouse_id, 0), mode, COALESCE(result_product_id, 0), COALESCE(total_cost, 0) "
        "FROM assembly_order WHERE id = ?",
        {id});
    if (!header) return std::unexpected(header.error());
    // A header that is gone after complete_draft is answered as a non-draft.
    if (!*header) return fail(kOnlyDrafts);
    const std::int64_t warehouse_id = (*header)->get_int(0);
    const std::string mode = (*header)->get_text(1);
    const std::int64_t result_product_id = (*header)->get_int(2);
    // total_cost is the stored header value, not a sum of the lines read below.
    const double total_cost = (*header)->get_double(3);

    auto lines = tx.Query(
        "SELECT product_id, COALESCE(quantity, 0), COALESCE(cost_price, 0), COALESCE(sn, '') "
        "FROM assembly_order_item WHERE order_id = ? ORDER BY id",
        {id});
    if (!lines) return std::unexpected(lines.error());
    // Each line leaves the order's warehouse in its quantity at its own cost price, and its serial
    // number is marked assembled with this order's id.
    for (const auto& line : *lines) {
      ORLU_RETURN_IF_ERROR(move_out(tx, {.biz_type = "assembly",
                                         .biz_id = id,
                                         .product_id = line.get_int(0),
                                         .warehouse_id = warehouse_id,
                                         .quantity = line.get_double(1),
                                         .price = line.get_double(2)}));
      ORLU_RETURN_IF_ERROR(set_serial_state(tx, line.get_text(3), kSerialAssembled, {.assembly_order_id = id}));
    }
    // Only the exact mode puts the machine into stock; other texts sell it.
    if (mode == kStockMode) {
      // One unit of the result product enters the same warehouse at the header's total cost: a
      // total cost of 4200 books 1 unit at 4200.
      ORLU_RETURN_IF_ERROR(move_in_at_cost(tx, {.biz_type = "assembly_in",
                                                .biz_id = id,
                                                .product_id = result_product_id,
                                                .warehouse_id = warehouse_id,
                                                .quantity = 1,
                                                .price = total_cost}));
    }
    return {};
  });
}

}  // namespace orlu::industry::digital
