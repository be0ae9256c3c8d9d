#pragma once
// The pay-method rules of module operations that take or pay money outside
// the core's documents (trade-in orders, lease-bill receipts). They differ
// from the core's own rules: the wallet codes get no special treatment, and a
// book without an active pay method accepts every code.
#include <string>
#include <string_view>

#include "db/queryer.h"

namespace orlu::industry {

// The code of the first active pay method (status 1 or NULL) by sort order,
// then id; `fallback` when there is none, its code is empty, or the read fails.
std::string DefaultPayMethod(db::Queryer& q, std::string_view fallback);

// Whether a module operation may use `code`: true when no pay method is
// active (or that cannot be read); otherwise whether an active one has
// exactly this code (false when that cannot be read).
bool ValidPayMethod(db::Queryer& q, std::string_view code);

}  // namespace orlu::industry
