#pragma once
// The numbers of the module's numbered records: a prefix, today's local date
// as eight digits and the day's next sequence, at least three digits
// ("RX20250301001", after 999 "RX202503011000").
//
// A number once handed out is never handed out again, also not after the row
// that carried it was deleted (the book's document-number mark). Draw the
// number inside the write transaction that inserts the row.
//
//   auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
//     auto no = next_record_no(tx, "prescription");
//     if (!no) return std::unexpected(no.error());
//     return db::run(tx, "INSERT INTO prescription (rx_no, ...) VALUES (?, ...)", {*no, ...});
//   });
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::industry::eyewear {

// The numbered tables: "prescription" (rx_no, "RX"), "processing_order"
// (order_no, "PO") and "gsp_adverse_event" (report_no, "AE").
// Fails on any other table name, or with the database's error.
[[nodiscard]] Result<std::string> next_record_no(db::Queryer& tx, std::string_view table);

}  // namespace orlu::industry::eyewear
