/*
 * Lists, saves and completes disassembly orders, in which a source machine is broken into parts.
 * Saving writes a new draft header (status 1) with a fresh CJ number, plus its lines, in one
 * transaction, and answers the new id and number; no stock changes yet. Stock moves only on
 * completion. First a status check runs outside any transaction. Then, inside one, the draft is
 * completed and its header read back, the machine moves out of its warehouse and its serial is
 * marked disassembled. Last, each saved line's part moves in at its estimated price, with that
 * line's serial put in stock in the same warehouse. Any failed step ends the completion with that
 * step's error.
 */
#include "industry/digital/disassembly.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

// This message is used both for an order that is not a draft and for a header that cannot be found
// after the state change.
inline constexpr const char* kOnlyDrafts = "只有草稿状态可以完成";
inline constexpr const char* kTable = "disassembly_order";

}  // namespace

Result<std::vector<DisOrder>> list_disassembly_orders(db::Database& db) {
  auto rows = db.Query(
      "SELECT id, order_no, COALESCE(source_product_id, 0), COALESCE(source_sn, ''), COALESCE(warehouse_id, 0), "
      "disassembly_date, COALESCE(original_cost, 0), COALESCE(parts_value, 0), COALESCE(remark, ''), "
      "COALESCE(status, 0), COALESCE(created_at, '') FROM disassembly_order ORDER BY id DESC");
  if (!rows) return std::unexpected(rows.error());
  std::vector<DisOrder> list;
  for (const auto& r : *rows) {
    list.push_back(DisOrder{
        .id = r.get_int(0),
        .order_no = r.get_text(1),
        .source_product_id = r.get_int(2),
        .source_sn = r.get_text(3),
        .warehouse_id = r.get_int(4),
        .disassembly_date = r.get_text(5),
        .original_cost = r.get_double(6),
        .parts_value = r.get_double(7),
        .remark = r.get_text(8),
        .status = r.get_int(9),
        .created_at = r.get_text(10),
    });
  }
  return list;
}

Result<SavedDocument> save_disassembly_order(db::Database& db, const DisassemblyRequest& p) {
  // Drawn outside the writing transaction: the lookup sees committed orders.
  const std::string order_no = nextOrderNo(db, "CJ", kTable);
  // An empty date in the request defaults to today's local date.
  const std::string date = p.disassembly_date.empty() ? local_date(now()) : p.disassembly_date;

  // Set inside the transaction and read only after it has succeeded.
  std::int64_t id = 0;
  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Status 1 is written as a literal, so every save starts as a draft whatever the request
    // holds.
    auto inserted = tx.Exec(
        "INSERT INTO disassembly_order (order_no, source_product_id, source_sn, warehouse_id, disassembly_date, "
        "original_cost, parts_value, remark, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {order_no, p.source_product_id, p.source_sn, p.warehouse_id, date, p.original_cost, p.parts_value, p.remark});
    if (!inserted) return std::unexpected(inserted.error());
    id = inserted->last_insert_id;
    for (const auto& line : p.items) {
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO disassembly_order_item (order_id, product_id, component_type, "
          "quantity, estimated_price, sn, remark) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {id, line.product_id, line.component_type, line.quantity, line.estimated_price, line.sn, line.remark}));
    }
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return SavedDocument{.id = id, .order_no = order_no};
}

Status complete_disassembly(db::Database& db, const RecordId& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // A non-draft order is refused here without opening a transaction; complete_draft below repeats
  // the check inside it.
  if (read_status(db, kTable, p.id) != 1) return fail(kOnlyDrafts);

  const std::int64_t id = p.id;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two completions of one order only the first gets past here.
    ORLU_RETURN_IF_ERROR(complete_draft(tx, kTable, id, kOnlyDrafts));
    auto header = tx.QueryRow(
        "SELECT COALESCE(warehouse_id, 0), COALESCE(source_product_id, 0), COALESCE(source_sn, '') "
        "FROM disassembly_order WHERE id = ?",
        {id});
    if (!header) return std::unexpected(header.error());
    // A header that is gone at this point answers the drafts-only message rather than not_found.
    if (!*header) return fail(kOnlyDrafts);
    const std::int64_t warehouse_id = (*header)->get_int(0);
    const std::int64_t source_product_id = (*header)->get_int(1);
    const std::string source_sn = (*header)->get_text(2);

    // Exactly one unit of the source product leaves the header's warehouse, priced 0.
    ORLU_RETURN_IF_ERROR(move_out(tx, {.biz_type = "disassembly",
                                       .biz_id = id,
                                       .product_id = source_product_id,
                                       .warehouse_id = warehouse_id,
                                       .quantity = 1,
                                       .price = 0}));
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, source_sn, kSerialDisassembled, {.disassembly_order_id = id}));

    // The lines are read back from the database rather than taken from any request, so completion
    // uses exactly what was saved.
    auto lines = tx.Query(
        "SELECT product_id, COALESCE(quantity, 0), COALESCE(estimated_price, 0), COALESCE(sn, '') "
        "FROM disassembly_order_item WHERE order_id = ? ORDER BY id",
        {id});
    if (!lines) return std::unexpected(lines.error());
    for (const auto& line : *lines) {
      // Every part enters the header's warehouse, since a line has no warehouse of its own, with
      // estimated_price passed as its price.
      ORLU_RETURN_IF_ERROR(move_in_at_cost(tx, {.biz_type = "disassembly_in",
                                                .biz_id = id,
                                                .product_id = line.get_int(0),
                                                .warehouse_id = warehouse_id,
                                                .quantity = line.get_double(1),
                                                .price = line.get_double(2)}));
      ORLU_RETURN_IF_ERROR(set_serial_state(tx, line.get_text(3), kSerialInStock,
                                            {.disassembly_order_id = id, .warehouse_id = warehouse_id}));
    }
    return {};
  });
}

}  // namespace orlu::industry::digital
