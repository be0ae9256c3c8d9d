#pragma once
// Number helpers shared by every money and quantity rule.
#include <string>

namespace orlu {

// Rounds half away from zero to 2 decimals: round(x × 100) / 100.
double round2(double x);

// The "%g" text of a number: the shortest digits that read back as the same
// value; exponent form ("2e+06", "1.5e-05") when the decimal exponent is
// below -4 or 6 and above, plain form ("5", "0.5", "123456") otherwise.
std::string format_g(double x);

// The largest size of a quantity, price, amount or unit factor a document
// may carry: anything larger (or not a number) would carry infinities into
// the totals and the stock.
inline constexpr double kLineValueLimit = 1e12;
bool within_line_limit(double x);

}  // namespace orlu
