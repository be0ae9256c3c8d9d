#pragma once
// Document numbers and the codes of new products and partners.
#include <string>
#include <string_view>

#include "db/queryer.h"

namespace orlu::core {

// The next document number: prefix ("PO", "SO", "PD", "DB", …), today's local
// date as eight digits and one more than the day's highest sequence stored in
// `table`, at least three digits ("SO20250314001", after 999 "SO202503141000").
// Reads through the handle, outside the caller's transaction; never fails (a
// failed read counts as no number that day). `table` and `column` (the
// number column) are the callers' fixed names; anything but a plain
// identifier counts as a failed read.
std::string psiNextOrderNo(db::Queryer& db, std::string_view prefix, std::string_view table,
                           std::string_view column = "order_no");

// The code of a new product: "P%04d" of the highest product id plus one,
// raised while any product row (recycle bin included) holds that code.
std::string nextProductCode(db::Queryer& db);

}  // namespace orlu::core
