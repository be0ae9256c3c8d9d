#pragma once
// Peer transfers: goods that go out to another shop of the trade or come in
// from one, outright or as a borrowing. A transfer in progress (1) moves
// nothing; completing it (2) moves the stock of the shop's warehouse in its
// direction, the serial numbers and a peer price point. A completed
// borrowing is given back once with ReturnPeerTransfer, which moves the stock
// against its direction. A completed transfer is no longer changed.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct PeerTransferItem {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // the product's, not stored
  double quantity = 0;
  double price = 0;
  double amount = 0;
  std::string sn;
  std::string remark;
};
ORLU_ACTION_PARAMS(PeerTransferItem, id, order_id, product_id, product_name, quantity, price, amount, sn, remark)
ORLU_JSON_FIELDS(PeerTransferItem, id, order_id, product_id, product_name, quantity, price, amount, sn, remark)

struct PeerTransfer {
  std::int64_t id = 0;
  std::string order_no;
  std::string direction;
  std::string peer_name;
  std::string peer_contact;
  std::string peer_phone;
  std::string transfer_type;
  std::string transfer_date;
  std::string expect_return_date;
  std::string actual_return_date;
  std::string return_status;
  double total_amount = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;
  std::string tax_mode;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
  std::vector<PeerTransferItem> items;
};
ORLU_ACTION_PARAMS(PeerTransfer, id, order_no, direction, peer_name, peer_contact, peer_phone, transfer_type,
                   transfer_date, expect_return_date, actual_return_date, return_status, total_amount, paid_amount,
                   payment_status, tax_mode, remark, status, created_at, items)
ORLU_JSON_FIELDS(PeerTransfer, id, order_no, direction, peer_name, peer_contact, peer_phone, transfer_type,
                 transfer_date, expect_return_date, actual_return_date, return_status, total_amount, paid_amount,
                 payment_status, tax_mode, remark, status, created_at, items)

// {search} → every transfer, newest first, each with its lines and their
// product names; a search keeps the transfers whose number or peer name
// contains it.
Result<std::vector<PeerTransfer>> list_peer_transfers(db::Database& db, const SearchText& p);

// Writes a new transfer (a "DH" number, today when no date) or rewrites one
// in progress, replacing its lines, in one transaction; line amounts are
// price × quantity and the total their sum. Answers the transfer as saved.
Result<PeerTransfer> save_peer_transfer(db::Database& db, const PeerTransfer& p);

// {id} → completes a transfer in progress.
Status complete_peer_transfer(db::Database& db, const RecordId& p);

// {id} → gives a completed borrowing back.
Status return_peer_transfer(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
