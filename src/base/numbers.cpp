#include "base/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orlu {

double round2(double x) { return std::round(x * 100) / 100; }

std::string format_g(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  std::array<char, 64> buf{};
  // Shortest round-trip digits in scientific form tell the decimal exponent.
  auto sci = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
  std::string text(buf.data(), sci.ptr);
  auto e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  if (exponent < -4 || exponent >= 6) return text;  // to_chars writes at least two exponent digits
  auto fixed = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
  return std::string(buf.data(), fixed.ptr);
}

bool within_line_limit(double x) { return std::isfinite(x) && std::abs(x) <= kLineValueLimit; }

}  // namespace orlu
