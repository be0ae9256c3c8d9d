#pragma once
// Document numbers and the codes of new products and partners.
#include <string>
#include <string_view>

#include "db/queryer.h"

namespace orlu::core {

// Hands out the next document number: prefix ("PO", "SO", "PD", "DB", …),
// today's local date as eight digits and a sequence of at least three digits
// ("SO20250314001", after 999 "SO202503141000"). The sequence is one more
// than the larger of the day's highest sequence stored in `table` and the
// highest one handed out before for this table, prefix and day; the book's
// mark is raised in the same statement, so a number once handed out (saved,
// failed or deleted since) never comes again and two callers never draw the
// same one. A new day starts at 001.
//
// The draw is one short write. A caller that holds a write transaction passes
// that transaction, so the draw runs on its connection (through the handle it
// would wait for the transaction's own lock); the mark then stands or falls
// with the transaction. Never fails: without the mark (a book that cannot be
// written) the stored numbers alone decide, and a failed read counts as no
// number that day. `table` and `column` (the number column) are the callers'
// fixed names; anything but a plain identifier counts as a failed read.
std::string psiNextOrderNo(db::Queryer& db, std::string_view prefix, std::string_view table,
                           std::string_view column = "order_no");

// The number psiNextOrderNo would give by the stored numbers alone: one more
// than the day's highest sequence in `table`, nothing reserved, a plain read
// that neither waits for nor sees another connection's open transaction.
// For documents numbered by their own rule, whose numbers may come again.
std::string next_stored_number(db::Queryer& db, std::string_view prefix, std::string_view table,
                               std::string_view column = "order_no");

// The code of a new product: "P%04d" of the highest product id plus one,
// raised while any product row (recycle bin included) holds that code.
std::string nextProductCode(db::Queryer& db);

}  // namespace orlu::core
