/*
 * Peer transfers are documents with lines that move stock between the shop and another trader. A
 * save writes the header and replaces all lines in one transaction; it computes every line amount
 * and the total itself and refuses completed transfers. Completion claims an open transfer and
 * moves each line in at its price when the direction is "in", or out otherwise. It then updates
 * the line's serial number and records the price in the price history. A return applies only to a
 * completed borrowing, is claimed through return_status, and moves every line opposite to the
 * completion.
 */
#include "industry/digital/peer_transfers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/text.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/price_history.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kNoPeer = "对方名称不能为空";
inline constexpr const char* kLocked = "已完成的单据不可修改";
inline constexpr const char* kTransferMissing = "调货单不存在";
inline constexpr const char* kOnlyOpen = "只有进行中的调货单可以完成";
inline constexpr const char* kOnlyBorrowing = "只有借调类型可以归还";
inline constexpr const char* kCompleteFirst = "请先完成借调单，再办理归还";
inline constexpr const char* kNotReturnable = "该调货单已完成或取消";
// This name must stay in documents.cpp's numbered tables for read_status and complete_draft to
// accept it.
inline constexpr const char* kTable = "peer_transfer";
inline constexpr const char* kIn = "in";
inline constexpr const char* kBorrow = "borrow";
inline constexpr const char* kReturnedStatus = "returned";
inline constexpr const char* kPricePeer = "peer";
inline constexpr const char* kPriceSource = "同行调货";

// These are the status codes as this file uses them: a save inserts 1, and completion moves 1 to 2
// through complete_draft.
constexpr std::int64_t kOpenStatus = 1;
constexpr std::int64_t kDoneStatus = 2;

// The columns of a transfer as listed, in the order of PeerTransfer.
constexpr const char* kTransferColumns =
    "id, order_no, COALESCE(direction, ''), COALESCE(peer_name, ''), COALESCE(peer_contact, ''), "
    "COALESCE(peer_phone, ''), COALESCE(transfer_type, ''), COALESCE(transfer_date, ''), "
    "COALESCE(expect_return_date, ''), COALESCE(actual_return_date, ''), COALESCE(return_status, ''), "
    "COALESCE(total_amount, 0), COALESCE(paid_amount, 0), COALESCE(payment_status, 0), COALESCE(tax_mode, ''), "
    "COALESCE(remark, ''), COALESCE(status, 0), COALESCE(created_at, '')";

// Decodes a row selected with kTransferColumns. The indexes follow that column order, so the two
// must change together. items is left empty here and is filled only by the listing.
PeerTransfer transfer_of(const db::Row& r) {
  return PeerTransfer{
      .id = r.get_int(0),
      .order_no = r.get_text(1),
      .direction = r.get_text(2),
      .peer_name = r.get_text(3),
      .peer_contact = r.get_text(4),
      .peer_phone = r.get_text(5),
      .transfer_type = r.get_text(6),
      .transfer_date = r.get_text(7),
      .expect_return_date = r.get_text(8),
      .actual_return_date = r.get_text(9),
      .return_status = r.get_text(10),
      .total_amount = r.get_double(11),
      .paid_amount = r.get_double(12),
      .payment_status = r.get_int(13),
      .tax_mode = r.get_text(14),
      .remark = r.get_text(15),
      .status = r.get_int(16),
      .created_at = r.get_text(17),
  };
}

// A line as completion and return read it.
struct MoveLine {
  std::int64_t product_id = 0;
  double quantity = 0;
  double price = 0;
  std::string sn;
};

// Lines are read in ascending line id, and moves, serial updates and price records follow that
// order.
Result<std::vector<MoveLine>> move_lines(db::Queryer& tx, std::int64_t id) {
  auto rows = tx.Query(
      "SELECT product_id, COALESCE(quantity, 0), COALESCE(price, 0), COALESCE(sn, '') "
      "FROM peer_transfer_item WHERE order_id = ? ORDER BY id",
      {id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<MoveLine> out;
  for (const auto& r : *rows) {
    out.push_back(
        {.product_id = r.get_int(0), .quantity = r.get_double(1), .price = r.get_double(2), .sn = r.get_text(3)});
  }
  return out;
}

// Moves every line of a transfer in at its price (`incoming`) or out of the
// shop warehouse, journalled as `biz_type`, sets the line's serial to in
// stock or transferred out, then runs `after_line` on it. No lines, no move.
Status move_each_line(db::Queryer& tx, std::int64_t id, std::string_view biz_type, bool incoming,
                      const std::function<Status(const MoveLine&)>& after_line = {}) {
  auto lines = move_lines(tx, id);
  if (!lines) return std::unexpected(lines.error());
  // Returning here, before shop_warehouse, means a transfer without lines needs no warehouse
  // lookup.
  if (lines->empty()) return {};
  auto warehouse = shop_warehouse(tx);
  if (!warehouse) return std::unexpected(warehouse.error());
  for (const auto& line : *lines) {
    const StockMove move{.biz_type = biz_type,
                         .biz_id = id,
                         .product_id = line.product_id,
                         .warehouse_id = *warehouse,
                         .quantity = line.quantity,
                         .price = line.price};
    // Incoming lines enter the moving average at their own price. Outgoing lines also pass their
    // price, which goes to the ledger update and the journal row.
    ORLU_RETURN_IF_ERROR(incoming ? move_in_at_cost(tx, move) : move_out(tx, move));
    // The serial state follows the direction of the stock move.
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, line.sn, incoming ? kSerialInStock : kSerialTransferredOut));
    // after_line runs after the line's move and serial update, inside the same transaction, and an
    // error from it stops the remaining lines.
    if (after_line) ORLU_RETURN_IF_ERROR(after_line(line));
  }
  return {};
}

}  // namespace

Result<std::vector<PeerTransfer>> list_peer_transfers(db::Database& db, const SearchText& p) {
  const std::string& search = p.search;
  // The search matches either the order number or the peer name, and an empty ?1 keeps every row.
  auto rows = db.Query(std::string("SELECT ") + kTransferColumns +
                           " FROM peer_transfer WHERE ?1 = '' OR order_no LIKE ?2 ESCAPE '\\' "
                           "OR peer_name LIKE ?2 ESCAPE '\\' ORDER BY id DESC",
                       {search, like_pattern(search)});
  if (!rows) return std::unexpected(rows.error());

  std::vector<PeerTransfer> list;
  for (const auto& r : *rows) {
    PeerTransfer transfer = transfer_of(r);
    // One extra query per transfer reads its lines. The left join to product keeps a line whose
    // product row is gone, with an empty name.
    auto lines = db.Query(
        "SELECT i.id, i.order_id, i.product_id, COALESCE(p.name, ''), COALESCE(i.quantity, 0), "
        "COALESCE(i.price, 0), COALESCE(i.amount, 0), COALESCE(i.sn, ''), COALESCE(i.remark, '') "
        "FROM peer_transfer_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ? ORDER BY i.id",
        {transfer.id});
    // A line read that fails leaves this transfer without lines.
    if (lines) {
      for (const auto& l : *lines) {
        transfer.items.push_back(PeerTransferItem{
            .id = l.get_int(0),
            .order_id = l.get_int(1),
            .product_id = l.get_int(2),
            .product_name = l.get_text(3),
            .quantity = l.get_double(4),
            .price = l.get_double(5),
            .amount = l.get_double(6),
            .sn = l.get_text(7),
            .remark = l.get_text(8),
        });
      }
    }
    list.push_back(std::move(transfer));
  }
  return list;
}

Result<PeerTransfer> save_peer_transfer(db::Database& db, const PeerTransfer& p) {
  // The save works on a copy; amounts, ids and stored fields are filled into the copy, and the
  // copy is what the caller gets back.
  PeerTransfer transfer = p;
  if (transfer.peer_name.empty()) return fail(ErrorKind::invalid_input, kNoPeer);

  // Amounts sent by the caller are overwritten. Lines of 2×150 and 1×80 give amounts 300 and 80
  // and a total of 380.
  transfer.total_amount = 0;
  for (auto& line : transfer.items) {
    line.amount = line.price * line.quantity;
    transfer.total_amount += line.amount;
  }

  // Drawn outside the writing transaction: the lookup sees committed transfers.
  if (transfer.id == 0) {
    // Only a new transfer gets a DH number and, when no date is given, today's date. An existing
    // transfer keeps its stored number below.
    transfer.order_no = nextOrderNo(db, "DH", kTable);
    if (transfer.transfer_date.empty()) transfer.transfer_date = local_date(now());
  }

  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    if (transfer.id != 0) {
      // The stored row is read inside the transaction, so the status check and the update that
      // follows see the same state.
      auto current =
          tx.QueryRow(std::string("SELECT ") + kTransferColumns + " FROM peer_transfer WHERE id = ?", {transfer.id});
      if (!current) return std::unexpected(current.error());
      // Lines under an id without a transfer would later join whatever
      // transfer comes to bear that id.
      if (!*current) return fail(ErrorKind::not_found, kTransferMissing);
      const PeerTransfer stored = transfer_of(**current);
      // Only status 2 is refused here; any other stored status can still be edited.
      if (stored.status == kDoneStatus) return fail(kLocked);
      // What the save never changes is answered as stored.
      transfer.order_no = stored.order_no;
      transfer.direction = stored.direction;
      transfer.actual_return_date = stored.actual_return_date;
      transfer.return_status = stored.return_status;
      transfer.payment_status = stored.payment_status;
      transfer.status = stored.status;
      transfer.created_at = stored.created_at;
      // The editable fields are overwritten from the request, paid_amount and tax_mode among them.
      // Direction and the status fields are not in this update.
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "UPDATE peer_transfer SET peer_name = ?, peer_contact = ?, peer_phone = ?, "
                  "transfer_type = ?, transfer_date = ?, expect_return_date = ?, total_amount = ?, "
                  "paid_amount = ?, tax_mode = ?, remark = ? WHERE id = ?",
                  {transfer.peer_name, transfer.peer_contact, transfer.peer_phone, transfer.transfer_type,
                   transfer.transfer_date, transfer.expect_return_date, transfer.total_amount, transfer.paid_amount,
                   transfer.tax_mode, transfer.remark, transfer.id}));
      // The existing lines are deleted and every request line is inserted again, so line ids
      // change on each save.
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM peer_transfer_item WHERE order_id = ?", {transfer.id}));
    } else {
      // A new transfer takes its direction from the request, since only updates keep the stored
      // one, and its status starts at 1.
      auto inserted = tx.Exec(
          "INSERT INTO peer_transfer (order_no, direction, peer_name, peer_contact, peer_phone, transfer_type, "
          "transfer_date, expect_return_date, total_amount, paid_amount, tax_mode, remark, status) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
          {transfer.order_no, transfer.direction, transfer.peer_name, transfer.peer_contact, transfer.peer_phone,
           transfer.transfer_type, transfer.transfer_date, transfer.expect_return_date, transfer.total_amount,
           transfer.paid_amount, transfer.tax_mode, transfer.remark});
      if (!inserted) return std::unexpected(inserted.error());
      transfer.id = inserted->last_insert_id;
      // The answer is set to the values the inserted row starts with, whatever the request said.
      transfer.status = kOpenStatus;
      transfer.actual_return_date.clear();
      transfer.return_status.clear();
      transfer.payment_status = 0;
    }
    // This loop serves both branches: each inserted line gets its new id and the transfer's id
    // written back into the answer.
    for (auto& line : transfer.items) {
      auto inserted = tx.Exec(
          "INSERT INTO peer_transfer_item (order_id, product_id, quantity, price, amount, sn, remark) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {transfer.id, line.product_id, line.quantity, line.price, line.amount, line.sn, line.remark});
      if (!inserted) return std::unexpected(inserted.error());
      line.id = inserted->last_insert_id;
      line.order_id = transfer.id;
    }
    return {};
  });
  // On error the copy, which may already hold new ids, is dropped and only the error is answered.
  if (!saved) return std::unexpected(saved.error());
  return transfer;
}

Status complete_peer_transfer(db::Database& db, const RecordId& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // This pre-check runs outside the transaction and gives the same message for a missing transfer
  // and for a wrong status.
  if (read_status(db, kTable, p.id) != kOpenStatus) return fail(kOnlyOpen);

  const std::int64_t id = p.id;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two completions of one transfer only the first gets past here.
    auto header = complete_and_read(
        tx, kTable, id, "SELECT COALESCE(direction, ''), order_no FROM peer_transfer WHERE id = ?", kOnlyOpen);
    if (!header) return std::unexpected(header.error());
    // Every direction but "in" sends the goods out.
    const bool incoming = header->get_text(0) == kIn;
    // The price-history source is a fixed label followed by the transfer's order number.
    const std::string source = kPriceSource + header->get_text(1);
    // Each line's price is recorded under the peer price type after that line has moved, and a
    // failure there stops the completion.
    return move_each_line(tx, id, "peer_transfer", incoming, [&](const MoveLine& line) {
      return recordPriceTx(tx, line.product_id, kPricePeer, source, line.price);
    });
  });
}

Status return_peer_transfer(db::Database& db, const RecordId& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  const std::int64_t id = p.id;
  // The row is read outside the transaction to give a specific refusal; the claim below checks
  // each condition again.
  auto row = db.QueryRow(
      "SELECT COALESCE(transfer_type, ''), COALESCE(status, 0), COALESCE(return_status, '') "
      "FROM peer_transfer WHERE id = ?",
      {id});
  if (!row) return std::unexpected(row.error());
  // A missing transfer answers not_found, with the borrowing message.
  if (!*row) return fail(ErrorKind::not_found, kOnlyBorrowing);
  if ((*row)->get_text(0) != kBorrow) return fail(kOnlyBorrowing);
  const std::int64_t status = (*row)->get_int(1);
  // The goods are lent or borrowed by the completion; only then can they go back.
  if (status == kOpenStatus) return fail(kCompleteFirst);
  // Any status other than 2, or a return_status that is already set, means the borrowing cannot be
  // returned.
  if (status != kDoneStatus || !(*row)->get_text(2).empty()) return fail(kNotReturnable);

  // The return date is fixed before the transaction starts.
  const std::string today = local_date(now());
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two returns of one borrowing only the first gets past here.
    auto claimed = tx.Exec(
        "UPDATE peer_transfer SET return_status = ?, actual_return_date = ? "
        "WHERE id = ? AND transfer_type = ? AND status = ? AND COALESCE(return_status, '') = ''",
        {kReturnedStatus, today, id, kBorrow, kDoneStatus});
    if (!claimed) return std::unexpected(claimed.error());
    // Another return came first.
    if (claimed->rows_affected != 1) return fail(ErrorKind::conflict, kNotReturnable);
    // The direction is read after the claim and inside the transaction, so it belongs to the row
    // that was just claimed.
    auto header =
        read_document(tx, "SELECT COALESCE(direction, '') FROM peer_transfer WHERE id = ?", id, kNotReturnable);
    if (!header) return std::unexpected(header.error());
    // The exact reverse of the completion, which sent out every direction
    // but "in": those goods come back, borrowed ones go back to the peer.
    const bool coming_back = header->get_text(0) != kIn;
    // The moves are journalled as peer_return. No after_line is given, so a return records no
    // price history.
    return move_each_line(tx, id, "peer_return", coming_back);
  });
}

}  // namespace orlu::industry::digital
